#pragma once
// A control that opens an address in the system browser or store (the store page, more games).

#include "platform/engine/component.h"

#include <string>

namespace services {

/// Opens its address when pressed; the address is set with the control.
class MoreGamesStuff : public engine::Component {
public:
    /// Only web addresses leave the game: anything else is logged and ignored.
    void OpenURL(const std::string& url);
};

} // namespace services
