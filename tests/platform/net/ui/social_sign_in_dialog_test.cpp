// The in-game sign-in dialog, pressed as a person would on a headless device: which identity and
// permissions the answer carries, and that the dialog answers once and goes away.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/toggle.h"
#include "platform/net/ui/device_services.h"
#include "platform/net/ui/social_sign_in_dialog.h"

namespace net {
namespace {

// Two known identities, whose ids differ from their row numbers: Ann has id 1 in row Identity0,
// Bob has id 2 in row Identity1. The row after them, Identity2, is the one for a new identity.
SignInChoices choices() {
    return {"Marbolt",
            {"public_profile", "email", "user_friends"},
            {{"1", "Ann", ""}, {"2", "Bob", ""}}};
}

// Clicks the object at the path, as a button if it has one and otherwise as a toggle. A wrong path
// fails the test with the path in the message, but the assertion leaves only this function, so the
// caller continues.
void press(engine::GameObject* root, const std::string& path) {
    auto* object = root->findChild(path);
    ASSERT_NE(object, nullptr) << path;
    if (auto* button = object->getComponent<engine::Button>())
        button->click();
    else if (auto* toggle = object->getComponent<engine::Toggle>())
        toggle->click();
}

TEST(SocialSignInDialog, AnswersWithWhatThePersonChose) {
    struct Case {
        const char* what;
        std::function<void(SocialSignInDialog&)> act;
        std::optional<SignInAnswer> expected; ///< nullopt: no answer yet
    };
    const std::vector<Case> cases = {
        {"continue with the first identity",
         [](auto& d) { press(d.root(), "Window/ContinueButton"); },
         SignInAnswer{true, "1", "", {"public_profile", "email", "user_friends"}}},
        {"second identity, without e-mail",
         [](auto& d) {
             // The second row, so the answer has to carry Bob's id, "2".
             press(d.root(), "Window/Identity1");
             // The boxes start ticked, so one press takes the permission away. The same press on
             // public_profile has no effect, which is why it is still in the expected answer.
             press(d.root(), "Window/Permission_email/Box");
             press(d.root(), "Window/Permission_public_profile/Box"); // cannot be dropped
             press(d.root(), "Window/ContinueButton");
         },
         SignInAnswer{true, "2", "", {"public_profile", "user_friends"}}},
        {"a new identity needs a name first",
         [](auto& d) {
             // The row is chosen but its name is left empty, so Continue must not produce an
             // answer.
             press(d.root(), "Window/Identity2");
             press(d.root(), "Window/ContinueButton");
         },
         std::nullopt},
        {"a new identity with a name",
         [](auto& d) {
             // The row itself is not pressed: typing a name has to be enough to choose the new
             // identity. The word template is needed because d has a deduced type in this generic
             // lambda.
             d.root()
                 ->findChild("Window/Identity2/NewName")
                 ->template getComponent<engine::InputField>()
                 ->type("Cy");
             press(d.root(), "Window/ContinueButton");
         },
         SignInAnswer{true, "", "Cy", {"public_profile", "email", "user_friends"}}},
        {"cancel", [](auto& d) { press(d.root(), "Window/CancelButton"); },
         SignInAnswer{false, "", "", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::AppConfig config;
        // Keeps settings from being stored, so one case cannot influence the next or a later run.
        config.persistSettings = false;
        engine::App app(config);
        engine::App::Scope scope(app);
        SocialSignInDialog dialog(app, {"window", "row", "ring", "green", "grey"});
        // A list and not a single value, so that a second answer would be noticed.
        std::vector<SignInAnswer> answers;
        dialog.showSignIn(choices(), [&](SignInAnswer a) { answers.push_back(std::move(a)); });
        ASSERT_NE(dialog.root(), nullptr);
        c.act(dialog);
        // Without an expected answer the dialog must still be open, and the checks on its end
        // below do not apply.
        if (!c.expected) {
            EXPECT_TRUE(answers.empty());
            EXPECT_NE(dialog.root(), nullptr) << "the dialog stays";
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].grant, c.expected->grant);
        EXPECT_EQ(answers[0].identityId, c.expected->identityId);
        EXPECT_EQ(answers[0].newName, c.expected->newName);
        EXPECT_EQ(answers[0].permissions, c.expected->permissions);
        // The dialog gives up its root as soon as it has answered. The object in the scene is
        // looked for only after one more step, which gives the engine a frame to remove it.
        EXPECT_EQ(dialog.root(), nullptr);
        app.step(0.016f);
        EXPECT_EQ(app.find("SocialSignInDialog"), nullptr) << "gone from the scene";
    }
}

TEST(SocialSignInDialog, ConfirmationSendsOrCancels) {
    for (const bool send : {true, false}) {
        engine::AppConfig config;
        config.persistSettings = false;
        engine::App app(config);
        engine::App::Scope scope(app);
        SocialSignInDialog dialog(app, {"window", "row", "ring", "green", "grey"});
        std::vector<bool> answers;
        dialog.confirm("Invite friends", "Come and play", [&](bool s) { answers.push_back(s); });
        press(dialog.root(), send ? "Window/SendButton" : "Window/CancelButton");
        // Comparing the whole list checks the value and that there was one answer.
        EXPECT_EQ(answers, std::vector<bool>{send});
        EXPECT_EQ(dialog.root(), nullptr);
    }
}

/// A social client that only initialises, and counts its frames.
struct CountingSocial final : SocialClient {
    int serviced = 0;
    InitCallback pending;
    // Keeps the callback for the next service() call, so the test can see in which surroundings it
    // is run.
    void initialize(InitCallback done, HideGameCallback) override { pending = std::move(done); }
    bool isInitialized() const override { return false; }
    void activateApp() override {}
    void logInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(SocialLoginResult)>) override {}
    std::optional<SocialAccessToken> currentAccessToken() const override { return {}; }
    void graphGet(const std::string&, std::function<void(SocialGraphResult)>) override {}
    void appRequest(const std::string&, const std::vector<std::string>&,
                    std::function<void(SocialAppRequestResult)>) override {}
    void shareLink(const std::string&, std::function<void(SocialShareResult)>) override {}
    void setPresenter(SignInPresenter*) override {}
    void service() override {
        ++serviced;
        if (pending) {
            // The callback is moved out and the member cleared before the call. A moved-from
            // std::function is in an unspecified state, so without the reset it might run again in
            // the next frame; clearing it first also keeps a new callback that done() might set.
            auto done = std::move(pending);
            pending = nullptr;
            done();
        }
    }
};

TEST(DeviceServices, ClientsAreFoundByInterfaceAndAnswerInsideTheFrame) {
    engine::AppConfig config;
    config.persistSettings = false;
    engine::App app(config);
    auto social = std::make_shared<CountingSocial>();
    registerAccountServices(app, nullptr, social);
    // The service is looked up by its interface, not by the class that was registered.
    EXPECT_EQ(app.service<SocialClient>(), social.get());
    bool inFrame = false;
    // Called outside any frame. The callback notes whether this app is the current one at the
    // moment it runs, which holds only if service() is called from within the app's step.
    social->initialize([&] { inFrame = engine::App::currentOrNull() == &app; }, nullptr);
    app.step(0.016f);
    app.step(0.016f);
    EXPECT_TRUE(inFrame);
    // Two steps, two calls: the client is serviced once per frame.
    EXPECT_EQ(social->serviced, 2);
}

} // namespace
} // namespace net
