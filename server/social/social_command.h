#pragma once
// "marbolt-server social ...": sandbox identities and friendships from the command line, for
// tests and demos. Edits the data folder directly, so it refuses while a server holds it.

#include <string>

namespace CLI {
class App;
}

namespace server::social {

/// The "social" subcommand and what it was asked.
class SocialCommand {
public:
    /// Adds "social befriend A B" and "social create NAME" to the program's options.
    explicit SocialCommand(CLI::App& app);
    /// True when the command line named the subcommand.
    bool chosen() const;
    /// Runs it on the data folder; the program's exit status.
    int run(const std::string& dataDir) const;

private:
    CLI::App* social_;
    CLI::App* befriend_;
    CLI::App* create_;
    std::string a_, b_, name_;
};

} // namespace server::social
