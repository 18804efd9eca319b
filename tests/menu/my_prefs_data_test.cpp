/*
 * Checks what the menu's preferences read, store and forget, using real settings files so that
 * values can be followed from one app run to the next. TempFolder supplies the file, AppRun starts
 * an app on it with a MyPrefsData component, and the fixture's restart swaps in a second app on
 * the same file. A run stays before its first frame until started is called, and several tests
 * depend on that, because the first frame writes to the settings.
 */
#include "menu/clear_player_prefs.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "tests/menu/stored_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

/// A folder of its own for one test's settings file, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "marbolt-prefs-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs the writable string, and path_ takes
        // its own copy of the result.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing from a
        // destructor.
        fs::remove_all(path_, ec);
    }
    fs::path file() const { return path_ / "settings.json"; }

private:
    fs::path path_;
};

/// One run of the app on a device whose settings live in `file`, with MyPrefsData in its scene.
class AppRun {
public:
    // The component is added while scope_ is active, and no frame is stepped here, so a test can
    // look at the settings before Start changes them.
    explicit AppRun(const fs::path& file) : app_(config(file)), scope_(app_) {
        prefs_ = app_.createObject("Prefs")->addComponent<MyPrefsData>();
    }
    /// Runs the first frame (MyPrefsData's Start).
    AppRun& started() {
        app_.step(0.02f);
        return *this;
    }
    engine::App& app() { return app_; }
    engine::Settings& settings() { return app_.settings(); }
    MyPrefsData& prefs() { return *prefs_; }

private:
    static engine::AppConfig config(const fs::path& file) {
        engine::AppConfig c;
        c.settingsFile = file;
        return c;
    }
    // Order matters: scope_ needs a finished app_, and on destruction it goes first.
    engine::App app_;
    engine::App::Scope scope_;
    MyPrefsData* prefs_ = nullptr;
};

class MyPrefsDataTest : public ::testing::Test {
protected:
    // Must stay above run, which takes its path from here and is destroyed before the folder is
    // removed.
    TempFolder folder;
    std::unique_ptr<AppRun> run = std::make_unique<AppRun>(folder.file());
    void restart() {
        // Without this reset, the assignment below would build the new app while the old one was
        // still alive on the same file.
        run.reset();
        run = std::make_unique<AppRun>(folder.file());
    }
};

TEST_F(MyPrefsDataTest, InstanceIsTheDevicesOwnUntilDestroyed) {
    EXPECT_EQ(MyPrefsData::instance(), &run->prefs());
    {
        // The inner run takes over instance() for this block only. When it closes, its scope ends
        // and the outer run's component is current again.
        TempFolder otherFolder;
        AppRun other(otherFolder.file());
        EXPECT_EQ(MyPrefsData::instance(), &other.prefs());
    }
    EXPECT_EQ(MyPrefsData::instance(), &run->prefs());
    run->app().destroy(run->prefs().gameObject());
    // A frame runs between destroy and the check, so the test says nothing about instance() in the
    // frame of the destroy call itself.
    run->app().step(0.02f);
    EXPECT_EQ(MyPrefsData::instance(), nullptr);
}

TEST_F(MyPrefsDataTest, FirstFrameResetsTheInterstitialCounter) {
    run->started().prefs().setCountForInterstitial(5);
    restart();
    EXPECT_EQ(run->prefs().CountForInterstitial(), 5); // kept across the restart...
    run->started();
    EXPECT_EQ(run->prefs().CountForInterstitial(), 0); // ...until the first frame
    // The reset stores a 0 and does not delete the key, which the read above could not show.
    EXPECT_TRUE(run->settings().hasKey("CountForInterstitial"));
}

// The run is deliberately not started: the first frame stores CountForInterstitial, and the check
// that reading creates no key needs untouched settings.
TEST_F(MyPrefsDataTest, FreshDeviceReadsTheAbsentValues) {
    // Every key of the set (the values themselves are in the catalogue's golden file).
    const engine::Settings& s = run->settings();
    for (const stored_keys::Row& row : stored_keys::all()) {
        if (row.shape == stored_keys::Shape::Indexed) {
            continue; // a prefix, never read as it stands
        }
        // Tests whether the row has an absent value, not what it is, so a row whose absent value
        // is 0 still goes down the integer branch.
        if (row.absent) {
            EXPECT_EQ(prefs::read(s, prefs::IntKey{row.key, *row.absent}), *row.absent) << row.key;
        } else {
            EXPECT_EQ(prefs::read(s, prefs::TextKey{row.key}), std::nullopt) << row.key;
        }
        EXPECT_FALSE(s.hasKey(row.key)) << "reading must not create " << row.key;
    }
    EXPECT_EQ(run->prefs().Diamonds(), prefs::kDiamonds.absent);
}

TEST_F(MyPrefsDataTest, SkinZeroIsOwnedFromTheFirstAsk) {
    MyPrefsData& p = run->prefs();
    EXPECT_EQ(p.GetBoughtDice(3), 0);
    // Asking about skin 3 stored skin 0 as a side effect. The fallback of -1 tells a missing key
    // from a stored 0, here and in the other getInt checks.
    EXPECT_EQ(run->settings().getInt("BoughtDice0", -1), 1);
    EXPECT_FALSE(run->settings().hasKey("BoughtDice3"));
    EXPECT_FALSE(run->settings().hasKey("BoughtPuck0")); // each kind on its own first ask
    EXPECT_EQ(p.GetBoughtDice(0), 1);

    EXPECT_EQ(p.GetBoughtPuck(0), 1);
    p.SetBoughtPuck(12, 1);
    EXPECT_EQ(p.GetBoughtPuck(12), 1);
    EXPECT_EQ(run->settings().getInt("BoughtPuck12", -1), 1);

    // The rule fills an absent key only; a stored 0 stands.
    p.SetBoughtDice(0, 0);
    EXPECT_EQ(p.GetBoughtDice(0), 0);
}

TEST_F(MyPrefsDataTest, GemPrizeAddsToTheStartingBalance) {
    MyPrefsData& p = run->prefs();
    // Nothing is stored yet, so Diamonds() gives its absent value of 20 and the sum written back
    // is 25.
    p.setDiamonds(p.Diamonds() + 5);
    EXPECT_EQ(p.Diamonds(), 25);
    EXPECT_EQ(run->settings().getInt("Diamonds", -1), 25);
}

// A stored 1 means off, while 0 or no key means on, so a fresh device has all five switches on.
TEST_F(MyPrefsDataTest, SwitchesStoreTheirNegation) {
    engine::Settings& s = run->settings();
    for (const prefs::IntKey& key : {prefs::kSounds, prefs::kVibrations, prefs::kNotifications,
                                     prefs::kFriendsRequests, prefs::kPrivateRoomRequests}) {
        EXPECT_TRUE(prefs::isSwitchOn(s, key)) << key.key;
        prefs::setSwitch(s, key, false);
        EXPECT_EQ(s.getInt(key.key, -1), 1) << key.key;
        EXPECT_FALSE(prefs::isSwitchOn(s, key)) << key.key;
        prefs::setSwitch(s, key, true);
        EXPECT_TRUE(s.hasKey(key.key)) << "turning on stores 0, it does not delete " << key.key;
        EXPECT_EQ(s.getInt(key.key, -1), 0) << key.key;
    }
}

TEST_F(MyPrefsDataTest, ValuesSurviveARestart) {
    MyPrefsData& p = run->started().prefs();
    p.setDiamonds(25);
    p.setSelectedLounge(6);
    p.SetBoughtDice(4, 1);
    prefs::setSwitch(run->settings(), prefs::kVibrations, false);
    prefs::write(run->settings(), prefs::kLoggedType, "Guest");
    restart();
    // restart destroyed the component p refers to, so the new run's one has to be fetched again.
    MyPrefsData& q = run->prefs();
    EXPECT_EQ(q.Diamonds(), 25);
    EXPECT_EQ(q.SelectedLounge(), 6);
    EXPECT_EQ(q.GetBoughtDice(4), 1);
    EXPECT_FALSE(prefs::isSwitchOn(run->settings(), prefs::kVibrations));
    EXPECT_EQ(prefs::read(run->settings(), prefs::kLoggedType), "Guest");
}

TEST_F(MyPrefsDataTest, UserSwitchForgetsEverythingAlsoAfterARestart) {
    MyPrefsData& p = run->started().prefs();
    p.setDiamonds(3);
    p.setSelectedLounge(5);
    // Called for its side effect: it stores BoughtPuck0, so the wipe also has a key that a read
    // created.
    p.GetBoughtPuck(0);
    prefs::setSwitch(run->settings(), prefs::kSounds, false);
    prefs::write(run->settings(), prefs::kUniqueIdentifier, "device-guest-id");
    run->settings().setString("BestRegion", "eu"); // a key the game does not know of
    ClearPlayerPrefs::clearAll(run->settings());

    // The first pass checks the live settings right after the wipe, then restart at the end of the
    // body lets the second check what the file gives back. Neither pass steps a frame after the
    // wipe, as a first frame would store the interstitial counter and values() would no longer be
    // empty.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "same run" : "after restart");
        // Fetched anew in each pass, because restart replaces the app that owns the settings.
        engine::Settings& s = run->settings();
        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(run->prefs().SelectedLounge(), 0);
        EXPECT_EQ(run->prefs().Diamonds(), 20);
        EXPECT_TRUE(prefs::isSwitchOn(s, prefs::kSounds));
        EXPECT_EQ(prefs::read(s, prefs::kUniqueIdentifier), std::nullopt);
        restart();
    }
}

TEST_F(MyPrefsDataTest, AnalyticsEventIsLogged) {
    run->prefs().FireBaseEventCall("menu_opened");
    EXPECT_TRUE(run->app().console().contains("menu_opened"));
}

// Needs no fixture, since both helpers build a key from their arguments alone. indexedKey always
// appends the number, even 0, whereas calendarKey leaves calendar 0 with the bare name and gives
// the others an underscore and number, as in LastReward and LastReward_2. Changing either form
// would lose touch with values already stored under these keys.
TEST(PrefsKeys, IndexedAndCalendarKeys) {
    struct Case {
        std::string key;
        std::string_view expected;
    };
    const std::vector<Case> cases = {
        {prefs::indexedKey(prefs::kBoughtDice.key, 3), "BoughtDice3"},
        {prefs::indexedKey(prefs::kBoughtPuck.key, 0), "BoughtPuck0"},
        {prefs::indexedKey(prefs::kBoughtPuck.key, 10), "BoughtPuck10"},
        {prefs::indexedKey(prefs::kRewardThatCanBeCollected.key, 3), "RewardThatCanBeCollected3"},
        {prefs::indexedKey(prefs::kCollectedReward.key, 0), "CollectedReward0"},
        {prefs::calendarKey(prefs::kLastReward.key, 0), "LastReward"},
        {prefs::calendarKey(prefs::kLastReward.key, 2), "LastReward_2"},
        {prefs::calendarKey(prefs::kLastRewardTime.key, 1), "LastRewardTime_1"},
        {prefs::calendarKey(prefs::kDebugTime.key, 12), "DebugTime_12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.key, c.expected);
    }
}

} // namespace
