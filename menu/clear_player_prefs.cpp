/*
 * Wipes a settings store and saves it; clear() does so for the app's store.
 */
#include "menu/clear_player_prefs.h"

#include "platform/engine/app.h"
#include "platform/engine/settings.h"

void ClearPlayerPrefs::clearAll(engine::Settings& settings) {
    settings.deleteAll();
    settings.save();
}

void ClearPlayerPrefs::clear() {
    clearAll(app().settings());
}
