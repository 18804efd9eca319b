/*
 * Mirrors the daily calendar's state onto the window's tiles and turns the calendar's callbacks
 * into window updates. OnEnable installs the callbacks and Start numbers the tiles, which UpdateUI
 * needs in order to match them with the calendar's days. From a successful initialization on, a
 * one-second tick shows the time left and repaints when it runs out. A claimed prize opens the
 * reward panel, where a video can pay it once more. Two fields steer this: readyToClaim silences
 * the tick, and doublableDay_ holds the day still open for doubling.
 */
#include "rewards/daily_rewards_interface.h"

#include "core/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/coin_credit.h"
#include "rewards/daily_reward_rules.h"
#include "rewards/daily_rewards.h"
#include "rewards/rewarded_video.h"

std::string dayText(int day) {
    return "Day " + std::to_string(day);
}

// An amount below 1 prints the unit alone, even when showRewardName is false, so a prize without a
// count still has a label. With 50 and "Coins" the result is "50 Coins", or "50" without the name.
std::string tileRewardText(int amount, const std::string& unit, bool showRewardName) {
    if (amount < 1) {
        return unit;
    }
    return showRewardName ? std::to_string(amount) + " " + unit : std::to_string(amount);
}

std::string claimedText(int amount, const std::string& unit) {
    return "YOU'VE GOT " + std::to_string(amount) + " " + unit +
           ", WATCH AD CLIP TO GET DOUBLE REWARD...!";
}

std::string doubledText(int amount, const std::string& unit) {
    // The amount passed in is the single prize; the total is worked out here, so 50 reads as 100.
    return "DOUBLED! YOU'VE GOT " + std::to_string(2 * amount) + " " + unit + "!";
}

const char* stateText(DailyRewardState state) {
    switch (state) {
    case DailyRewardState::UNCLAIMED_AVAILABLE:
        return "AVAILABLE";
    case DailyRewardState::UNCLAIMED_UNAVAILABLE:
        return "UNAVAILABLE";
    case DailyRewardState::CLAIMED:
        return "CLAIMED";
    }
    return "";
}

void DailyRewardsInterface::OnEnable() {
    // Both lambdas hold a bare pointer to this component, so they must not outlive it; OnDisable
    // empties the two slots again.
    dailyRewards->onClaimPrize = [this](int day) { onClaimPrize(day); };
    dailyRewards->onInitialize = [this](bool error, const std::string& message) {
        if (error) {
            engine::logWarning("Daily rewards: " + message);
        }
        onInitialize(error);
    };
}

void DailyRewardsInterface::OnDisable() {
    dailyRewards->onClaimPrize = nullptr;
    dailyRewards->onInitialize = nullptr;
    // OnEnable does not start the tick again; that takes another successful onInitialize.
    CancelInvoke("CheckTimeDifference");
}

void DailyRewardsInterface::Start() {
    // The shorter of the two lists ends the loop, so a tile without a prize, or a prize without a
    // tile, is passed over.
    for (std::size_t i = 0; i < tiles.size() && i < dailyRewards->rewards.size(); ++i) {
        DailyRewardUI& tile = tiles[i];
        const Reward& prize = dailyRewards->rewards[i];
        // Days count from 1 while the list counts from 0, so the first prize is day 1 and an
        // availableReward of 0 matches no numbered tile.
        tile.day = static_cast<int>(i) + 1;
        tile.textDay->text = dayText(tile.day);
        tile.textReward->text = tileRewardText(prize.reward, prize.unit, tile.showRewardName);
        if (tile.imageReward != nullptr) {
            tile.imageReward->sprite = {prize.sprite};
        }
    }
    UpdateUI();
}

void DailyRewardsInterface::onInitialize(bool error) {
    if (error) {
        return;
    }
    // UpdateUI runs CheckRewards, so it comes before the line that reads availableReward to decide
    // whether the window shows.
    UpdateUI();
    canvas->SetActive(dailyRewards->keepOpen || dailyRewards->availableReward > 0);
    // Called once directly so that the countdown is filled at once instead of after the tick's
    // first second.
    CheckTimeDifference();
    InvokeRepeating("CheckTimeDifference", 1, 1, [this] { CheckTimeDifference(); });
}

void DailyRewardsInterface::UpdateUI() {
    dailyRewards->CheckRewards();
    bool claimable = false;
    for (DailyRewardUI& tile : tiles) {
        // The available day is tested before the claimed range. With availableReward 3 and
        // lastReward 2, days 1 and 2 are claimed, day 3 is available and later days are
        // unavailable. If lastReward were still 7 with day 1 available, day 1 would not be shown
        // as claimed.
        if (tile.day == dailyRewards->availableReward) {
            tile.state = DailyRewardState::UNCLAIMED_AVAILABLE;
            claimable = true;
            if (buttonClaim != nullptr && tile.DownButton != nullptr) {
                engine::GameObject* button = buttonClaim->gameObject();
                // One claim button serves all tiles and moves under the claimable one; position
                // and scale are reset so that nothing from its previous place carries over.
                button->setParent(tile.DownButton);
                button->rect.position = {};
                button->rect.scale = {1, 1};
            }
        } else if (tile.day <= dailyRewards->lastReward) {
            tile.state = DailyRewardState::CLAIMED;
        } else {
            tile.state = DailyRewardState::UNCLAIMED_UNAVAILABLE;
        }
        refresh(tile);
    }
    if (buttonClaim != nullptr) {
        buttonClaim->gameObject()->SetActive(claimable);
    }
    if (claimable && textTimeDue != nullptr) {
        textTimeDue->text = "You can claim your reward!";
    }
    // While this is true CheckTimeDifference returns early, which keeps the countdown from
    // overwriting the claim message.
    readyToClaim = claimable;
}

void DailyRewardsInterface::refresh(DailyRewardUI& tile) {
    const bool claimed = tile.state == DailyRewardState::CLAIMED;
    const std::string& background = claimed ? ClaimedSprite
                                    : tile.state == DailyRewardState::UNCLAIMED_AVAILABLE
                                        ? AvailableSprite
                                        : DefaultSprite;
    if (tile.imageRewardBackground != nullptr) {
        tile.imageRewardBackground->sprite = {background};
    }
    if (tile.ClaimedPatti != nullptr) {
        tile.ClaimedPatti->SetActive(claimed);
    }
    if (tile.DownButtonText != nullptr) {
        tile.DownButtonText->text = stateText(tile.state);
    }
}

void DailyRewardsInterface::Claim() {
    dailyRewards->ClaimPrize();
    readyToClaim = false;
    // Repaints from the calendar after the claim and sets readyToClaim again from what it finds.
    UpdateUI();
}

void DailyRewardsInterface::onClaimPrize(int day) {
    const Reward& prize = dailyRewards->GetReward(day);
    panelReward->SetActive(true);
    if (imageReward != nullptr) {
        imageReward->sprite = {prize.sprite};
    }
    textReward->text = claimedText(prize.reward, prize.unit);
    // A prize without a positive amount has nothing to double; it is stored as day 0, which
    // DoubleRewardWithVideo takes as no offer.
    doublableDay_ = prize.reward > 0 ? day : 0;
    showDoubleButton(doublableDay_ > 0);
}

void DailyRewardsInterface::showDoubleButton(bool shown) {
    if (doubleButton != nullptr) {
        doubleButton->SetActive(shown);
    }
    if (okButton == nullptr) {
        return;
    }
    // The x position is read only on the first call, before this method has moved the button.
    // Reading it later could pick up the centred 0 and lose the place beside the double button.
    if (!okPlaceKept_) {
        okBesideDoubleX_ = okButton->rect.position.x;
        okPlaceKept_ = true;
    }
    okButton->rect.position.x = shown ? okBesideDoubleX_ : 0;
}

void DailyRewardsInterface::DoubleRewardWithVideo() {
    if (doublableDay_ <= 0) {
        return;
    }
    rewards::RewardedVideo& video = rewards::RewardedVideo::of(app());
    if (!video.IsRewardedReady()) {
        if (VideoNotAvaiblePanel != nullptr) {
            VideoNotAvaiblePanel->SetActive(true);
        }
        video.RequestAdverts();
        return;
    }
    // The day is fixed when the video starts; the panel may be closed by the time it ends.
    const int day = doublableDay_;
    // The window may be gone when the video ends, so the callbacks test this reference before
    // touching it. The payment uses the separately captured app and prize and does not depend on
    // the window.
    engine::Ref<DailyRewardsInterface> self = this;
    engine::App* device = &app();
    const Reward prize = dailyRewards->GetReward(day);
    video.ShowRewardedPriority(rewards::once([self, device, prize] {
                                   if (prize.isCoins) {
                                       GameManager::Instance().myPlayerData.addCoinsRequest(
                                           prize.reward);
                                   } else if (prize.isGems) {
                                       rewards::addGems(*device, prize.reward);
                                   }
                                   if (self != nullptr) {
                                       self->doubled(prize);
                                   }
                               }),
                               [self, day] {
                                   // Closed early: the offer stays while the panel does.
                                   if (self != nullptr && self->panelReward != nullptr &&
                                       self->panelReward->activeSelf()) {
                                       // The field was cleared when the video was shown, so
                                       // without this a second try would return at once.
                                       self->doublableDay_ = day;
                                   }
                               });
    doublableDay_ = 0; // one video at a time
}

void DailyRewardsInterface::doubled(const Reward& prize) {
    showDoubleButton(false);
    textReward->text = doubledText(prize.reward, prize.unit);
}

void DailyRewardsInterface::CloseRewardPanel() {
    // Withdraws the offer; a video closed early after this finds the panel inactive and does not
    // bring it back.
    doublableDay_ = 0;
    panelReward->SetActive(false);
    canvas->SetActive(dailyRewards->keepOpen);
}

void DailyRewardsInterface::CheckTimeDifference() {
    if (readyToClaim || !dailyRewards->lastRewardTime) {
        return;
    }
    dailyRewards->refreshNow();
    const std::int64_t left = dailyRewards->GetTimeDifference();
    if (left > 0) {
        if (textTimeDue != nullptr) {
            textTimeDue->text = rewards::comeBackText(left);
        }
        return;
    }
    // UpdateUI replaces this value with the calendar's answer. If no day is claimable yet, the
    // flag falls back to false and the next tick tries again.
    readyToClaim = true;
    UpdateUI();
}
