#pragma once
// Signing in while no backend is wired to the login screen: a guest plays on this device only
// (practice matches), every other way reports the server as unreachable.

#include "online/login_backend.h"
#include "platform/engine/component.h"

#include <string>

/// The login backend of a device without a server: answers after a short wait, as a network
/// would, so the screens go through the same states.
class DeviceOnlySignIn : public engine::Component, public login::LoginBackend {
public:
    /// The scene loaded once the guest is signed in.
    std::string menuScene;
    float answerSeconds = 0.1f;

    void loginWithCustomId(const std::string& customId) override;
    void loginWithEmail(const login::EmailCredentials& account) override;
    void registerAccount(const login::RegistrationInput& input) override;
    void sendRecoveryMail(const std::string& email) override;
    void startSocialSignIn() override;
    void continueSocialLogin() override;

private:
    void answerUnreachable(const char* what);
};
