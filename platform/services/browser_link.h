#pragma once
// Opening addresses in the system browser or store (the store page, more games, an advert's
// page), kept to the web.

#include "platform/engine/component.h"

#include <string>
#include <string_view>

namespace engine {
class App;
}

namespace services {

/// True for an http or https address of printable characters: the system opener would also run
/// files and other schemes.
bool isWebAddress(std::string_view url);

/// Opens a web address in the system browser; anything else is logged and ignored. Returns
/// whether it was opened.
bool openWebAddress(engine::App& app, const std::string& url);

/// Opens its address when pressed; the address is set with the control.
class MoreGamesStuff : public engine::Component {
public:
    /// Only web addresses leave the game: anything else is logged and ignored.
    void OpenURL(const std::string& url);
};

} // namespace services
