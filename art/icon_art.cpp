#include "art/catalogue.h"
namespace art {
void addIconSprites(SpriteCatalogue&) {}
}
