#pragma once
// The social sign-in page as a dialog inside the game window: pick an identity or make one,
// choose which of the requested permissions to grant, then Continue or Cancel. Also asks to
// confirm an invitation or a share. Built from the engine's UI components over the current
// scene; the pictures it uses come in a Look, so it draws in the game's own art.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"
#include "platform/net/social_client.h"

namespace net {

/// Sprite keys of the dialog's parts.
struct SignInDialogLook {
    std::string window;      ///< the dialog's frame
    std::string row;         ///< an identity's row
    std::string avatarFrame; ///< the ring around an identity's initial
    std::string confirm;     ///< Continue / Send
    std::string cancel;      ///< Cancel
};

/// The desktop client's SignInPresenter.
class SocialSignInDialog final : public SignInPresenter {
public:
    SocialSignInDialog(engine::App& app, SignInDialogLook look);
    ~SocialSignInDialog() override;
    SocialSignInDialog(const SocialSignInDialog&) = delete;
    SocialSignInDialog& operator=(const SocialSignInDialog&) = delete;

    void showSignIn(const SignInChoices& choices,
                    std::function<void(SignInAnswer)> answer) override;
    void confirm(const std::string& title, const std::string& detail,
                 std::function<void(bool send)> answer) override;

    /// The dialog's root while it is shown, else null (tests press its buttons by name).
    engine::GameObject* root() const { return root_; }

private:
    struct Row {
        engine::GameObject* object = nullptr;
        engine::Image* background = nullptr;
        std::string identityId; ///< empty: the new identity's row
    };

    engine::GameObject* frame(const std::string& name, float height);
    void select(std::size_t row);
    void finish(bool grant);
    void close();

    engine::App& app_;
    SignInDialogLook look_;
    engine::GameObject* root_ = nullptr;
    std::vector<Row> rows_;
    std::size_t selected_ = 0;
    engine::InputField* newName_ = nullptr;
    std::vector<std::pair<std::string, engine::Toggle*>> permissions_;
    std::function<void(SignInAnswer)> answer_;
};

} // namespace net
