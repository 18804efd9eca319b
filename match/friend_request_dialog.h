#pragma once
// The dialog of the match screen in which another player of the match asks the local player to
// be friends; accepting adds him as a friend in the backend.

#include "platform/engine/component.h"
#include "platform/net/backend_client.h"

#include <optional>
#include <string>

namespace engine {
class Text;
}

/// Shows one friend request at a time and answers it.
class FriendRequestDialog : public engine::Component {
public:
    // Scene-set
    engine::GameObject* window = nullptr;
    engine::Text* text = nullptr;
    /// Shown after the answer, whatever the backend said.
    engine::GameObject* addedFriendWindow = nullptr;

    /// The backend id of the player who asked, from the last request shown.
    std::string friendID;

    /// Opens the dialog for the player with backend id `id` and display name `name`.
    void showRequest(const std::string& id, const std::string& name);
    /// Adds the requester as a friend and closes the dialog.
    void accept();
    void hideDialog();

private:
    std::optional<net::BackendRequest> request_;
};
