/*
 * Builds two dialogs out of engine objects, one to sign in and one to confirm something, and
 * reports the choice through a callback. Both start from a shared step that tears down whatever
 * dialog is still showing, so at most one is up. The sign-in dialog keeps its rows, toggles and
 * name field as members, which are read when Continue is pressed; the confirm dialog keeps just
 * its callback, held by its two buttons. In both cases the dialog is closed before the callback
 * runs.
 */
#include "platform/net/ui/social_sign_in_dialog.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"

namespace net {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kInk{0.12f, 0.12f, 0.16f, 1};
constexpr Color kMuted{0.38f, 0.4f, 0.46f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kChosen{0.78f, 0.9f, 1, 1};
constexpr Color kBrand{0.23f, 0.35f, 0.6f, 1};

/// Colours of the identities' discs, picked by the id so a person keeps theirs.
constexpr Color kDiscs[] = {{0.86f, 0.33f, 0.3f, 1}, {0.25f, 0.52f, 0.86f, 1},
                            {0.95f, 0.7f, 0.2f, 1},  {0.3f, 0.7f, 0.4f, 1},
                            {0.6f, 0.4f, 0.8f, 1},   {0.2f, 0.7f, 0.75f, 1}};

GameObject* place(engine::App& app, GameObject* parent, std::string name, Vec2 position,
                  Vec2 size) {
    GameObject* object = app.createObject(std::move(name), parent);
    object->rect.position = position;
    object->rect.size = size;
    return object;
}

// Clicks are off by default, so decoration such as a disc does not take them from the row beneath;
// callers that want clicks turn raycastTarget back on.
engine::Image* picture(engine::App& app, GameObject* parent, std::string name, Vec2 position,
                       Vec2 size, const std::string& sprite, Color color = kWhite) {
    auto* image = place(app, parent, std::move(name), position, size)
                      ->addComponent<engine::Image>(engine::Sprite{sprite}, color);
    image->raycastTarget = false;
    return image;
}

engine::Text* label(engine::App& app, GameObject* parent, std::string name, Vec2 position,
                    Vec2 size, std::string text, float fontSize, Color color = kInk,
                    bool bold = false, engine::TextAlign align = engine::TextAlign::Center) {
    auto* t = place(app, parent, std::move(name), position, size)
                  ->addComponent<engine::Text>(std::move(text), fontSize);
    t->color = color;
    t->bold = bold;
    t->align = align;
    return t;
}

// The caption is a child stretched over the background, and its font follows the height: a button
// 84 high gets 84 * 0.38 = 31.92.
engine::Button* button(engine::App& app, GameObject* parent, std::string name, Vec2 position,
                       Vec2 size, const std::string& sprite, std::string caption,
                       std::function<void()> onClick) {
    auto* background = picture(app, parent, std::move(name), position, size, sprite);
    background->raycastTarget = true;
    GameObject* text = app.createObject("Caption", background->gameObject());
    text->rect.fill();
    auto* t = text->addComponent<engine::Text>(std::move(caption), size.y * 0.38f);
    t->color = kWhite;
    t->bold = true;
    auto* b = background->gameObject()->addComponent<engine::Button>();
    b->onClick.AddListener(std::move(onClick));
    return b;
}

/// What the person reads for a permission.
std::string describe(const std::string& permission) {
    if (permission == "public_profile")
        return "Your name and profile picture";
    if (permission == "email")
        return "Your e-mail address";
    if (permission == "user_friends")
        return "Your friends who play";
    return permission;
}

std::string initial(const std::string& name) {
    if (name.empty())
        return "?";
    // Whole UTF-8 sequence of the first character.
    std::size_t length = 1;
    // Continuation bytes look like 10xxxxxx. For a name starting with É (C3 89), 89 & C0 gives 80,
    // so two bytes are kept; "Anna" stops after one.
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        ++length;
    return name.substr(0, length);
}

// Hashes the bytes of the id and takes the remainder as an index. For "12" the sum is 49 * 31 + 50
// = 1569, and 1569 % 6 picks entry 3. Adding or reordering entries in kDiscs would change the
// colours people already have.
Color discColour(const std::string& id) {
    std::size_t sum = 0;
    for (const char c : id)
        sum = sum * 31 + static_cast<unsigned char>(c);
    return kDiscs[sum % std::size(kDiscs)];
}

// Identities past the fifth get no row. The new-identity row comes on top of these, so a dialog
// has one to six rows.
constexpr std::size_t kShownIdentities = 5;

} // namespace

SocialSignInDialog::SocialSignInDialog(engine::App& app, SignInDialogLook look)
    : app_(app), look_(std::move(look)) {}

// The listeners on the buttons and rows hold a pointer to this object, so the dialog has to leave
// the scene with it. No answer is sent.
SocialSignInDialog::~SocialSignInDialog() {
    close();
}

// The close() here also empties rows_, permissions_ and newName_, so callers fill those only after
// this call.
GameObject* SocialSignInDialog::frame(const std::string& name, float height) {
    close();
    root_ = app_.createObject(name, nullptr);
    root_->rect.fill();
    // The shade takes every click, so nothing under the dialog reacts while it is up.
    root_->addComponent<engine::Image>(engine::Sprite{}, kShade);
    auto* window = picture(app_, root_, "Window", {0, 0}, {640, height}, look_.window);
    return window->gameObject();
}

void SocialSignInDialog::showSignIn(const SignInChoices& choices,
                                    std::function<void(SignInAnswer)> answer) {
    answer_ = std::move(answer);
    rows_.clear();
    permissions_.clear();
    const std::size_t shown = std::min(choices.identities.size(), kShownIdentities);
    const float rowHeight = 92;
    const float permissionHeight = 58;
    // The 420 covers everything except rows and permission lines. With two identities and two
    // permissions the height is 420 + 92 * 3 + 58 * 2 = 812; y starts at 350 and ends at -266,
    // while the buttons, 84 high and centred at -320, reach up to -278, leaving 12 units free.
    // Changing a fixed step of y means changing this number too.
    const float height = 420 + rowHeight * static_cast<float>(shown + 1) +
                         permissionHeight * static_cast<float>(choices.requested.size());
    GameObject* window = frame("SocialSignInDialog", height);
    float y = height / 2 - 56;
    label(app_, window, "Title", {0, y}, {560, 56}, "Sign in", 42, kWhite, true);
    y -= 50;
    label(app_, window, "Subtitle", {0, y}, {560, 40},
          "to continue to " + (choices.app.empty() ? std::string("the game") : choices.app), 26,
          Color{0.9f, 0.92f, 1, 1});
    y -= 80;
    label(app_, window, "ChooseLabel", {10, y}, {560, 36}, "Continue as", 26, kInk, true,
          engine::TextAlign::Left);
    y -= 34;

    // Positions are treated as centres, so y moves by half a row before placing and half a row
    // after. An empty id makes the new-identity row, with a text field in place of a name.
    const auto addRow = [&](const std::string& id, const std::string& name) {
        y -= rowHeight / 2;
        const std::size_t index = rows_.size();
        auto* background = picture(app_, window, "Identity" + std::to_string(index), {0, y},
                                   {560, rowHeight - 12}, look_.row);
        background->raycastTarget = true;
        GameObject* row = background->gameObject();
        // Captures the index, not a pointer into rows_: the row is pushed only further down, and
        // later pushes may move the vector's storage.
        row->addComponent<engine::Button>()->onClick.AddListener([this, index] { select(index); });
        const Color disc = id.empty() ? kMuted : discColour(id);
        picture(app_, row, "Disc", {-228, 0}, {64, 64}, look_.avatarFrame, disc);
        label(app_, row, "Initial", {-228, 0}, {64, 64}, id.empty() ? "+" : initial(name), 32, disc,
              true);
        if (id.empty()) {
            auto* field = place(app_, row, "NewName", {40, 0}, {420, 60});
            newName_ = field->addComponent<engine::InputField>();
            newName_->placeholder = "New identity: type a name";
            newName_->characterLimit = 40;
            auto* shownText = field->addComponent<engine::Text>(newName_->placeholder, 28);
            shownText->align = engine::TextAlign::Left;
            shownText->color = kMuted;
            newName_->onValueChanged.push_back([this, shownText](const std::string& text) {
                shownText->text = text.empty() ? newName_->placeholder : text;
                shownText->color = text.empty() ? kMuted : kInk;
                // Typing a name also picks its row. The new-identity row is added last, so its
                // index is the size minus one.
                select(rows_.size() - 1);
            });
        } else {
            label(app_, row, "Name", {40, 0}, {420, 60}, name, 30, kInk, false,
                  engine::TextAlign::Left);
        }
        rows_.push_back({row, background, id});
        y -= rowHeight / 2;
    };
    for (std::size_t i = 0; i < shown; ++i)
        addRow(choices.identities[i].id, choices.identities[i].name);
    addRow({}, {});

    y -= 40;
    label(app_, window, "PermissionsLabel", {10, y}, {560, 36},
          (choices.app.empty() ? std::string("The game") : choices.app) + " will receive", 26, kInk,
          true, engine::TextAlign::Left);
    y -= 20;
    for (const auto& permission : choices.requested) {
        y -= permissionHeight / 2;
        GameObject* line =
            place(app_, window, "Permission_" + permission, {0, y}, {560, permissionHeight});
        auto* box = picture(app_, line, "Box", {-250, 0}, {40, 40}, look_.avatarFrame, kBrand);
        box->raycastTarget = true;
        auto* mark =
            label(app_, box->gameObject(), "Mark", {0, 0}, {40, 40}, "\u2713", 28, kBrand, true);
        auto* toggle = box->gameObject()->addComponent<engine::Toggle>();
        // Set before the listener is attached; the box and mark were created in their switched-on
        // look, so the two already agree.
        toggle->setIsOnWithoutNotify(true);
        // The basic profile always comes along, as on the sign-in page.
        toggle->interactable = permission != "public_profile";
        toggle->onValueChanged.push_back([box, mark](bool on) {
            box->color = on ? kBrand : Color{0.8f, 0.8f, 0.84f, 1};
            mark->text = on ? "\u2713" : "";
        });
        label(app_, line, "Text", {30, 0}, {480, permissionHeight}, describe(permission), 26,
              toggle->interactable ? kInk : kMuted, false, engine::TextAlign::Left);
        permissions_.emplace_back(permission, toggle);
        y -= permissionHeight / 2;
    }

    const float buttonsY = -height / 2 + 86;
    button(app_, window, "CancelButton", {-140, buttonsY}, {240, 84}, look_.cancel, "Cancel",
           [this] { finish(false); });
    button(app_, window, "ContinueButton", {140, buttonsY}, {240, 84}, look_.confirm, "Continue",
           [this] { finish(true); });
    // Row 0 exists even without any known identity, since the new-identity row is always added.
    // This also replaces a selection left over from an earlier dialog.
    select(0);
}

void SocialSignInDialog::select(std::size_t row) {
    if (row >= rows_.size())
        return;
    selected_ = row;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].background->color = i == row ? kChosen : kWhite;
}

// Cancelling gives an answer with grant false and nothing else filled in. Granting collects the
// selected identity and the permissions still switched on, in the order they were requested.
void SocialSignInDialog::finish(bool grant) {
    SignInAnswer answer;
    answer.grant = grant;
    if (grant) {
        const Row& row = rows_.at(selected_);
        answer.identityId = row.identityId;
        if (row.identityId.empty()) {
            // An empty name returns before answer_ is moved out, so Continue can be pressed again
            // once something is typed.
            answer.newName = newName_ ? newName_->text() : std::string();
            if (answer.newName.empty())
                return; // a new identity needs a name: the dialog stays
        }
        for (const auto& [permission, toggle] : permissions_)
            if (toggle->isOn())
                answer.permissions.push_back(permission);
    }
    // The callback is taken out and the dialog closed before the call, because the callback may
    // open the next dialog and a later close() would tear that one down. A moved-from
    // std::function has unspecified contents, hence the explicit reset.
    auto respond = std::move(answer_);
    answer_ = nullptr;
    close();
    if (respond)
        respond(std::move(answer));
}

void SocialSignInDialog::confirm(const std::string& title, const std::string& detail,
                                 std::function<void(bool send)> answer) {
    GameObject* window = frame("SocialConfirmDialog", 420);
    label(app_, window, "Title", {0, 150}, {560, 56}, title, 40, kWhite, true);
    label(app_, window, "Detail", {0, 30}, {560, 100}, detail, 28, kInk);
    // Both buttons need the one callback, so they share it; the first press empties it, and it is
    // called at most once.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    const auto reply = [this, shared](bool send) {
        // Held in a local so that it does not depend on the listeners, which go away with the
        // buttons.
        auto respond = std::move(*shared);
        *shared = nullptr;
        close();
        if (respond)
            respond(send);
    };
    button(app_, window, "CancelButton", {-140, -130}, {240, 84}, look_.cancel, "Cancel",
           [reply] { reply(false); });
    button(app_, window, "SendButton", {140, -130}, {240, 84}, look_.confirm, "Send",
           [reply] { reply(true); });
}

// May be called with nothing shown. Rows, toggles and the name field point into the destroyed
// objects, so they are dropped together with root_. A pending answer_ is kept, which is why
// showSignIn() can set it before building the frame.
void SocialSignInDialog::close() {
    if (root_ != nullptr)
        app_.destroy(root_);
    root_ = nullptr;
    rows_.clear();
    permissions_.clear();
    newName_ = nullptr;
}

} // namespace net
