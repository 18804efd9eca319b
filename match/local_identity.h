#pragma once
// Who the local player is on this device: the backend id, which is also the player's name in
// rooms. The login sets it; a local match uses it as it is.

#include <string>

/// The local player's identity, one per device (an App singleton).
struct LocalIdentity {
    std::string backendId = "Player";
};

/// The current device's identity.
LocalIdentity& localIdentity();
