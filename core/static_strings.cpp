/*
 * Hands out the deployment identifiers as references to strings that last until the program exits.
 * Each identifier getter passes readId a variable name, the form expected of the value and a
 * default. C++ runs the initialiser of such a static once even if several threads make the first
 * call together.
 */
#include "core/static_strings.h"

#include "core/deployment_ids.h"

// Function-local statics: read from the deployment on first use, then fixed.

const std::string& StaticStrings::AndroidPackageName() {
    static const std::string value =
        deployment::readId(deployment::kPackageNameVariable, deployment::IdForm::PackageName,
                           deployment::kDefaultPackageName);
    return value;
}

const std::string& StaticStrings::PlayFabTitleID() {
    static const std::string value = deployment::readId(
        deployment::kTitleIdVariable, deployment::IdForm::TitleId, deployment::kDefaultTitleId);
    return value;
}

const std::string& StaticStrings::PhotonAppID() {
    static const std::string value = deployment::readId(
        deployment::kRoomsAppIdVariable, deployment::IdForm::Guid, deployment::kDefaultRoomsAppId);
    return value;
}

const std::string& StaticStrings::PhotonChatID() {
    static const std::string value = deployment::readId(
        deployment::kChatAppIdVariable, deployment::IdForm::Guid, deployment::kDefaultChatAppId);
    return value;
}

const std::string& StaticStrings::MoreGamesLink() {
    static const std::string value =
        deployment::readId(deployment::kMoreGamesVariable, deployment::IdForm::WebAddress,
                           deployment::kDefaultMoreGames);
    return value;
}

const std::string& StaticStrings::StoreLink() {
    // Goes through the getter, so the package name is initialised here if nobody has asked for it
    // yet, whatever the order of calls.
    static const std::string value = std::string(StoreLinkPrefix) + AndroidPackageName();
    return value;
}
