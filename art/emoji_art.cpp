#include "art/catalogue.h"
namespace art {
void addEmojiSprites(SpriteCatalogue&) {}
}
