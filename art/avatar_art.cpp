#include "art/catalogue.h"
namespace art {
void addAvatarSprites(SpriteCatalogue&) {}
}
