#include "art/catalogue.h"
namespace art {
void addUiSprites(SpriteCatalogue&) {}
}
