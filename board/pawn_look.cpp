/*
 * Holds a pawn's colour and skin and, after either changes, rebuilds the sprite keys of whichever
 * of its two images are attached.
 */
#include "board/pawn_look.h"

#include "art/sprite_keys.h"
#include "platform/engine/ui/image.h"

void PawnLook::setColour(std::string colourName) {
    colour_ = std::move(colourName);
    refresh();
}

void PawnLook::setSkin(int skin) {
    // An index outside the skin list falls back to skin 0.
    skin_ = skin >= 0 && skin < art::kPawnSkinCount ? skin : 0;
    refresh();
}

void PawnLook::refresh() {
    if (single != nullptr) {
        single->sprite = {art::pawnKey(colour_, skin_, false)};
    }
    if (pair != nullptr) {
        pair->sprite = {art::pawnKey(colour_, skin_, true)};
    }
}
