#pragma once
// The share sheet of this client: a dialog over any scene that shows what is shared and copies
// the text to the clipboard; a screenshot share saves the picture of the screen first and says
// where. A short toast confirms a copy.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/services/share_sheet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class App;
class Text;
} // namespace engine

/// The dialog's component, on a persistent object.
class ShareDialog : public engine::Component {
public:
    // Scene-set
    engine::GameObject* window = nullptr;
    engine::Text* title = nullptr;
    engine::Text* body = nullptr;
    engine::Text* savedLine = nullptr;
    engine::GameObject* toast = nullptr;
    engine::Text* toastText = nullptr;

    void Awake() override;
    void Update() override;

    /// Shows the request; with a saved picture, from the next frame, so the picture is taken of
    /// the screen without the dialog.
    void open(const services::ShareRequest& request, const std::string& savedPicture);
    /// Copies the text to the clipboard, closes and shows the toast.
    void Copy();
    void Close();
    /// What is on show (or was last).
    const services::ShareRequest& request() const { return request_; }

private:
    void showToast(const std::string& text);

    services::ShareRequest request_;
    int openAtFrame_ = -1;
};

/// The ShareSheet service: keeps what it was asked, saves screenshots into the device's data
/// folder and shows the dialog (when it is built).
class DialogShareSheet final : public services::ShareSheet {
public:
    DialogShareSheet(engine::App& app, std::filesystem::path pictureFolder);
    void ShareText(const std::string& subject, const std::string& text) override;
    void ShareScreenshot(const std::string& text) override;

    /// Every share asked for, in order.
    std::vector<services::ShareRequest> asked;
    /// Files of the screenshots asked for, in order.
    std::vector<std::filesystem::path> savedPictures;
    engine::Ref<ShareDialog> dialog;

private:
    engine::App& app_;
    std::filesystem::path pictureFolder_;
};

namespace scenes {
/// Builds the persistent share dialog once and registers the share sheet as the device's
/// services::ShareSheet; returns it.
DialogShareSheet& installShareSheet(engine::App& app);
} // namespace scenes
