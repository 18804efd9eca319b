/*
 * Reloads the owned items and redraws their rows, destroying the old ones first.
 */
#include "shop/owned_items_list.h"

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"

void OwnedItemsList::rebuild() {
    items_ = shop::ownedItems(app().settings(), GameManager::Instance().myPlayerData);
    if (list == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < list->childCount(); ++i) {
        // Counting upwards relies on destroyed children staying in the list for now; those already
        // pending are not destroyed twice.
        if (!list->child(i)->pendingDestroy()) {
            app().destroy(list->child(i));
        }
    }
    if (drawRow) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            drawRow(list, items_[i], static_cast<int>(i));
        }
    }
}
