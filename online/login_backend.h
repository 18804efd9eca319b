#pragma once
// The backend half of signing in. The login screen does what the device itself decides (which
// account, which checks, what is remembered) and hands the rest to this seam; the backend
// manager answers it and reports back through FacebookManager's outcome calls.

#include <string>

namespace login {

struct EmailCredentials;
struct RegistrationInput;

/// Backend requests of the login flows. Answers arrive later, inside a frame.
class LoginBackend {
public:
    virtual ~LoginBackend() = default;
    /// Guest login with the device's identifier, creating the account when it is new.
    virtual void loginWithCustomId(const std::string& customId) = 0;
    virtual void loginWithEmail(const EmailCredentials& account) = 0;
    /// Called only with input that passed the device's checks.
    virtual void registerAccount(const RegistrationInput& input) = 0;
    virtual void sendRecoveryMail(const std::string& email) = 0;
    /// Opens the social network's sign-in; its end is FacebookManager::socialSignInFinished.
    virtual void startSocialSignIn() = 0;
    /// The social branch of the start-up: name and picture requests, then the backend login
    /// (or the link of the current account while GameManager::LinkFbAccount is set).
    virtual void continueSocialLogin() = 0;
};

} // namespace login
