#pragma once
// The platform's share sheet and clipboard as the game uses them: share a text with a subject, or
// a screenshot of the screen with a text. What the sheet offers (copy, save) is the binding's.

#include <string>
#include <vector>

namespace services {

/// One share the game asked for.
struct ShareRequest {
    std::string subject; ///< may be empty
    std::string text;
    bool screenshot = false; ///< a picture of the screen goes with the text
    bool operator==(const ShareRequest&) const = default;
};

/// The platform share sheet.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    /// Offers `text` under `subject` to the person.
    virtual void ShareText(const std::string& subject, const std::string& text) = 0;
    /// Offers a picture of the screen as it is now, with `text`.
    virtual void ShareScreenshot(const std::string& text) = 0;
};

/// The system clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
};

/// A clipboard that keeps what was copied, for a device without a window.
class MemoryClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override { copied.push_back(text); }
    std::vector<std::string> copied;
};

} // namespace services
