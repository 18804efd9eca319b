// The real client under a virtual X server: a local match played by itself, saved as a picture
// after a few seconds and checked for what must be on screen.

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

/// The four player colours of the pawns and the board.
constexpr std::array<Rgb, 4> kPlayerColours = {
    {{250, 12, 12}, {0, 86, 255}, {255, 163, 0}, {8, 174, 30}}};
constexpr const char* kColourNames[4] = {"red", "blue", "yellow", "green"};
constexpr Rgb kClockGreen{60, 220, 90};
constexpr int kTolerance = 48;

bool near(Rgb a, Rgb b, int tolerance = kTolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

/// A screenshot of the 720x1280 canvas, read through canvas coordinates (y upwards).
class Screenshot {
public:
    explicit Screenshot(const fs::path& file) {
        surface_ = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) {
            width_ = cairo_image_surface_get_width(surface_);
            height_ = cairo_image_surface_get_height(surface_);
        }
    }
    ~Screenshot() { cairo_surface_destroy(surface_); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    bool loaded() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    Rgb at(double x, double y) const {
        const double scale = width_ / 720.0;
        const int px = std::clamp(static_cast<int>(x * scale), 0, width_ - 1);
        const int py = std::clamp(static_cast<int>((1280 - y) * scale), 0, height_ - 1);
        const auto* row =
            cairo_image_surface_get_data(surface_) + py * cairo_image_surface_get_stride(surface_);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[px];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                static_cast<int>(p & 0xff)};
    }
    /// Share of the samples of a canvas square (centre, half side) near a colour.
    double share(double cx, double cy, double half, Rgb colour) const {
        int hits = 0;
        int samples = 0;
        for (double y = cy - half; y <= cy + half; y += 2) {
            for (double x = cx - half; x <= cx + half; x += 2) {
                hits += near(at(x, y), colour);
                ++samples;
            }
        }
        return static_cast<double>(hits) / samples;
    }
    /// Share of the samples of a circle near a colour.
    double ringShare(double cx, double cy, double radius, Rgb colour, int tolerance) const {
        int hits = 0;
        constexpr int kSamples = 180;
        for (int i = 0; i < kSamples; ++i) {
            const double a = i * 2 * 3.14159265358979 / kSamples;
            hits +=
                near(at(cx + radius * std::cos(a), cy + radius * std::sin(a)), colour, tolerance);
        }
        return static_cast<double>(hits) / kSamples;
    }

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && fs::exists(fs::path(dir) / program)) {
            return true;
        }
    }
    return false;
}

class ClientScreenshot : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        if (!onPath("xvfb-run")) {
            GTEST_SKIP()
                << "xvfb-run is missing: install the xvfb and xauth packages (scripts/setup does)";
        }
        dir = fs::temp_directory_path() /
              ("marbolt-screenshot-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) {
            fs::remove_all(dir);
        }
    }

    /// Runs the client with these flags in a fresh data folder; returns its exit status.
    int runClient(const std::string& flags) {
        // Parallel test programs look for a free display from different starting numbers.
        static int launches = 0;
        const int firstDisplay = 100 + static_cast<int>(::getpid() % 300) * 3 + launches++;
        // Leak checks of sanitizer builds would count the system libraries' caches at exit.
        const std::string command =
            "cd '" + dir.string() + "' && XDG_DATA_HOME='" + dir.string() +
            "' SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
            "timeout 60 xvfb-run -a -n " +
            std::to_string(firstDisplay) +
            " -s '-screen 0 800x1100x24' '" MARBOLT_CLIENT_BINARY "' " + flags +
            " > client.log 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /// Runs two clients with these flags side by side on one display, each with its own data
    /// folder and log (a.log, b.log); returns the exit status of the pair.
    int runTwoClients(const std::string& flags) {
        static int launches = 0;
        const int firstDisplay = 1300 + static_cast<int>(::getpid() % 300) * 3 + launches++;
        const std::string client = "'" MARBOLT_CLIENT_BINARY "' " + flags;
        const std::string command =
            "cd '" + dir.string() + "' && XDG_DATA_HOME='" + dir.string() +
            "' SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
            "timeout 60 xvfb-run -a -n " +
            std::to_string(firstDisplay) + " -s '-screen 0 800x1100x24' sh -c \"" + client +
            " --profile a --screenshot a.png > a.log 2>&1 & " + client +
            " --profile b --screenshot b.png > b.log 2>&1 & wait\" > pair.log 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log(const std::string& name) const {
        std::ifstream in(dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The pawns resting in a yard wear the yard's colour: no other player colour shows there.
void expectPawnsMatchTheirYard(const Screenshot& shot, double x, double y, int yardColour) {
    for (int c = 0; c < 4; ++c) {
        if (c != yardColour) {
            EXPECT_LT(shot.share(x, y, 110, kPlayerColours[static_cast<std::size_t>(c)]), 0.02)
                << kColourNames[c] << " pawns in the " << kColourNames[yardColour] << " yard";
        }
    }
}

TEST_F(ClientScreenshot, AnAutoplayedMatchShowsTheBoardThePawnsInTheirCornersAndARunningClock) {
    ASSERT_EQ(runClient("--autoplay --seed 11 --window 540x960 --screenshot match.png --after 3"),
              0)
        << "see " << (dir / "client.log");
    Screenshot shot(dir / "match.png");
    ASSERT_TRUE(shot.loaded());
    EXPECT_EQ(shot.width(), 540);
    EXPECT_EQ(shot.height(), 960);

    // Each yard corner of the board (660 units wide around (360, 650)) shows one player colour,
    // and the four corners show all four.
    const std::array<std::array<double, 2>, 4> yards = {
        {{162, 452}, {162, 848}, {558, 848}, {558, 452}}};
    std::array<bool, 4> seen{};
    for (const auto& [x, y] : yards) {
        int best = -1;
        double bestShare = 0;
        for (int c = 0; c < 4; ++c) {
            const double s = shot.share(x, y, 110, kPlayerColours[static_cast<std::size_t>(c)]);
            if (s > bestShare) {
                best = c;
                bestShare = s;
            }
        }
        std::printf("yard %.0f,%.0f: %s %.3f\n", x, y, best >= 0 ? kColourNames[best] : "-",
                    bestShare);
        SCOPED_TRACE("yard at " + std::to_string(x) + "," + std::to_string(y));
        ASSERT_GE(best, 0);
        EXPECT_GT(bestShare, 0.05) << kColourNames[best];
        seen[static_cast<std::size_t>(best)] = true;
        expectPawnsMatchTheirYard(shot, x, y, best);
    }
    EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true}));

    // The centre of the board, where the four home triangles meet.
    for (int c = 0; c < 4; ++c) {
        EXPECT_GT(shot.share(360, 650, 40, kPlayerColours[static_cast<std::size_t>(c)]), 0.05)
            << "centre lacks " << kColourNames[c];
    }

    // One seat panel carries the running turn clock around its avatar.
    const std::array<std::array<double, 2>, 4> avatars = {
        {{95, 208}, {95, 1108}, {625, 1108}, {625, 208}}};
    double clock = 0;
    for (const auto& [x, y] : avatars) {
        clock = std::max(clock, shot.ringShare(x, y, 62, kClockGreen, 70));
        std::printf("clock ring around %.0f,%.0f: %.3f\n", x, y,
                    shot.ringShare(x, y, 62, kClockGreen, 70));
    }
    EXPECT_GT(clock, 0.2) << "no panel shows a turn clock";
}

TEST_F(ClientScreenshot, TwoWindowsOnOneScreenBothPlayWhileOnlyOneHasTheFocus) {
    // A window that opens takes the focus from the other, which would stop as a phone's app
    // leaving the screen does.
    ASSERT_EQ(runTwoClients("--autoplay --run-unfocused --seed 5 --window 405x720 --after 5 "
                            "--trace-startup"),
              0)
        << "see " << dir;
    for (const char* name : {"a.log", "b.log"}) {
        EXPECT_NE(log(name).find("local dice ready"), std::string::npos) << name << ":\n"
                                                                         << log(name);
    }
}

TEST_F(ClientScreenshot, AQuarterTurnedBoardKeepsEveryPawnInItsOwnYard) {
    // Seed 5 draws a quarter turn of the board for a two-seat match.
    ASSERT_EQ(
        runClient(
            "--autoplay --seats 2 --seed 5 --window 540x960 --screenshot turned.png --after 1.5"),
        0)
        << "see " << (dir / "client.log");
    Screenshot shot(dir / "turned.png");
    ASSERT_TRUE(shot.loaded());
    const std::array<std::array<double, 2>, 4> yards = {
        {{162, 452}, {162, 848}, {558, 848}, {558, 452}}};
    for (const auto& [x, y] : yards) {
        SCOPED_TRACE("yard at " + std::to_string(x) + "," + std::to_string(y));
        int best = 0;
        for (int c = 1; c < 4; ++c) {
            if (shot.share(x, y, 110, kPlayerColours[static_cast<std::size_t>(c)]) >
                shot.share(x, y, 110, kPlayerColours[static_cast<std::size_t>(best)])) {
                best = c;
            }
        }
        expectPawnsMatchTheirYard(shot, x, y, best);
    }
}

TEST_F(ClientScreenshot, AFastMatchEndsOnTheResultWindow) {
    ASSERT_EQ(
        runClient(
            "--autoplay --seats 2 --mode quick --time-scale 100 --seed 1 --screenshot results.png "
            "--on-results --after 40"),
        0)
        << "see " << (dir / "client.log");
    Screenshot shot(dir / "results.png");
    ASSERT_TRUE(shot.loaded());
    // The first-place badge (gold) on the first row, the second on the next; the board behind
    // the window is dimmed. The window of a two-seat table holds two rows, its buttons under them.
    const Rgb gold{236, 178, 40};
    std::printf("gold badge %.3f, green button %.3f\n", shot.share(134, 751, 20, gold),
                shot.share(360, 429, 40, {70, 190, 80}));
    EXPECT_GT(shot.share(134, 751, 20, gold), 0.1);
    const Rgb backMenuGreen{70, 190, 80};
    EXPECT_GT(shot.share(360, 429, 40, backMenuGreen), 0.1) << "no way back to the menu";
}

} // namespace
