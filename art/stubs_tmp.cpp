/*
 * Defines four sprite functions that add nothing and two sound functions that return empty
 * results.
 */
#include "art/catalogue.h"
namespace art {
void addAvatarSprites(SpriteCatalogue&) {}
void addEmojiSprites(SpriteCatalogue&) {}
void addIconSprites(SpriteCatalogue&) {}
void addUiSprites(SpriteCatalogue&) {}
}
#include "art/art.h"
namespace art {
Sound synthesizeSound(std::string_view) { return {}; }
std::vector<std::string> soundKeys() { return {}; }
}
