/*
 * Checks the sprite catalogue from two sides: the listed keys must equal the set the key builders
 * can make, and each listed key must render to a usable picture. builtKeys walks the builders'
 * argument ranges, coverage measures how much of a bitmap is visible, and difference measures how
 * far two bitmaps are apart. Unknown keys and degenerate sizes are covered too, and related
 * pictures are compared pair by pair within their family.
 */
#include "art/art.h"
#include "art/sprite_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Every key the builders can make, for the documented argument ranges.
std::set<std::string> builtKeys() {
    // A set lets the loops below insert the same key twice without harm. A new builder or a wider
    // range needs a loop here, or the comparison with the catalogue fails.
    std::set<std::string> keys;
    for (int t = 0; t < art::kTableCount; ++t) {
        keys.insert(art::boardKey(t));
        keys.insert(art::boardDecorKey(t));
    }
    for (std::string_view colour : art::kPawnColours) {
        for (int skin = 0; skin < art::kPawnSkinCount; ++skin) {
            keys.insert(art::pawnKey(colour, skin, false));
            keys.insert(art::pawnKey(colour, skin, true));
        }
    }
    for (int skin = 0; skin < art::kPawnSkinCount; ++skin) {
        keys.insert(art::pawnOutlineKey(skin));
    }
    keys.insert(art::pawnHighlightKey());
    for (int skin = 0; skin < art::kDiceSkinCount; ++skin) {
        keys.insert(art::diceIdleKey(skin));
        for (int face = 1; face <= 6; ++face) {
            // The face key depends on the face set and not on the skin, so skins that share a set
            // produce the same six keys again.
            keys.insert(art::diceFaceKey(art::diceFaceSetOfSkin(skin), face));
        }
        for (int frame = 0; frame < art::kDiceRollFrames; ++frame) {
            keys.insert(art::diceRollFrameKey(skin, frame));
        }
    }
    for (int i = 0; i < art::kAvatarCount; ++i) {
        keys.insert(art::avatarKey(i));
    }
    for (int pack = 0; pack < art::kEmojiPackCount; ++pack) {
        for (int i = 0; i < art::kEmojiPerPack; ++i) {
            keys.insert(art::emojiKey(pack, i));
        }
    }
    for (std::string_view name : art::kIconNames) {
        keys.insert(art::iconKey(name));
    }
    for (std::string_view name : art::kUiNames) {
        keys.insert(art::uiKey(name));
    }
    for (std::string_view name : art::kRewardNames) {
        keys.insert(art::rewardKey(name));
    }
    for (std::string_view name : art::kShopNames) {
        keys.insert(art::shopKey(name));
    }
    for (int pack = 0; pack < art::kPhrasePackCount; ++pack) {
        keys.insert(art::phrasePackKey(pack));
    }
    return keys;
}

/// Un-premultiplied colour of one pixel.
struct Pixel {
    int r, g, b, a;
};

// Splits a pixel with alpha in the top byte, then red, green and blue. The coordinates must lie
// inside the bitmap.
Pixel pixelAt(const art::Bitmap& bitmap, int x, int y) {
    const uint32_t p = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
    const int a = static_cast<int>(p >> 24);
    auto channel = [&](int shift) {
        const int v = static_cast<int>((p >> shift) & 0xff);
        // Dividing by alpha restores the full colour: 64 at alpha 128 becomes 127. A transparent
        // pixel has no colour to restore and would divide by zero, and the limit of 255 catches a
        // channel larger than its alpha.
        return a == 0 ? 0 : std::min(255, v * 255 / a);
    };
    return {channel(16), channel(8), channel(0), a};
}

double coverage(const art::Bitmap& bitmap) {
    // An alpha of 16 or less counts as empty, so a faint haze does not pass for content.
    const auto visible = std::count_if(bitmap.pixels.begin(), bitmap.pixels.end(),
                                       [](uint32_t p) { return (p >> 24) > 16; });
    return static_cast<double>(visible) / static_cast<double>(bitmap.pixels.size());
}

// Share of pixels that differ clearly (by more than the threshold in some channel): small
// marks such as one pip count, faint noise does not.
double difference(const art::Bitmap& a, const art::Bitmap& b, int threshold) {
    // Both bitmaps must have the same size, because the second is read with the indexes of the
    // first.
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        // The four shifts include alpha, so a change of outline counts as well as a change of
        // colour. Leaving at the first hit counts a pixel once, however many channels differ.
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) -
                         static_cast<int>((b.pixels[i] >> shift) & 0xff)) > threshold) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

TEST(SpriteCatalogue, IsExactlyWhatTheKeyBuildersMake) {
    const std::vector<std::string> listed = art::spriteKeys();
    const std::set<std::string> catalogue(listed.begin(), listed.end());
    // The set drops repeated keys, so a size smaller than that of the list reveals a duplicate
    // that the next comparison could not see.
    EXPECT_EQ(catalogue.size(), listed.size()) << "duplicate keys";
    EXPECT_EQ(catalogue, builtKeys());
    for (const std::string& key : listed) {
        EXPECT_TRUE(art::hasSprite(key)) << key;
    }
}

TEST(SpriteCatalogue, EveryPictureHasContentAtTwoSizes) {
    for (const std::string& key : art::spriteKeys()) {
        // One square and one wide size, so that a picture which ignores its width or height is
        // noticed.
        for (auto [w, h] : {std::pair{40, 40}, std::pair{96, 64}}) {
            const art::Bitmap bitmap = art::renderSprite(key, w, h);
            ASSERT_EQ(bitmap.width, w) << key;
            ASSERT_EQ(bitmap.height, h) << key;
            ASSERT_EQ(bitmap.pixels.size(), static_cast<size_t>(w * h)) << key;
            // At 40 by 40 this asks for more than 48 visible pixels out of 1600.
            EXPECT_GT(coverage(bitmap), 0.03) << key << " at " << w << "x" << h;
        }
    }
}

// Layout code may ask for degenerate sizes while a screen is being built.
TEST(SpriteCatalogue, TinyAndThinSizesStillGiveTheRequestedBitmap) {
    for (const std::string& key : art::spriteKeys()) {
        // One pixel, a thin column and a flat strip: inner measures derived from the size may
        // shrink to nothing here. The content is not judged, just the number of pixels.
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 120}, std::pair{200, 2}}) {
            const art::Bitmap bitmap = art::renderSprite(key, w, h);
            EXPECT_EQ(bitmap.pixels.size(), static_cast<size_t>(w * h)) << key;
        }
    }
}

TEST(SpriteCatalogue, UnknownKeyGivesMagentaPlaceholder) {
    EXPECT_FALSE(art::hasSprite("pawn/purple/0"));
    // The avatar count is one past the last valid index, so the builder yields a key that the
    // catalogue must not know.
    EXPECT_FALSE(art::hasSprite(art::avatarKey(art::kAvatarCount)));
    const art::Bitmap bitmap = art::renderSprite("no/such/picture", 32, 24);
    ASSERT_EQ(bitmap.pixels.size(), 32u * 24u);
    // 23 / 2 + 5 is 16, so this reads the left edge in row 16 of 24.
    const Pixel corner = pixelAt(bitmap, 0, 23 / 2 + 5);
    EXPECT_EQ(corner.a, 255);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0);
    EXPECT_EQ(corner.b, 255);
    // With a width of 0 there is no pixel to fill, so even the placeholder is empty.
    EXPECT_TRUE(art::renderSprite("no/such/picture", 0, 10).pixels.empty());
}

// Members of each family must be told apart at a glance: every pair differs clearly.
TEST(SpriteCatalogue, MembersOfAFamilyArePairwiseDifferent) {
    struct Family {
        std::string name;
        std::vector<std::string> keys;
        int threshold = 48; // per channel; table looks differ in tint more than in shape
    };
    // The size must match the highest index used below plus one; a new family needs both a larger
    // size and its own slot.
    std::vector<Family> families(9);
    families[0].name = "avatars";
    for (int i = 0; i < art::kAvatarCount; ++i) {
        families[0].keys.push_back(art::avatarKey(i));
    }
    families[1].name = "emoji";
    for (int pack = 0; pack < art::kEmojiPackCount; ++pack) {
        for (int i = 0; i < art::kEmojiPerPack; ++i) {
            families[1].keys.push_back(art::emojiKey(pack, i));
        }
    }
    families[2].name = "pawns";
    for (std::string_view colour : art::kPawnColours) {
        for (int skin = 0; skin < art::kPawnSkinCount; ++skin) {
            families[2].keys.push_back(art::pawnKey(colour, skin, false));
            families[2].keys.push_back(art::pawnKey(colour, skin, true));
        }
    }
    families[3].name = "dice faces";
    // Face sets are numbered from 1 and walked directly, not through the skins; a set shared by
    // two skins would otherwise be compared with itself and fail.
    for (int set = 1; set <= art::kDiceFaceSetCount; ++set) {
        for (int face = 1; face <= 6; ++face) {
            families[3].keys.push_back(art::diceFaceKey(set, face));
        }
    }
    families[4].name = "tables";
    // Half the usual threshold, so a change of tint that is too weak for the other families still
    // counts here.
    families[4].threshold = 24;
    for (int t = 0; t < art::kTableCount; ++t) {
        families[4].keys.push_back(art::boardKey(t));
        families[4].keys.push_back(art::boardDecorKey(t));
    }
    families[5].name = "icons";
    for (std::string_view name : art::kIconNames) {
        families[5].keys.push_back(art::iconKey(name));
    }
    families[6].name = "dice rolls";
    for (int skin = 0; skin < art::kDiceSkinCount; ++skin) {
        // The idle picture joins the roll frames, so it must differ from each of them too.
        families[6].keys.push_back(art::diceIdleKey(skin));
        for (int frame = 0; frame < art::kDiceRollFrames; ++frame) {
            families[6].keys.push_back(art::diceRollFrameKey(skin, frame));
        }
    }
    // The shop shows the skins side by side in their neutral look.
    families[7].name = "shop skins";
    for (int skin = 0; skin < art::kPawnSkinCount; ++skin) {
        families[7].keys.push_back(art::pawnOutlineKey(skin));
    }
    families[8].name = "shop pictures";
    for (std::string_view name : art::kShopNames) {
        families[8].keys.push_back(art::shopKey(name));
    }
    for (int pack = 0; pack < art::kPhrasePackCount; ++pack) {
        families[8].keys.push_back(art::phrasePackKey(pack));
    }
    for (const Family& family : families) {
        // Each picture is rendered once before the pairs are compared, since a family of n members
        // has n * (n - 1) / 2 pairs.
        std::vector<art::Bitmap> bitmaps;
        for (const std::string& key : family.keys) {
            bitmaps.push_back(art::renderSprite(key, 48, 48));
        }
        for (size_t i = 0; i < bitmaps.size(); ++i) {
            for (size_t j = i + 1; j < bitmaps.size(); ++j) {
                // Of the 2304 pixels at 48 by 48, at least 24 must differ by more than the
                // family's threshold.
                EXPECT_GT(difference(bitmaps[i], bitmaps[j], family.threshold), 0.01)
                    << family.name << ": " << family.keys[i] << " vs " << family.keys[j];
            }
        }
    }
}

} // namespace
