/*
 * Runs the wheel frame by frame. TurnWheel draws the sector before anything moves, Update turns
 * the wheel toward the matching angle, and updateSpin pays once the time is up. Awake settles the
 * last free-spin time, from which the next due time is computed, and Start can override the wait
 * with a first free spin. A spin begins either free or through a watched video. The coin fields
 * here only feed the displayed counter, while coin wins are credited to the profile separately.
 */
#include "rewards/fortune_wheel_manager.h"

#include "core/game_manager.h"
#include "menu/menu_rules.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/coin_credit.h"
#include "rewards/fortune_wheel_rules.h"
#include "rewards/reward_clock.h"
#include "rewards/rewarded_video.h"
#include "rewards/selected_reward_on_reward_screen.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* kReady = "Ready!";

void show(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

void setText(engine::Text* text, const std::string& value) {
    if (text != nullptr) {
        text->text = value;
    }
}

/// Interactable with an opaque tint, or greyed out at half alpha.
void setButtonEnabled(engine::Button* button, bool enabled) {
    if (button == nullptr) {
        return;
    }
    button->interactable = enabled;
    if (auto* image = button->gameObject()->getComponent<engine::Image>()) {
        image->color = {1, 1, 1, enabled ? 1.0f : 0.5f};
    }
}

// Missing, empty, non-numeric and out-of-range text all give no value, since std::stoll reports
// the last two by throwing. Trailing characters after a number are ignored, so "12x" reads as 12.
std::optional<std::int64_t> parseTicks(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    try {
        return std::stoll(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

void FortuneWheelManager::Awake() {
    engine::Settings& settings = app().settings();
    const std::int64_t now = rewards::RewardClock::of(app()).nowTicks();
    // The profile carries the cooldown between devices; a profile without it starts it now.
    MyPlayerData& profile = GameManager::Instance().myPlayerData;
    std::optional<std::int64_t> last =
        parseTicks(profile.value(MyPlayerData::FortuneWheelLastFreeKey));
    // Unreadable text counts as missing too. The new start time is saved to the profile so that
    // the next launch counts from the same moment and does not begin the wait again.
    if (!last) {
        last = now;
        profile.UpdateUserData(
            {{std::string(MyPlayerData::FortuneWheelLastFreeKey), std::to_string(now)}});
    }
    // computeNextFreeTime reads this device copy and not the profile, so it has to be written
    // before that call.
    prefs::write(settings, prefs::kLastFreeTurnTimeTicks, std::to_string(*last));

    showCounter(_currentCoinsAmount);
    for (FortuneWheelSector& sector : Sectors) {
        setText(sector.ValueTextObject, sector.RewardValue);
    }
    // Without free turns no due time is computed, and updateCountdown returns before it would use
    // one.
    if (!IsFreeTurnEnabled) {
        show(NextTurnTimerWrapper, false);
        return;
    }
    computeNextFreeTime();
}

void FortuneWheelManager::Start() {
    engine::Settings& settings = app().settings();
    if (prefs::read(settings, prefs::kMyFortuneWheel) == 0) {
        // A new device gets its first spin at once, whatever the profile says.
        _isFreeTurnAvailable = true;
        show(FreeTurnIndicator, true);
        show(TimeToFreeTurnIndicator, false);
        setText(NextFreeTurnTimerText, kReady);
        prefs::write(settings, prefs::kMyFortuneWheel, 1);
    }
}

// Besides opening the window, this is the action of the delayed HideDelta calls, so anything added
// here also runs a second after a spin ends.
void FortuneWheelManager::OnEnable() {
    show(DeltaCoinsText != nullptr ? DeltaCoinsText->gameObject() : nullptr, false);
    // A running counter animation is left alone, since setting both values would make it jump. The
    // delayed call comes after 1 second, when the half-second animation started by a win is over,
    // and then brings the counter back to the real balance.
    if (counterShowsBalance && _counterTime < 0) {
        _currentCoinsAmount = _previousCoinsAmount =
            GameManager::Instance().myPlayerData.GetCoins();
        showCounter(_currentCoinsAmount);
    }
}

void FortuneWheelManager::showCounter(int coins) {
    // As a balance it is written as balances are, in groups of three digits.
    setText(CurrentCoinsText,
            counterShowsBalance ? menu::groupedCoins(coins) : std::to_string(coins));
}

void FortuneWheelManager::computeNextFreeTime() {
    const std::int64_t now = rewards::RewardClock::of(app()).nowTicks();
    // An unreadable stored time counts as now, which gives a full wait. With the default 0, 0 and
    // 10 the spin is due ten seconds after the last one.
    const std::int64_t last =
        parseTicks(prefs::read(app().settings(), prefs::kLastFreeTurnTimeTicks)).value_or(now);
    _nextFreeTurnTime =
        last + rewards::cooldownTicks(TimerMaxHours, TimerMaxMinutes, TimerMaxSeconds);
    // Cleared even when the due time has already passed; updateCountdown then sets it again on its
    // next run.
    _isFreeTurnAvailable = false;
}

void FortuneWheelManager::Update() {
    updateButtons();
    updateCountdown();
    // Runs before the counter block so that a win's animation starts in the same frame, and before
    // the frame hold is decided from both states.
    updateSpin();
    if (_counterTime >= 0) {
        _counterTime += app().deltaTime();
        showCounter(rewards::counterValue(_previousCoinsAmount, _currentCoinsAmount, _counterTime));
        if (_counterTime >= rewards::kCounterSeconds) {
            // The old value catches up so that the next animation starts from what is on screen;
            // -1 marks that none is running.
            _previousCoinsAmount = _currentCoinsAmount;
            _counterTime = -1;
        }
    }
    holdFramesWhileMoving(_isStarted || _counterTime >= 0);
}

void FortuneWheelManager::OnDisable() {
    // Gives back a hold taken by Update, so a window closed in mid-spin does not keep the app
    // drawing.
    holdFramesWhileMoving(false);
}

void FortuneWheelManager::holdFramesWhileMoving(bool moving) {
    // holdFrames receives +1 or -1, so it is called only when the state changes; calling it every
    // frame would pile up holds that a single release could not undo.
    if (moving != _holdsFrames) {
        app().holdFrames(moving ? 1 : -1);
        _holdsFrames = moving;
    }
}

// A free turn wins over a paid one and hides its button. When neither is possible, the free button
// stays visible but greyed out.
void FortuneWheelManager::updateButtons() {
    if (_isFreeTurnAvailable) {
        show(FreeTurnButton != nullptr ? FreeTurnButton->gameObject() : nullptr, true);
        setButtonEnabled(FreeTurnButton, !_isStarted);
        show(PaidTurnButton != nullptr ? PaidTurnButton->gameObject() : nullptr, false);
    } else if (IsPaidTurnEnabled) {
        show(PaidTurnButton != nullptr ? PaidTurnButton->gameObject() : nullptr, true);
        show(FreeTurnButton != nullptr ? FreeTurnButton->gameObject() : nullptr, false);
        // TurnCost works as a minimum balance here, as in TurnWheelButtonClick; the spin does not
        // take it from the profile.
        setButtonEnabled(PaidTurnButton,
                         !_isStarted &&
                             GameManager::Instance().myPlayerData.GetCoins() >= TurnCost);
    } else {
        show(FreeTurnButton != nullptr ? FreeTurnButton->gameObject() : nullptr, true);
        setButtonEnabled(FreeTurnButton, false);
    }
}

void FortuneWheelManager::updateCountdown() {
    if (!IsFreeTurnEnabled || _isFreeTurnAvailable) {
        return;
    }
    const rewards::Countdown left =
        rewards::countdown(_nextFreeTurnTime, rewards::RewardClock::of(app()).nowTicks());
    // A due time in the past gives parts of zero or below, which also count as ready.
    if (left.ready()) {
        show(FreeTurnIndicator, true);
        show(TimeToFreeTurnIndicator, false);
        setText(NextFreeTurnTimerText, kReady);
        _isFreeTurnAvailable = true;
        return;
    }
    show(FreeTurnIndicator, false);
    show(TimeToFreeTurnIndicator, true);
    const std::string text = rewards::clockText(left.hours, left.minutes, left.seconds);
    setText(NextFreeTurnTimerText, text);
    setText(timeToFreeText, text);
}

void FortuneWheelManager::updateSpin() {
    if (!_isStarted) {
        return;
    }
    _currentLerpRotationTime += app().deltaTime();
    if (_currentLerpRotationTime > rewards::kSpinSeconds) {
        _isStarted = false;
        // Dropping the full turns keeps the same position but lets the next spin travel its whole
        // way. Sector 0 of 8 ends on 1845 and restarts from 45; left at 1845, a next target of
        // 1890 would move the wheel only 45 degrees.
        _startAngle = std::fmod(_finalAngle, 360.0f);
        if (Circle != nullptr) {
            Circle->rect.rotation = _startAngle;
        }
        payDrawnSector();
        Invoke("HideDelta", 1, [this] { OnEnable(); });
        return;
    }
    if (Circle != nullptr) {
        Circle->rect.rotation =
            rewards::spinAngle(_startAngle, _finalAngle, _currentLerpRotationTime);
    }
}

// A free turn is used first and needs no video. Otherwise the balance and the running spin are
// checked again here, so a call that does not come from an enabled button has no effect.
void FortuneWheelManager::TurnWheelButtonClick() {
    if (_isFreeTurnAvailable) {
        TurnWheel(true);
        return;
    }
    if (!IsPaidTurnEnabled || _isStarted ||
        GameManager::Instance().myPlayerData.GetCoins() < TurnCost) {
        return;
    }
    rewards::RewardedVideo& video = rewards::RewardedVideo::of(app());
    if (!video.IsRewardedReady()) {
        show(VideoNotAvaiblePanel, true);
        return;
    }
    // Nothing is held while the video plays, so a video without reward leaves nothing to undo.
    video.ShowRewardedPriority(rewards::once([this] { RewardOnVideo(); }), {});
}

void FortuneWheelManager::TurnWheelForFree() {
    TurnWheel(true);
}

void FortuneWheelManager::TurnWheelForCoins() {
    TurnWheel(false);
}

void FortuneWheelManager::RewardOnVideo() {
    TurnWheel(false);
}

void FortuneWheelManager::TurnWheel(bool isFree) {
    // One spin at a time: a second tap while turning would draw and pay again.
    if (_isStarted || Sectors.empty() || (isFree && !_isFreeTurnAvailable)) {
        return;
    }
    std::vector<int> weights;
    weights.reserve(Sectors.size());
    for (const FortuneWheelSector& sector : Sectors) {
        weights.push_back(sector.Probability);
    }
    // The weights keep the order of Sectors, so the drawn index can be used on it directly. The
    // result is fixed here; the animation only shows it.
    const int drawn = rewards::drawSector(weights, app().random());
    // Returns before any state has changed, so a failed draw does not use up the free turn.
    if (drawn < 0) {
        engine::logWarning("Fortune wheel: every sector has weight 0");
        return;
    }
    _finalSector = drawn;
    _finalAngle = rewards::finalAngle(drawn, static_cast<int>(Sectors.size()));
    _isStarted = true;
    _currentLerpRotationTime = 0;
    _previousCoinsAmount = _currentCoinsAmount;
    if (isFree) {
        const std::string now = std::to_string(rewards::RewardClock::of(app()).nowTicks());
        // Stored when the spin starts and not when it ends, so leaving during the animation still
        // uses the turn. The device value must be written before computeNextFreeTime reads it.
        prefs::write(app().settings(), prefs::kLastFreeTurnTimeTicks, now);
        GameManager::Instance().myPlayerData.UpdateUserData(
            {{std::string(MyPlayerData::FortuneWheelLastFreeKey), now}});
        computeNextFreeTime();
    } else if (!counterShowsBalance) {
        // The wheel's own counter shows a cost; the balance itself is not charged.
        _currentCoinsAmount -= TurnCost;
        showDelta("-" + std::to_string(TurnCost));
        Invoke("HideDelta", 1, [this] { OnEnable(); });
        animateCounter();
    }
}

void FortuneWheelManager::payDrawnSector() {
    // The index is valid because only a started spin leads here, and a spin starts only with a
    // drawn sector. Sectors must therefore not shrink while the wheel turns.
    const FortuneWheelSector& sector = Sectors[static_cast<std::size_t>(_finalSector)];
    if (sector.paysGems) {
        RewardGems(sector.amount);
    } else {
        RewardCoins(sector.amount);
    }
}

// The counter and the credit are separate steps: the first lines change only what is shown, and
// addCoinsRequest passes the win to the profile.
void FortuneWheelManager::RewardCoins(int awardCoins) {
    _currentCoinsAmount += awardCoins;
    showDelta("+" + std::to_string(awardCoins));
    animateCounter();
    GameManager::Instance().myPlayerData.addCoinsRequest(awardCoins);
    if (rewardScreen != nullptr) {
        rewardScreen->announce(awardCoins, 0);
    }
}

void FortuneWheelManager::RewardGems(int awardGems) {
    rewards::addGems(app(), awardGems);
    if (rewardScreen != nullptr) {
        rewardScreen->announce(0, awardGems);
    }
}

void FortuneWheelManager::ResetTimer() {
    // The due time already held in memory is untouched, and Awake writes the key again from the
    // profile.
    app().settings().deleteKey(std::string(prefs::kLastFreeTurnTimeTicks.key));
}

void FortuneWheelManager::showDelta(const std::string& text) {
    if (DeltaCoinsText != nullptr) {
        DeltaCoinsText->text = text;
        DeltaCoinsText->gameObject()->SetActive(true);
    }
}

void FortuneWheelManager::animateCounter() {
    // Zero or more means running, so this alone makes Update advance the counter from its next
    // pass through that block.
    _counterTime = 0;
}
