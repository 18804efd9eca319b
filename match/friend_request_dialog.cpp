/*
 * Shows a friend request and, once accepted, sends it to the backend. The dialog closes
 * immediately, while the confirmation window waits for the answer.
 */
#include "match/friend_request_dialog.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"

void FriendRequestDialog::showRequest(const std::string& id, const std::string& name) {
    friendID = id;
    if (text != nullptr) {
        text->text = name + " wants to add you to Friends";
    }
    if (window != nullptr) {
        window->SetActive(true);
    }
}

void FriendRequestDialog::accept() {
    net::BackendClient* backend = app().service<net::BackendClient>();
    // Shared by success, failure and a missing backend. The callbacks copy it because this local
    // is gone when they run later, but it still refers to the component through `this`.
    const auto answered = [this] {
        if (addedFriendWindow != nullptr) {
            addedFriendWindow->SetActive(true);
        }
    };
    if (backend != nullptr) {
        request_ = backend->AddFriend(
            {friendID},
            [answered](const net::AddFriendResult&) {
                engine::logInfo("Added friend successfully");
                answered();
            },
            [answered](const net::BackendFailure& failure) {
                engine::logInfo("Error adding friend: " + failure.name);
                answered();
            });
    } else {
        answered();
    }
    // Runs without waiting for the backend's answer.
    hideDialog();
}

void FriendRequestDialog::hideDialog() {
    if (window != nullptr) {
        window->SetActive(false);
    }
}
