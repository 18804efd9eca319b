/*
 * Gives named access to counters, skins, gems and ownership flags in the stored settings. Getters
 * read the settings on every call, so they also see values that other menu code writes directly
 * under the same keys. Awake registers the component for instance(), and Start restarts the
 * interstitial counter. Ownership goes through one shared helper that may write a key while
 * answering a read.
 */
#include "menu/my_prefs_data.h"

#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/net/analytics_client.h"

namespace {

int getOwned(engine::Settings& settings, const prefs::IntKey& prefix, int index) {
    const std::string firstSkin = prefs::indexedKey(prefix.key, 0);
    // Written only when missing, so a value already stored for skin 0 is kept. On a fresh device
    // index 0 then returns 1, and other indexes return the prefix's default.
    if (!settings.hasKey(firstSkin)) {
        settings.setInt(firstSkin, 1);
    }
    return settings.getInt(prefs::indexedKey(prefix.key, index), prefix.absent);
}

} // namespace

MyPrefsData* MyPrefsData::instance() {
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<MyPrefsData>();
}

void MyPrefsData::Awake() {
    app().setInstance(this);
}

void MyPrefsData::Start() {
    // Counting starts over with this component: once this has run, the next menu start with
    // adverts brings the counter to 1 and the one after that to 2, which shows an interstitial.
    setCountForInterstitial(0);
}

void MyPrefsData::OnDestroy() {
    // An instance that was already replaced must not clear its successor's registration.
    if (app().instance<MyPrefsData>() == this) {
        app().setInstance<MyPrefsData>(nullptr);
    }
}

int MyPrefsData::CountForInterstitial() const {
    return prefs::read(app().settings(), prefs::kCountForInterstitial);
}
void MyPrefsData::setCountForInterstitial(int value) {
    prefs::write(app().settings(), prefs::kCountForInterstitial, value);
}

int MyPrefsData::SelectedLounge() const {
    return prefs::read(app().settings(), prefs::kSelectedLounge);
}
void MyPrefsData::setSelectedLounge(int value) {
    prefs::write(app().settings(), prefs::kSelectedLounge, value);
}

int MyPrefsData::Diamonds() const {
    return prefs::read(app().settings(), prefs::kDiamonds);
}
// Stores the balance without touching the label; call InitMenuScript::UpdateDiamondData afterwards
// to show it.
void MyPrefsData::setDiamonds(int value) {
    prefs::write(app().settings(), prefs::kDiamonds, value);
}

int MyPrefsData::GetPuckIndexKey() const {
    return prefs::read(app().settings(), prefs::kPuckIndex);
}
void MyPrefsData::setGetPuckIndexKey(int value) {
    prefs::write(app().settings(), prefs::kPuckIndex, value);
}

int MyPrefsData::GetDiceIndexKey() const {
    return prefs::read(app().settings(), prefs::kDiceIndex);
}
void MyPrefsData::setGetDiceIndexKey(int value) {
    prefs::write(app().settings(), prefs::kDiceIndex, value);
}

int MyPrefsData::CountForOnPause() const {
    return prefs::read(app().settings(), prefs::kCountForOnPause);
}
void MyPrefsData::setCountForOnPause(int value) {
    prefs::write(app().settings(), prefs::kCountForOnPause, value);
}

int MyPrefsData::MyFortuneWheel() const {
    return prefs::read(app().settings(), prefs::kMyFortuneWheel);
}
void MyPrefsData::setMyFortuneWheel(int value) {
    prefs::write(app().settings(), prefs::kMyFortuneWheel, value);
}

// Not const, unlike the plain getters, because asking can create the key of skin 0.
int MyPrefsData::GetBoughtDice(int index) {
    return getOwned(app().settings(), prefs::kBoughtDice, index);
}
void MyPrefsData::SetBoughtDice(int index, int value) {
    app().settings().setInt(prefs::indexedKey(prefs::kBoughtDice.key, index), value);
}

int MyPrefsData::GetBoughtPuck(int index) {
    return getOwned(app().settings(), prefs::kBoughtPuck, index);
}
// Pawns have their own key prefix, so owning pawn skin 3 says nothing about dice skin 3. The index
// and value are stored unchecked.
void MyPrefsData::SetBoughtPuck(int index, int value) {
    app().settings().setInt(prefs::indexedKey(prefs::kBoughtPuck.key, index), value);
}

void MyPrefsData::FireBaseEventCall(std::string_view name) {
    // The console line is written even when no analytics service is registered, so events can
    // still be followed there.
    app().console().write(engine::LogLevel::Info, "Analytics event: " + std::string(name));
    if (net::AnalyticsClient* analytics = app().service<net::AnalyticsClient>()) {
        analytics->logEvent(name);
    }
}
