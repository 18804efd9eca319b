/*
 * Keeps sharing inside the client: the sheet service records each request and passes it to a
 * persistent dialog, which shows the text, copies it to the clipboard and confirms with a toast.
 * For a screenshot the service asks the device for the capture first, and the dialog then waits
 * for a later frame to appear. installShareSheet builds the objects, fills the dialog's pointers
 * and registers the service last, so a request that reaches it finds a complete dialog.
 */
#include "scenes/share_dialog.h"

#include "art/sprite_keys.h"
#include "menu/disable_panel.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "scenes/scene_kit.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

namespace {

using engine::GameObject;

constexpr float kToastSeconds = 2.5f;

/// "marbolt-20261224-101500-1.png": local time, and a count for shares within one second.
std::string pictureName(int count) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp is 15 characters and a terminator, as in 20261224-101500, so 32 bytes leave room
    // to spare.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("marbolt-") + stamp + "-" + std::to_string(count) + ".png";
}

} // namespace

void ShareDialog::Awake() {
    app().DontDestroyOnLoad(gameObject());
}

void ShareDialog::Update() {
    // The back key closes the sheet, as it would the system's.
    if (window != nullptr && window->activeSelf() && app().input().GetKeyDownBack()) {
        Close();
        return;
    }
    // A value of -1 means that nothing waits. A screenshot asked for in frame 100 stores 101, so
    // an Update still to come in frame 100 leaves the window hidden and the next frame's shows it.
    if (openAtFrame_ >= 0 && app().frameCount() >= openAtFrame_) {
        openAtFrame_ = -1;
        if (window != nullptr) {
            window->SetActive(true);
        }
    }
}

void ShareDialog::open(const services::ShareRequest& request, const std::string& savedPicture) {
    // Kept because Copy reads the text later, when the caller's request may be gone.
    request_ = request;
    if (title != nullptr) {
        title->text = request.subject.empty() ? "SHARE" : request.subject;
    }
    if (body != nullptr) {
        body->text = request.text;
    }
    if (savedLine != nullptr) {
        const std::filesystem::path saved(savedPicture);
        // A path of /data/pictures/a.png gives "Picture saved as a.png" and, on the next line, "in
        // /data/pictures". An empty path clears what an earlier screenshot left here.
        savedLine->text = savedPicture.empty() ? ""
                                               : "Picture saved as " + saved.filename().string() +
                                                     "\nin " + saved.parent_path().string();
    }
    // A toast still up from an earlier copy would otherwise stay on beside the new request.
    if (toast != nullptr) {
        toast->SetActive(false);
    }
    if (request.screenshot) {
        openAtFrame_ = app().frameCount() + 1;
    } else if (window != nullptr) {
        window->SetActive(true);
    }
}

// The dialog closes whether or not there is a clipboard; request_ outlives Close, so its text can
// still be read afterwards.
void ShareDialog::Copy() {
    auto* clipboard = app().service<services::Clipboard>();
    Close();
    if (clipboard == nullptr) {
        engine::logWarning("Share: this device has no clipboard");
        showToast("Copying is not available here");
        return;
    }
    clipboard->setText(request_.text);
    showToast("Copied to the clipboard");
}

void ShareDialog::Close() {
    // Drops an opening that still waits; without this the next Update would bring the window back.
    openAtFrame_ = -1;
    if (window != nullptr) {
        window->SetActive(false);
    }
}

void ShareDialog::showToast(const std::string& text) {
    if (toast == nullptr) {
        return;
    }
    if (toastText != nullptr) {
        toastText->text = text;
    }
    // Shown anew, so a second copy keeps the toast up for its full time.
    toast->SetActive(false);
    toast->SetActive(true);
}

DialogShareSheet::DialogShareSheet(engine::App& app, std::filesystem::path pictureFolder)
    : app_(app), pictureFolder_(std::move(pictureFolder)) {}

void DialogShareSheet::ShareText(const std::string& subject, const std::string& text) {
    // Recorded before the dialog is checked, so the request is kept even when there is nothing to
    // show it.
    asked.push_back({subject, text, false});
    if (dialog) {
        dialog->open(asked.back(), {});
    }
}

void DialogShareSheet::ShareScreenshot(const std::string& text) {
    asked.push_back({{}, text, true});
    std::error_code error;
    // The overload with an error code does not throw: a failure is logged and the share goes on. A
    // folder that already exists is no error.
    std::filesystem::create_directories(pictureFolder_, error);
    if (error) {
        engine::logWarning("Share: cannot make " + pictureFolder_.string() + ": " +
                           error.message());
    }
    // The count is taken before the path is added, so the first picture ends in -1 and a second
    // within the same second in -2.
    const auto path = pictureFolder_ / pictureName(static_cast<int>(savedPictures.size()) + 1);
    savedPictures.push_back(path);
    // The frame drawn next is the screen as the player sees it now: the dialog opens after it.
    app_.device().captureScreenshot(path.string());
    if (dialog) {
        dialog->open(asked.back(), path.string());
    }
}

namespace scenes {

DialogShareSheet& installShareSheet(engine::App& app) {
    // The cast gives null for no service or one of another kind. A sheet whose dialog reference is
    // empty is not reused either, and a new pair is built.
    if (auto* existing = dynamic_cast<DialogShareSheet*>(app.service<services::ShareSheet>())) {
        if (existing->dialog) {
            return *existing;
        }
    }
    const std::filesystem::path settings = app.settings().file();
    // Settings in /data/app/settings.ini give /data/app/pictures; without a settings file the
    // pictures go to marbolt/pictures in the system's temporary folder.
    const std::filesystem::path folder =
        (settings.empty() ? std::filesystem::temp_directory_path() / "marbolt"
                          : settings.parent_path()) /
        "pictures";
    auto sheet = std::make_shared<DialogShareSheet>(app, folder);

    GameObject* root = kit::filler(app, nullptr, "ShareSheet");
    auto* dialog = root->addComponent<ShareDialog>();
    // Tall enough for the saved picture's two or three lines between the text and the buttons.
    GameObject* window = kit::windowFrame(app, root, "Dialog", {620, 720}, "SHARE");
    dialog->window = window;
    dialog->title = window->findChild("Title")->getComponent<engine::Text>();
    kit::picture(app, window, "Paper", {{0, 62}, {540, 300}}, art::uiKey("input_field"));
    dialog->body = kit::label(app, window, "Text", {{0, 62}, {500, 270}}, "", 27, kit::kInk);
    dialog->savedLine = kit::label(app, window, "Saved", {{0, -146}, {540, 90}}, "", 22, kit::kInk);
    kit::button(app, window, "Copy", {{-140, -262}, {240, 76}}, art::uiKey("button_green"),
                "COPY TEXT", [dialog] { dialog->Copy(); });
    kit::button(app, window, "Close", {{140, -262}, {240, 76}}, art::uiKey("button_red"), "CLOSE",
                [dialog] { dialog->Close(); });
    window->SetActive(false);

    // Anchored to the parent's corner, unlike the dialog's parts: x = 360 is the middle of a
    // screen 720 wide.
    GameObject* toast = kit::node(app, root, "Toast", {{360, 60}, {560, 84}, {0, 0}});
    kit::picture(app, toast, "Background", {{0, 0}, {560, 84}}, art::uiKey("toast"));
    dialog->toastText =
        kit::label(app, toast, "Text", {{0, 0}, {520, 60}}, "", 28, kit::kWhite, true);
    dialog->toast = toast;
    toast->addComponent<DisablePanel>()->delay = kToastSeconds;
    toast->SetActive(false);

    // The link is made before registration. The local shared pointer ends with this function, so
    // the returned reference relies on the app holding its own.
    sheet->dialog = dialog;
    app.setService<services::ShareSheet>(sheet);
    return *sheet;
}

} // namespace scenes
