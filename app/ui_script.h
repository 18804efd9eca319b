#pragma once
// A scripted walk through the game window, one step a line, run by the app's own frame loop:
//
//   tap PATH               press the object as a finger would, once it is on top and pressable
//   wait-for PATH          until the object is active on screen
//   wait-gone PATH         until it is gone or hidden
//   wait-scene NAME        until that scene is the active one
//   wait-until CONDITION   until a condition the app names holds (e.g. video-ready)
//   expect-text PATH TEXT  until the object's text reads TEXT
//   print PATH             once the object's text is filled in, writes "text PATH: TEXT" to
//                          stdout for the caller to check ("hidden PATH" when it is not shown)
//   screenshot FILE        saves the window content as a PNG
//   timeout SECONDS        how long the waits of the following steps may take (default 10)
//
// A PATH with a slash is a scene path ("Canvas/Shop/Close"), looked up in the scene and then
// among the objects that survive scene loads; a bare name is found anywhere. Empty lines and
// lines starting with '#' are skipped. A step that does not come true in time stops the script
// with a message naming its line.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class App;
class GameObject;
} // namespace engine

/// One parsed line of a script.
struct UiScriptStep {
    enum class Verb {
        Tap,
        WaitFor,
        WaitGone,
        WaitScene,
        WaitUntil,
        ExpectText,
        Print,
        Screenshot,
        Timeout
    };
    Verb verb = Verb::Tap;
    std::string target;   ///< the path, scene name, file or seconds
    std::string argument; ///< the expected text
    int line = 0;
    std::string source; ///< the line as written, for messages
};

/// What the script asks of the window around the App.
struct UiScriptWindow {
    std::function<void(const std::string& file)> screenshot;
    std::function<void()> quit;
    /// What `wait-until` may wait for, by name: states the screen does not show.
    std::map<std::string, std::function<bool()>> conditions;
};

/// Runs a parsed script step by step, one check per frame.
class UiScript {
public:
    /// Parses a script; on a bad line returns nothing and sets `error`.
    static std::optional<UiScript> parse(const std::string& text, std::string& error);
    /// Reads and parses a script file.
    static std::optional<UiScript> load(const std::string& path, std::string& error);

    /// Runs the steps that are due; call once per frame, inside the App's frame.
    void frame(engine::App& app, const UiScriptWindow& window);

    bool finished() const { return next_ >= steps_.size() || failed(); }
    bool failed() const { return !failure_.empty(); }
    /// Why the script stopped early, naming the step's line.
    const std::string& failure() const { return failure_; }
    const std::vector<UiScriptStep>& steps() const { return steps_; }

private:
    /// Whether the current step came true (and was carried out); sets `why` when it did not.
    bool attempt(engine::App& app, const UiScriptStep& step, const UiScriptWindow& window,
                 std::string& why);

    std::vector<UiScriptStep> steps_;
    std::size_t next_ = 0;
    double timeoutSeconds_ = 10;
    std::optional<double> stepStarted_; ///< unscaled time when the current step began waiting
    std::string failure_;
};

/// The object a script path names, or null.
engine::GameObject* findScriptTarget(engine::App& app, const std::string& path);
