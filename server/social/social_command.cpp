/*
 * Registers a command-line subcommand with two actions and later runs the one that was parsed. The
 * constructor gives CLI11 references to the member strings, parsing fills them, chosen() tells
 * whether the subcommand was named, and run() then opens the directory and acts. The exit status
 * is 0 for success, 2 for a bad name and 1 for other failures.
 */
#include "server/social/social_command.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "server/social/social_directory.h"

namespace server::social {

SocialCommand::SocialCommand(CLI::App& app)
    : social_(
          app.add_subcommand("social", "sandbox identities and friendships of the data folder")) {
    social_->fallthrough();
    social_->require_subcommand(1);
    befriend_ = social_->add_subcommand("befriend", "make identities A and B friends");
    befriend_->fallthrough();
    // CLI11 keeps references to these members and writes them during parsing, so the object must
    // stay at its address until then.
    befriend_->add_option("A", a_, "identity id")->required();
    befriend_->add_option("B", b_, "identity id")->required();
    create_ = social_->add_subcommand("create", "make an identity and print its id");
    create_->fallthrough();
    create_->add_option("NAME", name_, "its name")->required();
}

bool SocialCommand::chosen() const {
    return social_->parsed();
}

int SocialCommand::run(const std::string& dataDir) const {
    try {
        SocialDirectory directory(dataDir);
        if (create_->parsed()) {
            if (!SocialDirectory::isValidName(name_)) {
                std::cerr << "a name is 1 to 64 characters of text\n";
                return 2;
            }
            const auto identity = directory.create(name_);
            std::cout << identity.id << '\n';
            return 0;
        }
        // require_subcommand(1) lets exactly one action through, so what is not create is
        // befriend.
        switch (directory.befriend(a_, b_)) {
        case BefriendResult::Made:
            std::cout << a_ << " and " << b_ << " are friends\n";
            return 0;
        case BefriendResult::AlreadyFriends:
            std::cout << a_ << " and " << b_ << " were friends already\n";
            return 0;
        case BefriendResult::UnknownIdentity:
            // A is looked up again to name the missing id; when both are unknown, A is reported.
            std::cerr << "no identity " << (directory.find(a_) ? b_ : a_) << " in " << dataDir
                      << '\n';
            return 1;
        case BefriendResult::SameIdentity:
            std::cerr << "an identity is not its own friend\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    }
    return 1;
}

} // namespace server::social
