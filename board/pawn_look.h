#pragma once
// The pictures of one pawn: its colour and skin, single or pair look.

#include "platform/engine/component.h"

#include <string>

namespace engine {
class Image;
}

/// Keeps a pawn's single and pair pictures in its seat colour and pawn skin.
class PawnLook : public engine::Component {
public:
    engine::Image* single = nullptr;
    engine::Image* pair = nullptr;

    void setColour(std::string colourName);
    void setSkin(int skin);
    const std::string& colour() const { return colour_; }
    int skin() const { return skin_; }

private:
    void refresh();
    std::string colour_ = "red";
    int skin_ = 0;
};
