#pragma once
// The registry of drawable pictures: every family adds its keys with a drawing function.

#include "art/draw.h"

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace art {

/// Draws one picture onto a cleared w x h pixel surface.
using SpriteDrawFn = std::function<void(cairo_t* cr, double w, double h)>;

/// Keys and drawing functions of every picture, sorted by key.
class SpriteCatalogue {
public:
    void add(std::string key, SpriteDrawFn draw) { entries_[std::move(key)] = std::move(draw); }
    const SpriteDrawFn* find(std::string_view key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, SpriteDrawFn, std::less<>>& entries() const { return entries_; }

private:
    std::map<std::string, SpriteDrawFn, std::less<>> entries_;
};

// One function per picture family, each in its own file.
void addBoardSprites(SpriteCatalogue& catalogue);
void addPawnSprites(SpriteCatalogue& catalogue);
void addDiceSprites(SpriteCatalogue& catalogue);
void addAvatarSprites(SpriteCatalogue& catalogue);
void addEmojiSprites(SpriteCatalogue& catalogue);
void addIconSprites(SpriteCatalogue& catalogue);
void addUiSprites(SpriteCatalogue& catalogue);
void addRewardSprites(SpriteCatalogue& catalogue);
void addShopSprites(SpriteCatalogue& catalogue);

/// The player colours, by colour index (red, blue, yellow, green).
Rgb playerColour(int colourIndex);

} // namespace art
