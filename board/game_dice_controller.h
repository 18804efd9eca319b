#pragma once
// One seat's dice: the local player's roll, computer and replayed rolls, the rolling animation
// in the seat's dice skin, the face, and handing the value to the rules controller.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <string>

class LudoGameController;

namespace engine {
class Button;
class AudioSource;
} // namespace engine

/// The dice component.
class GameDiceController : public engine::Component {
public:
    bool isMyDice = false;
    int player = 1;
    int steps = 0;
    engine::GameObject* arrowObject = nullptr;
    engine::GameObject* notInteractable = nullptr;
    engine::GameObject* diceValueObject = nullptr;
    engine::GameObject* diceAnim = nullptr;
    /// The idle picture (skin set by the turn manager).
    engine::Image* InitDiceImage = nullptr;
    engine::GameObject* LudoController = nullptr;
    std::string rollSound;

    void Start() override;

    void RollDice();
    void RollDiceBot(int value);
    void RollDiceStart(int value);
    void AnimationPlayer();
    void DiceSpriteValueSetter();
    void SetDiceValue();
    void EnableShot();
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();

    LudoGameController* controller() const { return controller_; }
    engine::Button* button() const { return button_; }

private:
    LudoGameController* controller_ = nullptr;
    engine::Button* button_ = nullptr;
    engine::AudioSource* audio_ = nullptr;
};

/// Sits on the rolling animation; its end event hands the roll back to the dice.
class DiceController2 : public engine::Component {
public:
    engine::GameObject* mainDice = nullptr;
    void FinishAnim();
};
