/*
 * Passes an address to the device's opener only if it has a web scheme and contains no odd
 * characters.
 */
#include "platform/services/browser_link.h"

#include "platform/engine/app.h"
#include "platform/engine/log.h"

#include <algorithm>

namespace services {

bool isWebAddress(std::string_view url) {
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    // Spaces, control characters and non-ASCII bytes all fail; taking bytes as unsigned char puts
    // those above 127 out of range.
    const bool printable =
        std::ranges::all_of(url, [](unsigned char c) { return c > ' ' && c < 0x7f; });
    return web && printable;
}

bool openWebAddress(engine::App& app, const std::string& url) {
    if (!isWebAddress(url)) {
        engine::logWarning("Not opened, not a web address: " + url);
        return false;
    }
    app.device().openURL(url);
    return true;
}

void MoreGamesStuff::OpenURL(const std::string& url) {
    openWebAddress(app(), url);
}

} // namespace services
