#pragma once
// The fortune wheel window: a free spin on a cooldown kept in the profile and on the device,
// or a spin for a watched video; the drawn sector pays coins or gems.

#include "platform/engine/component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class Text;
} // namespace engine

class SelectedRewardOnRewardScreen;

/// One sector of the wheel, in wheel order.
struct FortuneWheelSector {
    engine::Text* ValueTextObject = nullptr;
    std::string RewardValue = "100";
    int Probability = 100;
    /// What the sector pays: coins, or gems when `paysGems`.
    int amount = 100;
    bool paysGems = false;
};

/// Spins the wheel and pays the drawn sector.
class FortuneWheelManager : public engine::Component {
public:
    std::vector<FortuneWheelSector> Sectors;
    engine::GameObject* Circle = nullptr;
    int TurnCost = 300;
    bool IsPaidTurnEnabled = true;
    bool IsFreeTurnEnabled = true;
    int TimerMaxHours = 0;
    int TimerMaxMinutes = 0;
    int TimerMaxSeconds = 10;
    /// The counter is the player's balance: it starts from it each time the window opens, and a
    /// video spin, which charges nothing, shows no cost on it.
    bool counterShowsBalance = false;
    engine::Button* PaidTurnButton = nullptr;
    engine::Button* FreeTurnButton = nullptr;
    engine::GameObject* FreeTurnIndicator = nullptr;
    engine::GameObject* TimeToFreeTurnIndicator = nullptr;
    engine::Text* timeToFreeText = nullptr;
    engine::Text* NextFreeTurnTimerText = nullptr;
    engine::GameObject* NextTurnTimerWrapper = nullptr;
    engine::Text* DeltaCoinsText = nullptr;
    engine::Text* CurrentCoinsText = nullptr;
    engine::GameObject* VideoNotAvaiblePanel = nullptr;
    SelectedRewardOnRewardScreen* rewardScreen = nullptr;

    void TurnWheelButtonClick();
    void TurnWheelForFree();
    void TurnWheelForCoins();
    /// The advert's reward: a spin that costs nothing from the balance.
    void RewardOnVideo();
    void RewardCoins(int awardCoins);
    void RewardGems(int awardGems);
    /// Forgets the device's last free-spin time.
    void ResetTimer();

    bool isTurning() const { return _isStarted; }
    bool isFreeTurnAvailable() const { return _isFreeTurnAvailable; }
    int shownCoins() const { return _currentCoinsAmount; }
    /// The sector the running or last spin drew; -1 before any spin.
    int drawnSector() const { return _finalSector; }
    float startAngle() const { return _startAngle; }
    float finalAngle() const { return _finalAngle; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    /// Keeps the window drawing every frame while the wheel or its counter moves.
    void holdFramesWhileMoving(bool moving);
    void TurnWheel(bool isFree);
    void updateButtons();
    void updateCountdown();
    void updateSpin();
    void computeNextFreeTime();
    void showDelta(const std::string& text);
    void animateCounter();
    void payDrawnSector();
    void showCounter(int coins);

    int _currentCoinsAmount = 1000;
    int _previousCoinsAmount = 1000;
    bool _isStarted = false;
    float _startAngle = 0;
    float _finalAngle = 0;
    float _currentLerpRotationTime = 0;
    int _finalSector = -1;
    std::int64_t _nextFreeTurnTime = 0;
    bool _isFreeTurnAvailable = false;
    /// Seconds into the counter animation; negative when none runs.
    float _counterTime = -1;
    bool _holdsFrames = false;
};
