#pragma once
// The daily calendar's window: one tile per day, the claim button under the claimable day, the
// countdown to the next day and the panel that shows what was won.

#include "platform/engine/component.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
} // namespace engine

class DailyRewards;
struct Reward;

/// How a day's tile shows.
enum class DailyRewardState { UNCLAIMED_AVAILABLE = 0, UNCLAIMED_UNAVAILABLE = 1, CLAIMED = 2 };

/// One day's tile of the window.
struct DailyRewardUI {
    int day = 0;
    DailyRewardState state = DailyRewardState::UNCLAIMED_UNAVAILABLE;
    engine::Text* textDay = nullptr;
    engine::Text* textReward = nullptr;
    engine::Image* imageReward = nullptr;
    engine::Image* imageRewardBackground = nullptr;
    engine::GameObject* DownButton = nullptr;
    engine::Text* DownButtonText = nullptr;
    engine::GameObject* ClaimedPatti = nullptr;
    bool showRewardName = true;
};

/// "Day {n}" and the prize text of a tile.
std::string dayText(int day);
std::string tileRewardText(int amount, const std::string& unit, bool showRewardName);
/// The reward panel's line for a claimed day.
std::string claimedText(int amount, const std::string& unit);
/// The panel's line once a video doubled the day's prize.
std::string doubledText(int amount, const std::string& unit);
/// "AVAILABLE", "UNAVAILABLE" or "CLAIMED".
const char* stateText(DailyRewardState state);

/// Wires the calendar to its window.
class DailyRewardsInterface : public engine::Component {
public:
    DailyRewards* dailyRewards = nullptr;
    engine::GameObject* canvas = nullptr;
    std::vector<DailyRewardUI> tiles;
    engine::Button* buttonClaim = nullptr;
    engine::Text* textTimeDue = nullptr;
    engine::GameObject* panelReward = nullptr;
    engine::Image* imageReward = nullptr;
    engine::Text* textReward = nullptr;
    /// On the reward panel: watch a video to get the claimed day's prize once more.
    engine::GameObject* doubleButton = nullptr;
    /// The panel's OK button: beside the double button while that shows, centred alone.
    engine::GameObject* okButton = nullptr;
    engine::GameObject* VideoNotAvaiblePanel = nullptr;
    bool readyToClaim = false;
    /// Backgrounds of a tile by state.
    std::string AvailableSprite;
    std::string DefaultSprite;
    std::string ClaimedSprite;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void UpdateUI();
    void Claim();
    void CloseRewardPanel();
    /// The panel's promise: a watched video pays the claimed day's prize a second time.
    void DoubleRewardWithVideo();
    void CheckTimeDifference();

private:
    void onInitialize(bool error);
    void onClaimPrize(int day);
    /// The day whose prize the panel offers to double; 0 once doubled or closed.
    int doublableDay_ = 0;
    void refresh(DailyRewardUI& tile);
    void doubled(const Reward& prize);
    void showDoubleButton(bool shown);
    /// Where the scene put the OK button beside the double button.
    float okBesideDoubleX_ = 0;
    bool okPlaceKept_ = false;
};
