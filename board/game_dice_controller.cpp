/*
 * Carries a dice roll from its trigger to the rules controller. RollDice, RollDiceBot and replayed
 * rolls all meet in RollDiceStart, which stores the value, hides the old face and starts the
 * animation. When the animation ends, DiceController2 calls SetDiceValue, which shows the new face
 * and passes the value to HighlightPawnsToMove. The value waits in steps meanwhile. EnableShot
 * opens the button for a person or starts the computer's turn, and DisableShot closes it.
 */
#include "board/game_dice_controller.h"

#include "board/i_turn_manager.h"
#include "board/ludo_game_controller.h"
#include "board/room_events.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "core/static_strings.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"

#include <array>
#include <string>

namespace {

// No current player counts as not a computer.
bool currentSeatIsBot() {
    const auto& current = GameManager::Instance().currentPlayer;
    return current != nullptr && current->isBot;
}

// The dice skin of the seat on turn, as its profile names it; -1 when it names none.
int currentSeatDiceSkin() {
    const auto& current = GameManager::Instance().currentPlayer;
    if (current == nullptr) {
        return -1;
    }
    return current->data.GetDiceIndexKey();
}

// The roll animation's state of a dice skin (0-5), named once: every roll plays one.
const std::string& rollStateName(int skin) {
    // Built on the first call and kept, so the returned reference stays valid. Entry 3 is
    // "RollDiceAnimation(3)".
    static const auto names = [] {
        std::array<std::string, 6> all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = "RollDiceAnimation(" + std::to_string(i) + ")";
        }
        return all;
    }();
    // No range check here: the caller must pass 0 to 5, as AnimationPlayer does.
    return names[static_cast<std::size_t>(skin)];
}

} // namespace

void GameDiceController::Start() {
    button_ = gameObject()->getComponent<engine::Button>();
    audio_ = gameObject()->getComponent<engine::AudioSource>();
    if (button_ != nullptr) {
        // The button stays closed until EnableShot opens it for a turn.
        button_->interactable = false;
    }
    if (LudoController != nullptr) {
        controller_ = LudoController->getComponent<LudoGameController>();
    }
}

// The local player's roll, and the one kind of roll that is sent to the other devices.
void GameDiceController::RollDice() {
    if (!isMyDice || controller_ == nullptr) {
        return;
    }
    // Cleared before the result is known; HighlightPawnsToMove sets it again when the roll is a
    // six.
    controller_->nextShotPossible = false;
    if (controller_->gUIController != nullptr) {
        // The clocks rest during the animation, and SetDiceValue restarts them.
        controller_->gUIController->PauseTimers();
    }
    if (button_ != nullptr) {
        // Closed at once, so a second press cannot roll again while this roll is running.
        button_->interactable = false;
    }
    if (arrowObject != nullptr) {
        arrowObject->SetActive(false);
    }
    steps = app().random().range(1, 7);
    RollDiceStart(steps);
    const int turnIndex = controller_->gUIController != nullptr
                              ? controller_->gUIController->getCurrentPlayerIndex()
                              : 0;
    // Value first, then seat: a five rolled by seat 2 is sent as "5;2", the order onEvent reads.
    room_events::send(EnumGame::DiceRoll, std::to_string(steps) + ";" + std::to_string(turnIndex));
}

// The caller supplies the value and nothing is sent. Unlike RollDice it does not ask for isMyDice,
// since a computer seat's dice need not be the local one.
void GameDiceController::RollDiceBot(int value) {
    if (controller_ == nullptr) {
        return;
    }
    controller_->nextShotPossible = false;
    if (controller_->gUIController != nullptr) {
        controller_->gUIController->PauseTimers();
    }
    steps = value;
    RollDiceStart(value);
}

void GameDiceController::RollDiceStart(int value) {
    if (audio_ != nullptr && !rollSound.empty()) {
        audio_->PlayOneShot(rollSound);
    }
    // Stored here as well because onEvent calls this method directly for a replayed roll, and
    // SetDiceValue needs the value after the animation.
    steps = value;
    const auto& current = GameManager::Instance().currentPlayer;
    match_transcript::add([&] {
        return std::string(
            "roll seat " +
            std::to_string(controller_ != nullptr && controller_->gUIController != nullptr
                               ? controller_->gUIController->getCurrentPlayerIndex()
                               : -1) +
            (current != nullptr && current->isBot ? " (computer)" : "") + ": " +
            std::to_string(value));
    });
    if (diceValueObject != nullptr) {
        diceValueObject->SetActive(false);
    }
    if (diceAnim != nullptr) {
        diceAnim->SetActive(true);
    }
    AnimationPlayer();
}

void GameDiceController::AnimationPlayer() {
    if (diceAnim == nullptr) {
        return;
    }
    auto* animator = diceAnim->getComponent<engine::Animator>();
    if (animator == nullptr) {
        return;
    }
    // Computer seats roll with skin 0 whatever their profile says. DiceSpriteValueSetter makes the
    // same choice, so the face matches the animation.
    const int skin = currentSeatIsBot() ? 0 : currentSeatDiceSkin();
    if (skin >= 0 && skin <= 5) {
        animator->Play(rollStateName(skin));
    }
}

void GameDiceController::DiceSpriteValueSetter() {
    if (controller_ == nullptr || diceValueObject == nullptr || steps < 1 || steps > 6) {
        return;
    }
    const int skin = currentSeatIsBot() ? 0 : currentSeatDiceSkin();
    const auto* set = controller_->diceFaceSet(skin);
    if (set == nullptr) {
        return; // a skin with no face set keeps the old face hidden
    }
    if (auto* image = diceValueObject->getComponent<engine::Image>()) {
        // Faces are stored from index 0, so a roll of 6 takes entry 5; the check at the top keeps
        // the index in range.
        image->sprite = (*set)[static_cast<std::size_t>(steps - 1)];
    }
    diceValueObject->SetActive(true);
}

void GameDiceController::SetDiceValue() {
    DiceSpriteValueSetter();
    if (diceAnim != nullptr) {
        diceAnim->SetActive(false);
    }
    if (controller_ == nullptr) {
        return;
    }
    if (controller_->gUIController != nullptr) {
        controller_->gUIController->restartTimer();
    }
    // Offers pawns for the local dice or a computer seat. A roll replayed for another person
    // matches neither case: that device shows the face, and the move arrives later through
    // onEvent.
    if (isMyDice) {
        controller_->HighlightPawnsToMove(player, steps);
    }
    if (currentSeatIsBot()) {
        controller_->HighlightPawnsToMove(player, steps);
    }
}

void GameDiceController::EnableShot() {
    if (currentSeatIsBot()) {
        if (GameManager::Instance().miniGame != nullptr) {
            // Passing false keeps the count of sixes, so an extra roll within the same turn still
            // counts towards the third six.
            GameManager::Instance().miniGame->BotTurn(false);
        }
        DisableDiceShadow();
        return;
    }
    // 0 means vibration is on, and a setting that was never saved also reads as 0.
    if (app().settings().getInt(StaticStrings::VibrationsKey, 0) == 0) {
        app().device().vibrate();
    }
    if (controller_ != nullptr && controller_->gUIController != nullptr) {
        controller_->gUIController->playMyTurnSound();
    }
    DisableDiceShadow();
    if (button_ != nullptr) {
        button_->interactable = true;
    }
    if (arrowObject != nullptr) {
        arrowObject->SetActive(true);
    }
}

void GameDiceController::DisableShot() {
    EnableDiceShadow();
    if (button_ != nullptr) {
        button_->interactable = false;
    }
    if (arrowObject != nullptr) {
        arrowObject->SetActive(false);
    }
}

void GameDiceController::EnableDiceShadow() {
    if (notInteractable != nullptr) {
        notInteractable->SetActive(true);
    }
}

void GameDiceController::DisableDiceShadow() {
    if (notInteractable != nullptr) {
        notInteractable->SetActive(false);
    }
}

// Without this call the roll would stop after the animation, because SetDiceValue is what restarts
// the clock and offers the pawns.
void DiceController2::FinishAnim() {
    if (mainDice != nullptr) {
        if (auto* dice = mainDice->getComponent<GameDiceController>()) {
            dice->SetDiceValue();
        }
    }
}
