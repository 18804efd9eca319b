#pragma once
// The profile editor: display name and avatar, written to the profile on save.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class InputField;
class Text;
} // namespace engine

class ProfilePictureController;

/// Builds its avatar tiles once, at its first frame, and saves the choice to the profile.
class EditProfileController : public engine::Component {
public:
    /// The current device's editor, or null outside the menu.
    static EditProfileController* Instance();

    /// Frame colours: the chosen tile's, the chosen social picture's at the start, and the
    /// others' (the frame artwork is gold: a grey tint sets the chosen one apart).
    static constexpr engine::Color kChosen{1, 0.85f, 0.1f, 1};
    static constexpr engine::Color kChosenSocial{0.2f, 0.8f, 0.3f, 1};
    static constexpr engine::Color kOther{0.62f, 0.64f, 0.72f, 1};
    /// The avatar index of the social picture.
    static constexpr const char* kSocialAvatar = "fb";

    // Scene-set fields.
    engine::InputField* changeName = nullptr;
    /// Builds one tile under the grid and returns it (the scene's tile template).
    std::function<ProfilePictureController*(const engine::Sprite& picture)> makeTile;
    engine::Text* PlayerNameMain = nullptr;
    engine::Image* PlayerAvatarMain = nullptr;
    /// The built-in avatars, in order.
    std::vector<engine::Sprite> avatars;
    /// Drawn on the social tile while the player's social picture has not been downloaded.
    engine::Sprite socialPlaceholder;

    std::string avatarIndex;
    std::vector<engine::Image*> buttons;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    void ClickButton(const std::string& index, engine::Image* border);
    void Save();
};
