#include "platform/services/browser_link.h"

#include "platform/engine/app.h"
#include "platform/engine/log.h"

#include <algorithm>

namespace services {

void MoreGamesStuff::OpenURL(const std::string& url) {
    // The system opener would also run files and other schemes: keep it to the web.
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    const bool printable =
        std::ranges::all_of(url, [](unsigned char c) { return c > ' ' && c != 0x7f; });
    if (!web || !printable) {
        engine::logWarning("Not opened, not a web address: " + url);
        return;
    }
    app().device().openURL(url);
}

} // namespace services
