#pragma once
// Entry points of other parts of the game that the menu calls. Each stays empty until its part
// is wired in, and the menu then skips the call.

#include "core/enums.h"

#include <functional>
#include <string>

/// Filled by the scene that builds the menu, or by the parts that own the entries.
struct MenuHooks {
    /// Opens the shop on its first tab.
    std::function<void()> openShop;
    /// Writes the skins chosen on this device to the profile, which is what opponents see.
    std::function<void()> sendLocallySelectedSkins;
    /// Starts matchmaking for the table GameManager holds (mode, type, payoutCoins): joins or
    /// creates the room and shows the matchmaking screen; for a private table creates the room
    /// unless the player joined one by its code.
    std::function<void()> startMatchmaking;
    /// Opens the part of the matchmaking screen that joins a friend's private room by its code.
    std::function<void()> joinPrivateRoomByCode;
    /// Starts a match against computer players on this device.
    std::function<void(int seats, MyGameMode mode)> startLocalMatch;
    /// Sends a friend a challenge to a table; the text is "<fee>;<seats>".
    std::function<void(const std::string& friendId, const std::string& text)> challengeFriend;
    /// Links the signed-in account to the social network and pays the link bonus.
    std::function<void()> linkToFacebook;
    /// The backend manager's user switch: destroys the persistent managers, disconnects, resets
    /// GameManager and loads the login scene. Empty without a backend manager.
    std::function<void()> switchUser;
};

/// What the menu and the shell ask of the adverts. Registered as a service of the App by the
/// adverts; the menu skips every advert step while none is registered.
class MainMenuAdverts {
public:
    virtual ~MainMenuAdverts() = default;
    virtual void hideBanner() = 0;
    virtual void showBanner() = 0;
    /// Starts loading an interstitial, a rewarded video and an app-open advert.
    virtual void loadMenuAdverts() = 0;
    /// Clears the flag that shows the banner after an app-open advert and shows the main
    /// menu's interstitial.
    virtual void showMenuInterstitial() = 0;
    /// Sets the flag that shows the banner after an app-open advert.
    virtual void showBannerAfterAppOpen() = 0;
    /// Shows the app-open advert when one is loaded and young enough.
    virtual void showAppOpenAd() = 0;
};
