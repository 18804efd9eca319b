/*
 * Lets the player choose a name and an avatar and stores both. Start builds a tile for each
 * picture through makeTile, and each tile's button calls ClickButton, which only moves the choice
 * and the frame colours. Save then writes the choice to the player data, GameManager and the wired
 * main widgets, and hides the window. avatarIndex is text because it holds either a position in
 * avatars or the social picture's mark.
 */
#include "menu/edit_profile_controller.h"

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "menu/profile_picture_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"

#include <charconv>
#include <optional>

namespace {

/// The built-in avatar index in `text`, or none when it is not a valid index.
std::optional<std::size_t> builtInIndex(const std::string& text, std::size_t count) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // The whole text has to be a number below count: with five avatars "3" gives 3, while "3a",
    // "-1" and "5" give none.
    if (error != std::errc() || end != text.data() + text.size() || index >= count) {
        return std::nullopt;
    }
    return index;
}

} // namespace

EditProfileController* EditProfileController::Instance() {
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<EditProfileController>();
}

void EditProfileController::Awake() {
    app().setInstance(this);
}

void EditProfileController::OnDestroy() {
    // Awake replaces the registration without asking, so an older controller destroyed later must
    // leave a newer one's in place.
    if (app().instance<EditProfileController>() == this) {
        app().setInstance<EditProfileController>(nullptr);
    }
}

void EditProfileController::Start() {
    GameManager& gm = GameManager::Instance();
    // Read before the tiles are built, since addTile compares each index with it to colour the
    // chosen frame.
    avatarIndex = gm.myPlayerData.GetAvatarIndex();
    if (changeName != nullptr) {
        changeName->setText(gm.nameMy);
    }
    if (!makeTile) {
        return;
    }
    // The login type counts as well as the picture, so a social player whose picture has not
    // arrived still gets the tile, with the placeholder on it.
    const bool social =
        !gm.facebookAvatar.empty() ||
        prefs::read(app().settings(), prefs::kLoggedType).value_or("") == "Facebook";
    auto addTile = [this](const engine::Sprite& picture, const std::string& index,
                          engine::Color chosen) {
        ProfilePictureController* tile = makeTile(picture);
        engine::Image* frame = tile->frame;
        frame->color = index == avatarIndex ? chosen : kOther;
        auto* button = tile->gameObject()->getComponent<engine::Button>();
        if (button == nullptr) {
            button = tile->gameObject()->addComponent<engine::Button>();
        }
        // index and frame are captured by value because the lambda outlives this call; frame still
        // points at the tile's image, which must exist while the button can be pressed.
        button->onClick.AddListener([this, index, frame] { ClickButton(index, frame); });
        buttons.push_back(frame);
    };
    if (social) {
        addTile(gm.facebookAvatar.empty() ? socialPlaceholder : gm.facebookAvatar, kSocialAvatar,
                kChosenSocial);
    }
    for (std::size_t i = 0; i < avatars.size(); ++i) {
        addTile(avatars[i], std::to_string(i), kChosen);
    }
}

void EditProfileController::ClickButton(const std::string& index, engine::Image* border) {
    avatarIndex = index;
    // Resetting every frame first saves remembering which one was chosen before.
    for (engine::Image* frame : buttons) {
        frame->color = kOther;
    }
    if (border != nullptr) {
        border->color = kChosen;
    }
}

void EditProfileController::Save() {
    GameManager& gm = GameManager::Instance();
    std::string name = changeName != nullptr ? changeName->text() : gm.nameMy;
    // A blank name would show opponents nothing: the old one stays.
    if (name.find_first_not_of(' ') == std::string::npos) {
        // Reached for an empty name and for one made only of spaces; spaces around other
        // characters are stored as typed.
        name = gm.nameMy;
    }
    gm.myPlayerData.UpdateUserData({{std::string(MyPlayerData::AvatarIndexKey), avatarIndex},
                                    {std::string(MyPlayerData::PlayerName), name}});
    gm.nameMy = name;
    if (PlayerNameMain != nullptr) {
        PlayerNameMain->text = name;
    }
    engine::Sprite avatar;
    if (avatarIndex == kSocialAvatar) {
        avatar = gm.facebookAvatar.empty() ? socialPlaceholder : gm.facebookAvatar;
    } else if (auto index = builtInIndex(avatarIndex, avatars.size())) {
        avatar = avatars[*index];
    }
    // An index that matches no picture leaves avatar empty, and the picture shown so far stays.
    if (!avatar.empty()) {
        gm.avatarMy = avatar;
        if (PlayerAvatarMain != nullptr) {
            PlayerAvatarMain->sprite = avatar;
        }
    }
    gameObject()->SetActive(false);
}
