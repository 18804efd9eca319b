/*
 * Builds the login scene's objects and wires their buttons to one FacebookManager, which receives
 * pointers to the canvases, fields and messages as the builders create them. buildLoginScene
 * therefore makes that manager before the canvases, then gives it a backend chosen by whether a
 * net::BackendClient service is registered. The splash, the login canvas and the dialogs are left
 * inactive, so what shows is decided once the scene runs. openLoginScreen stores a screen name in
 * an app singleton and loads the scene; buildLoginScene reads the name back and adds a
 * LoginScreenOpener for it.
 */
#include "scenes/login_scene.h"

#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "match/connection_lost_controller.h"
#include "menu/dialog_gui_controller.h"
#include "online/device_only_sign_in.h"
#include "online/facebook_manager.h"
#include "online/online_services.h"
#include "online/play_fab_manager.h"
#include "online/start_script_controller.h"
#include "platform/engine/app.h"
#include "platform/net/backend_client.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

#include <string>

namespace scenes {

namespace {

using engine::GameObject;
using engine::Vec2;
using kit::Place;

constexpr engine::Color kError = engine::Color::bytes(200, 40, 40);
constexpr engine::Color kSoftWhite{1, 1, 1, 0.85f};

/// Which screen a preview opens once the scene runs; empty for a real start.
struct LoginPreview {
    // Lives in an app singleton, so the name survives the scene load between openLoginScreen,
    // which writes it, and buildLoginScene, which reads it.
    std::string screen;
};

/// Opens the preview's screen after the scene's first frame, as a player would have reached it.
class LoginScreenOpener : public engine::Component {
public:
    std::string screen;

    void Start() override {
        // open() finds the manager through GameManager, a pointer the scene builder does not set
        // itself, so the call is deferred instead of made straight from Start.
        Invoke("Open", 0, [this] { open(); });
    }

private:
    // Reaches the dialogs through the same handlers their buttons call, so they are left in the
    // state those handlers produce. The start of the name picks the dialog and the full name an
    // extra step: "register-error" matches "register", opens that dialog and then submits it.
    // "login" matches no branch and stays on the login canvas.
    void open() {
        FacebookManager* fb = GameManager::Instance().facebookManager;
        if (fb == nullptr) {
            return;
        }
        fb->splashCanvas->SetActive(false);
        fb->loginCanvas->SetActive(true);
        if (screen.starts_with("email")) {
            fb->IDLoginButtonPressed();
            if (screen == "email-error") {
                fb->loginEmail->setText("player@example.com");
                fb->loginPassword->setText("secret1");
                // The failure handler is called directly, so the message can be shown without
                // LoginWithEmailAccount running.
                fb->emailLoginFailed();
            }
        } else if (screen.starts_with("register")) {
            fb->IDLoginButtonPressed();
            fb->showRegisterDialog();
            if (screen == "register-error") {
                fb->regiterEmail->setText("Player@example.com");
                // Five characters, one fewer than the dialog's placeholder asks for. They go
                // through the handler of the CREATE ACCOUNT button, so the error shown is the one
                // that handler gives.
                fb->registerPassword->setText("12345");
                fb->RegisterNewAccountWithID();
            }
        } else if (screen.starts_with("recovery")) {
            fb->IDLoginButtonPressed();
            fb->showForgetPasswordDialog();
            if (screen != "recovery") {
                fb->resetPasswordEmail->setText("player@example.com");
                // "recovery-sent" passes true; "recovery-error", like other longer names with this
                // start, passes false.
                fb->recoveryAnswered(screen == "recovery-sent");
            }
        } else if (screen == "loading") {
            fb->showLoadingCanvas();
        } else if (screen == "lost") {
            fb->loginFailed();
        }
    }
};

/// Animated dots after the splash's status line, so a wait never looks frozen.
class LoadingDots : public engine::Component {
public:
    // Must be set before the first tick, because the repeating callback uses it without a null
    // check.
    engine::Text* dots = nullptr;

    void Start() override {
        InvokeRepeating("Dots", 0.4f, 0.4f, [this] {
            // Counts 1, 2, 3, 0: the first tick after 0.4 seconds shows one dot, the fourth clears
            // them, and the cycle repeats after 1.6 seconds.
            count_ = (count_ + 1) % 4;
            dots->text = std::string(static_cast<std::size_t>(count_), '.');
        });
    }

private:
    int count_ = 0;
};

GameObject* buildSplashCanvas(engine::App& app, GameObject* canvas, FacebookManager* fb) {
    GameObject* splash = kit::filler(app, canvas, "SplashCanvas");
    kit::picture(app, splash, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("splash"));
    kit::picture(app, splash, "Logo", {{360, 720}, {420, 420}, {0, 0}}, art::iconKey("logo"));
    fb->splashStatus = kit::label(app, splash, "Status", {{360, 400}, {600, 50}, {0, 0}},
                                  "Signing in", 34, kSoftWhite, true);
    // A label of its own, so the dots can change without touching the status text, which the
    // manager holds through splashStatus.
    engine::Text* dots =
        kit::label(app, splash, "Dots", {{360, 350}, {200, 50}, {0, 0}}, "", 44, kSoftWhite, true);
    splash->addComponent<LoadingDots>()->dots = dots;
    return splash;
}

/// A wide login button with its caption on the left and, when `coins` is set, the coins a new
/// account of that kind starts with on the right.
engine::Button* loginButton(engine::App& app, GameObject* parent, const std::string& name, float y,
                            const char* sprite, const std::string& caption, const std::string& icon,
                            engine::Text** coins, std::function<void()> onClick) {
    // The button's built-in caption stays empty because the wording goes into a separate label
    // that can be aligned left beside the icon.
    engine::Button* button = kit::button(app, parent, name, {{360, y}, {560, 120}, {0, 0}},
                                         art::uiKey(sprite), "", std::move(onClick));
    GameObject* object = button->gameObject();
    kit::picture(app, object, "Icon", {{-220, 0}, {64, 64}}, art::iconKey(icon));
    // Positions count from the button's centre, so its 560 units run from -280 to 280. The icon
    // ends at -188, the caption spans -175 to 115 and the badge 120 to 272; a wider caption would
    // run into one of its neighbours.
    engine::Text* text =
        kit::label(app, object, "Caption", {{-30, 0}, {290, 60}}, caption, 30, kit::kWhite, true);
    text->align = engine::TextAlign::Left;
    // The amount starts as an empty text and the label is handed back through the pointer, so the
    // caller's holder has to fill it in.
    if (coins != nullptr) {
        kit::picture(app, object, "CoinBadge", {{196, 0}, {152, 60}}, art::uiKey("badge"));
        kit::picture(app, object, "Coin", {{146, 0}, {40, 40}}, art::iconKey("coin"));
        *coins = kit::label(app, object, "Coins", {{214, 0}, {104, 40}}, "", 25, kit::kWhite, true);
    }
    return button;
}

GameObject* buildLoginCanvas(engine::App& app, GameObject* canvas, FacebookManager* fb,
                             StartScriptController* start) {
    GameObject* login = kit::filler(app, canvas, "LoginCanvas");
    kit::picture(app, login, "Logo", {{360, 960}, {420, 420}, {0, 0}}, art::iconKey("logo"));
    kit::label(app, login, "Hint", {{360, 690}, {640, 50}, {0, 0}},
               "New players start with free coins", 28, kSoftWhite);
    // The three buttons are 120 high and stand 150 apart, at 570, 420 and 270, which leaves gaps
    // of 30. The coin labels are written straight into the StartScriptController, so it has to
    // exist before this canvas is built.
    fb->guestLoginButton =
        loginButton(app, login, "GuestButton", 570, "button_green", "PLAY AS GUEST", "friend",
                    &start->guestLoginCoinText, [fb] { fb->GuestLogin(); });
    fb->facebookLoginButton =
        loginButton(app, login, "FbLoginButton", 420, "button_blue", "SOCIAL LOGIN", "share",
                    &start->fbLoginCoinText, [fb] { fb->FBLoginWithoutLink(); });
    // Passing nullptr for the coins leaves out the badge, and the button's pointer is not kept by
    // the manager as the other two are.
    loginButton(app, login, "EmailButton", 270, "button_grey", "E-MAIL LOGIN", "chat", nullptr,
                [fb] { fb->IDLoginButtonPressed(); });
    return login;
}

/// A caption over a field of a dialog.
engine::InputField* dialogField(engine::App& app, GameObject* dialog, const std::string& name,
                                float y, const std::string& caption, const std::string& placeholder,
                                engine::ContentType type) {
    // With the field 76 high and the caption 36, an offset of 62 puts the caption's lower edge at
    // y + 44, 6 above the field's upper edge at y + 38. Changing either height means changing the
    // offset.
    engine::Text* label = kit::label(app, dialog, name + "Label", {{0, y + 62}, {480, 36}}, caption,
                                     24, kit::kInk, true);
    label->align = engine::TextAlign::Left;
    return kit::inputField(app, dialog, name, {{0, y}, {480, 76}}, placeholder, type);
}

/// A message line of a dialog, hidden until something is to be said.
engine::Text* dialogMessage(engine::App& app, GameObject* dialog, const std::string& name, float y,
                            const std::string& text, engine::Color color) {
    engine::Text* message =
        kit::label(app, dialog, name, {{0, y}, {500, 60}}, text, 24, color, true);
    // Switching the object off, instead of leaving the text empty, lets a message with fixed
    // wording be prepared here and merely shown later.
    message->gameObject()->SetActive(false);
    return message;
}

void buildEmailDialog(engine::App& app, GameObject* canvas, FacebookManager* fb) {
    GameObject* dialog = kit::windowFrame(app, canvas, "IdLoginDialog", {600, 820}, "E-MAIL LOGIN");
    fb->idLoginDialog = dialog;
    fb->loginEmail = dialogField(app, dialog, "Email", 175, "E-mail", "you@example.com",
                                 engine::ContentType::EmailAddress);
    fb->loginPassword = dialogField(app, dialog, "Password", 45, "Password", "Your password",
                                    engine::ContentType::Password);
    // Kept as an object because the wording is already set and just its visibility has to change.
    // The register and recovery dialogs keep the text itself, as theirs starts empty and is
    // written later.
    fb->loginInvalidEmailorPassword =
        dialogMessage(app, dialog, "InvalidEmailOrPassword", -31,
                      FacebookManager::kWrongEmailOrPasswordText, kError)
            ->gameObject();
    kit::button(app, dialog, "Login", {{0, -100}, {480, 90}}, art::uiKey("button_green"), "LOG IN",
                [fb] { fb->LoginWithEmailAccount(); });
    kit::button(app, dialog, "Forgot", {{-125, -204}, {230, 70}}, art::uiKey("button_blue"),
                "FORGOT?", [fb] { fb->showForgetPasswordDialog(); });
    kit::button(app, dialog, "Register", {{125, -204}, {230, 70}}, art::uiKey("button_blue"),
                "REGISTER", [fb] { fb->showRegisterDialog(); });
    // Goes through the manager instead of hiding the dialog here, so that whatever else belongs to
    // leaving the dialog stays in one place.
    kit::button(app, dialog, "Close", {{0, -300}, {230, 64}}, art::uiKey("button_red"), "BACK",
                [fb] { fb->CloseLoginDialog(); });
    dialog->SetActive(false);
}

void buildRegisterDialog(engine::App& app, GameObject* canvas, FacebookManager* fb) {
    GameObject* dialog = kit::windowFrame(app, canvas, "IdRegisterDialog", {600, 900}, "REGISTER");
    fb->idRegisterDialog = dialog;
    fb->regiterEmail = dialogField(app, dialog, "Email", 185, "E-mail", "you@example.com",
                                   engine::ContentType::EmailAddress);
    fb->registerPassword = dialogField(app, dialog, "Password", 45, "Password",
                                       "At least 6 characters", engine::ContentType::Password);
    fb->registerNickname = dialogField(app, dialog, "Nickname", -95, "Nickname",
                                       "Your name in the game", engine::ContentType::Standard);
    // Caps the nickname at 20 characters. The six characters asked of the password are placeholder
    // wording, and this builder sets no such limit on the field.
    fb->registerNickname->characterLimit = 20;
    fb->registerInvalidInput = dialogMessage(app, dialog, "InvalidInput", -165, "", kError);
    kit::button(app, dialog, "Register", {{0, -250}, {480, 90}}, art::uiKey("button_green"),
                "CREATE ACCOUNT", [fb] { fb->RegisterNewAccountWithID(); });
    kit::button(app, dialog, "Close", {{0, -350}, {230, 64}}, art::uiKey("button_red"), "BACK",
                [fb] { fb->CloseRegisterDialog(); });
    dialog->SetActive(false);
}

void buildRecoveryDialog(engine::App& app, GameObject* canvas, FacebookManager* fb) {
    GameObject* dialog =
        kit::windowFrame(app, canvas, "ForgetPasswordDialog", {600, 700}, "RESET PASSWORD");
    fb->forgetPasswordDialog = dialog;
    kit::label(app, dialog, "Explanation", {{0, 160}, {500, 90}},
               "We send a link to set a new password to your address.", 26, kit::kInk);
    fb->resetPasswordEmail = dialogField(app, dialog, "Email", 20, "E-mail", "you@example.com",
                                         engine::ContentType::EmailAddress);
    // One line serves for whatever recoveryAnswered reports, so it starts in neutral ink. The red
    // for problems reaches the manager separately, as problemColor.
    fb->resetPasswordInformationText =
        dialogMessage(app, dialog, "Information", -60, "", kit::kInk);
    kit::button(app, dialog, "Send", {{0, -145}, {480, 90}}, art::uiKey("button_green"), "SEND",
                [fb] { fb->resetPassword(); });
    kit::button(app, dialog, "Close", {{0, -250}, {230, 64}}, art::uiKey("button_red"), "BACK",
                [fb] { fb->CloseForgetPasswordDialog(); });
    dialog->SetActive(false);
}

} // namespace

void buildConnectionLost(engine::App& app) {
    // buildLoginScene calls this on each build, while the dialog stays from an earlier one. The
    // search has to be by the root's name and before anything is created, or a return to the login
    // scene would add a second dialog.
    if (app.findIncludingInactive("ConnectionLost") != nullptr) {
        return;
    }
    GameObject* lost = kit::filler(app, nullptr, "ConnectionLost");
    GameObject* dialog = kit::windowFrame(app, lost, "Dialog", {580, 380}, "CONNECTION LOST");
    kit::label(app, dialog, "Text", {{0, 29}, {500, 100}},
               "Cannot reach the game server. Check your internet connection.", 28, kit::kInk);
    auto* controller = lost->addComponent<ConnectionLostController>();
    // The controller sits on the root but switches the inner dialog. Hiding the dialog thus leaves
    // the controller's own object active and able to show it again.
    controller->canvas = dialog;
    // Closing the dialog leaves the screen under it, which works again once the network does.
    kit::button(app, dialog, "TryAgain", {{-130, -95}, {230, 70}}, art::uiKey("button_green"),
                "TRY AGAIN", [dialog] { dialog->SetActive(false); });
    kit::button(app, dialog, "Close", {{130, -95}, {230, 70}}, art::uiKey("button_red"), "QUIT",
                [controller] { controller->closeApp(); });
    dialog->SetActive(false);
}

void buildLoginScene(engine::App& app) {
    buildConnectionLost(app);
    kit::node(app, nullptr, "DialogGUIController", {})->addComponent<DialogGUIController>();
    GameObject* canvas = kit::filler(app, nullptr, "Canvas");
    auto* start = canvas->addComponent<StartScriptController>();
    // Under the login buttons and the dialogs, which hide the buttons while they show.
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("menu_background"));

    // The managers outlive the scene; their references to its objects then read empty.
    GameObject* managerObject = kit::node(app, nullptr, "FacebookManager", {});
    auto* fb = managerObject->addComponent<FacebookManager>();
    fb->problemColor = kError;
    GameManager& gm = GameManager::Instance();
    // The GameManager keeps its list between builds, so without this check a return to the login
    // scene would append another kAvatarCount entries.
    if (gm.avatars.empty()) {
        for (int i = 0; i < art::kAvatarCount; ++i) {
            gm.avatars.push_back({art::avatarKey(i)});
        }
    }
    GameObject* backendObject = kit::node(app, nullptr, "PlayFabManager", {});
    // Either component fits fb->backend, so the login buttons and their handlers are wired the
    // same way in both cases. The object also keeps the name PlayFabManager whichever one it
    // carries.
    if (app.service<net::BackendClient>() != nullptr) {
        auto* manager = backendObject->addComponent<PlayFabManager>();
        // Read while the scene is being built, so the server address has to be set before the
        // login scene loads.
        manager->roomsAddress = app.singleton<ServerAddress>().rooms;
        manager->menuScene = kMenuScene;
        fb->backend = manager;
    } else {
        // Without a server a guest still plays practice matches on this device.
        auto* signIn = backendObject->addComponent<DeviceOnlySignIn>();
        signIn->menuScene = kMenuScene;
        fb->backend = signIn;
    }
    // Looks the dialog up at the time of the call instead of capturing it. If the GameManager
    // holds no such object, or the object has no controller, the call does nothing.
    fb->showConnectionLost = [] {
        if (engine::GameObject* lost = GameManager::Instance().connectionLost) {
            if (auto* controller = lost->getComponent<ConnectionLostController>()) {
                controller->showDialog();
            }
        }
    };

    GameObject* splash = buildSplashCanvas(app, canvas, fb);
    GameObject* login = buildLoginCanvas(app, canvas, fb, start);
    // Both the manager and the StartScriptController receive the same two canvases, so a change of
    // visibility made by one is seen by the other.
    fb->splashCanvas = splash;
    fb->loginCanvas = login;
    start->splashCanvas = splash;
    start->LoginCanvas = login;
    splash->SetActive(false);
    login->SetActive(false);
    // Added to the canvas after the splash and the login buttons, so the dialogs lie on top of
    // them.
    buildEmailDialog(app, canvas, fb);
    buildRegisterDialog(app, canvas, fb);
    buildRecoveryDialog(app, canvas, fb);

    LoginPreview& preview = app.singleton<LoginPreview>();
    // On a real start the singleton holds an empty name, no opener is added and the normal start
    // sequence is left alone.
    if (!preview.screen.empty()) {
        canvas->addComponent<LoginScreenOpener>()->screen = preview.screen;
    }
}

void openLoginScreen(engine::App& app, std::string_view screen) {
    engine::App::Scope scope(app);
    // As after a first start: the screens show, but nothing signs in by itself.
    GameManager::Instance().logged = true;
    // Has to precede the load, since the builder reads the name while it creates the scene.
    app.singleton<LoginPreview>().screen = std::string(screen);
    app.scenes().LoadScene(kLoginScene);
}

} // namespace scenes
