// Stored settings: values per key, files replaced atomically, restarts and damaged files.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// Mostly writes values through an App, lets that App go, then opens the same profile again to see
// what reached the disk. The fixture gives each test an empty data home and points XDG_DATA_HOME
// at it before an App exists, so default settings paths resolve inside it. Some tests plant or
// inspect the file directly; for these, the path built here must match the one the engine derives
// from the profile name.
class StoredSettings : public ::testing::Test {
protected:
    fs::path home;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home = fs::temp_directory_path() /
               ("marbolt-settings-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by an earlier process with the same id and test name would be read back as
        // stored settings.
        fs::remove_all(home);
        fs::create_directories(home);
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable.
        previousHome_ = std::getenv("XDG_DATA_HOME");
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_DATA_HOME", previousHome_.c_str(), 1);
        fs::remove_all(home);
    }

    static AppConfig profile(std::string name) {
        AppConfig config;
        config.profile = std::move(name);
        return config;
    }
    fs::path fileOf(const std::string& profileName) const {
        return home / "marbolt" / profileName / "settings.json";
    }

private:
    std::string previousHome_;
};

TEST_F(StoredSettings, ValuesAndAbsentReads) {
    Settings settings;
    settings.setInt("Coins", 250);
    settings.setString("Name", "Ada");
    settings.setString("Coins2", "7");

    struct Case {
        const char* key;
        int intValue;
        std::string textValue;
    };
    const Case cases[] = {
        {"Coins", 250, "(none)"},  // an integer has no text form
        {"Name", -1, "Ada"},       // a text has no integer form
        {"Coins2", -1, "7"},       // digits stored as text stay text
        {"Missing", -1, "(none)"}, // absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings.getInt(c.key, -1), c.intValue);
        EXPECT_EQ(settings.getString(c.key, "(none)"), c.textValue);
    }
    EXPECT_EQ(settings.getInt("Missing"), 0) << "0 is the default for an absent integer";

    settings.setString("Coins", "now text");
    EXPECT_EQ(settings.getInt("Coins", -1), -1) << "a key holds one value of one kind";
}

TEST_F(StoredSettings, DeleteOneAndDeleteAllArePersisted) {
    {
        // No save() is called, so the values must be in the file by the time the App is destroyed
        // at the closing brace.
        App app(profile("p1"));
        app.settings().setInt("A", 1);
        app.settings().setInt("B", 2);
        app.settings().setString("C", "three");
        app.settings().deleteKey("B");
    }
    {
        App app(profile("p1"));
        EXPECT_TRUE(app.settings().hasKey("A"));
        EXPECT_FALSE(app.settings().hasKey("B"));
        EXPECT_EQ(app.settings().getString("C"), "three");
        app.settings().deleteAll();
    }
    App app(profile("p1"));
    EXPECT_TRUE(app.settings().values().empty());
}

TEST_F(StoredSettings, ProfilesAreSeparateFiles) {
    {
        // Both Apps are alive at once and use the same key; with a shared file both reads below
        // would give the same number.
        App one(profile("one"));
        App two(profile("two"));
        one.settings().setInt("Gems", 1);
        two.settings().setInt("Gems", 2);
    }
    EXPECT_EQ(App(profile("one")).settings().getInt("Gems"), 1);
    EXPECT_EQ(App(profile("two")).settings().getInt("Gems"), 2);
}

TEST_F(StoredSettings, SaveReplacesTheFileWholeAndLeavesNoTemporary) {
    App app(profile("atomic"));
    app.settings().setInt("Level", 3);
    ASSERT_TRUE(app.settings().save());
    EXPECT_FALSE(app.settings().dirty());
    const fs::path file = fileOf("atomic");
    ASSERT_TRUE(fs::exists(file));
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.json") << "no temporary file is left";
    }
    // Masks out the owner's bits: mode 0600 leaves nothing, while 0644 would leave 0044 and fail.
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none)
        << "only the user reads the device's settings";
}

TEST_F(StoredSettings, PausingTheDeviceSaves) {
    App app(profile("pause"));
    app.settings().setInt("Sound", 1);
    app.setPaused(true);
    EXPECT_FALSE(app.settings().dirty());
    // A second Settings reads the file while the App is still alive, so the write can't come from
    // the App's destruction.
    EXPECT_EQ(Settings(fileOf("pause")).getInt("Sound"), 1);
}

TEST_F(StoredSettings, ValuesSurviveARealProcessRestart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits XDG_DATA_HOME and so writes into this test's folder. Its App sits in an
    // inner block because _exit runs no destructors; _exit also keeps the child from running the
    // parent's exit handlers or going on with the tests.
    if (child == 0) {
        // The writer: a device that stores two values and quits.
        {
            App app(profile("restart"));
            app.settings().setInt("LoginType", 2);
            app.settings().setString("PlayerName", "Zoë");
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    App app(profile("restart"));
    EXPECT_EQ(app.settings().getInt("LoginType"), 2);
    EXPECT_EQ(app.settings().getString("PlayerName"), "Zoë");
}

TEST_F(StoredSettings, DamagedFileIsLoggedAndTreatedAsEmpty) {
    // The array is valid JSON but has no keys. The explicit length of 11 keeps the leading null
    // byte, at which a plain literal would end.
    const std::string contents[] = {"{\"Coins\": 12", "[1, 2, 3]",
                                    std::string("\0\xff\xfe garbage", 11), ""};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        fs::create_directories(fileOf("damaged").parent_path());
        // The temporary stream closes at the end of the statement, so the content is written
        // before the App loads it; opening it also truncates what the previous round saved.
        std::ofstream(fileOf("damaged"), std::ios::binary) << content;
        App app(profile("damaged"));
        EXPECT_TRUE(app.settings().values().empty());
        EXPECT_TRUE(app.console().contains("corrupt", LogLevel::Error));
        app.settings().setInt("Coins", 5);
        EXPECT_TRUE(app.settings().save()) << "a damaged file is replaced by the next save";
    }
    EXPECT_EQ(App(profile("damaged")).settings().getInt("Coins"), 5);
}

TEST_F(StoredSettings, ValuesOfTheWrongKindAreDroppedOneByOne) {
    fs::create_directories(fileOf("mixed").parent_path());
    // Only Coins and Name survive: 0.5 is no integer, 99999999999 exceeds the 2147483647 of a
    // 32-bit int, and a list is neither kind.
    std::ofstream(fileOf("mixed"))
        << R"({"Coins": 12, "Ratio": 0.5, "Huge": 99999999999, "Name": "Bo", "List": [1]})";
    App app(profile("mixed"));
    EXPECT_EQ(app.settings().values().size(), 2u);
    EXPECT_EQ(app.settings().getInt("Coins"), 12);
    EXPECT_EQ(app.settings().getString("Name"), "Bo");
}

TEST_F(StoredSettings, InvalidUtf8TextSavesWithoutThrowing) {
    {
        App app(profile("utf8"));
        // Neither 0xff nor 0xfe occurs in UTF-8, and the final 0xc3 opens a two-byte character
        // that never continues.
        app.settings().setString("Name", std::string("Bad\xff\xfe name\xc3", 11));
        app.settings().setString(std::string("Key\xff", 4), "value");
        app.settings().setInt("Kept", 9);
        EXPECT_NO_THROW(EXPECT_TRUE(app.settings().save()));
    }
    App app(profile("utf8"));
    EXPECT_EQ(app.settings().getInt("Kept"), 9) << "the rest of the file is intact";
    EXPECT_FALSE(app.settings().getString("Name").empty());
}

TEST_F(StoredSettings, UnwritableFolderIsLoggedAndKeepsTheValuesInMemory) {
    // A regular file in place of the parent folder makes the save fail even for root, which
    // permission bits would not.
    const fs::path blocker = home / "blocked";
    std::ofstream(blocker) << "a file where a folder should be";
    AppConfig config;
    config.settingsFile = blocker / "settings.json";
    App app(config);
    app.settings().setInt("Coins", 3);
    {
        App::Scope scope(app);
        EXPECT_FALSE(app.settings().save());
    }
    EXPECT_TRUE(app.console().contains("cannot save", LogLevel::Error));
    EXPECT_EQ(app.settings().getInt("Coins"), 3);
    EXPECT_TRUE(app.settings().dirty());
}

} // namespace
} // namespace engine::testing
