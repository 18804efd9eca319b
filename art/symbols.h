#pragma once
// Small symbols shared by the icons and the emoji, each drawn in a 100 x 100 design box.

#include <cairo.h>

namespace art::symbol {

void crown(cairo_t* cr);
void coin(cairo_t* cr);
void gem(cairo_t* cr);
void star(cairo_t* cr);
void heart(cairo_t* cr);
void trophy(cairo_t* cr);
void fire(cairo_t* cr);
void lightning(cairo_t* cr);
void thumbsUp(cairo_t* cr);
void gift(cairo_t* cr);
void dice(cairo_t* cr);
void medal(cairo_t* cr);
void target(cairo_t* cr);
void clover(cairo_t* cr);
void rocket(cairo_t* cr);

} // namespace art::symbol
