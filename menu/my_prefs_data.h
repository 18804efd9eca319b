#pragma once
// Typed access to the device's own counters, skins and gem balance in the stored settings.

#include "platform/engine/component.h"

#include <string_view>

/// The menu's and match's door to the stored settings. Holds no state of its own.
class MyPrefsData : public engine::Component {
public:
    /// The current device's instance, or null before one was created.
    static MyPrefsData* instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int CountForInterstitial() const;
    void setCountForInterstitial(int value);
    /// Stake-table index of the stake last picked.
    int SelectedLounge() const;
    void setSelectedLounge(int value);
    /// Gem balance; 20 on a fresh device.
    int Diamonds() const;
    void setDiamonds(int value);
    /// Selected pawn skin ("PuckIndex").
    int GetPuckIndexKey() const;
    void setGetPuckIndexKey(int value);
    /// Selected dice skin ("DiceIndex").
    int GetDiceIndexKey() const;
    void setGetDiceIndexKey(int value);
    int CountForOnPause() const;
    void setCountForOnPause(int value);
    int MyFortuneWheel() const;
    void setMyFortuneWheel(int value);

    /// 1 when dice skin `index` is unlocked. Skin 0 is always owned: its key is created with 1
    /// on the first ask about any skin.
    int GetBoughtDice(int index);
    void SetBoughtDice(int index, int value);
    /// The same for pawn skins.
    int GetBoughtPuck(int index);
    void SetBoughtPuck(int index, int value);

    /// Records an analytics event with no parameters.
    void FireBaseEventCall(std::string_view name);
};
