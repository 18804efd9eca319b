/*
 * Turns a text script into a list of steps and plays them against the running App. Parsing needs
 * no App and rejects the whole script at its first bad line, so nothing is pressed before the
 * syntax has been checked. After that, frame hands the current step to attempt: a step that holds
 * moves next_ on, and one that does not is tried again next frame until its time runs out. A
 * timeout fills failure_, which also makes the script finished. The window's quit callback is
 * called when the last step holds and when a step fails.
 */
#include "ui_script.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/pointer.h"
#include "platform/engine/ui/text.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

using Verb = UiScriptStep::Verb;

// Words match whole and in lower case. A verb added here also needs a branch in attempt, because
// the default there counts a step as done once its target is shown.
const std::pair<const char*, Verb> kVerbs[] = {
    {"tap", Verb::Tap},
    {"wait-for", Verb::WaitFor},
    {"wait-gone", Verb::WaitGone},
    {"wait-scene", Verb::WaitScene},
    {"wait-until", Verb::WaitUntil},
    {"expect-text", Verb::ExpectText},
    {"print", Verb::Print},
    {"screenshot", Verb::Screenshot},
    {"timeout", Verb::Timeout},
};

// Strips '\r' as well, so scripts with Windows line ends parse the same. A line of blanks alone
// gives an empty string.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

/// The label the object shows: its own, or the first one among its children.
const engine::Text* textOf(const engine::GameObject* object) {
    // Searches depth first: the object itself, then each child's whole subtree in order. Hidden
    // children are not skipped, and object must not be null.
    if (const auto* text = object->getComponent<engine::Text>()) {
        return text;
    }
    for (std::size_t i = 0; i < object->childCount(); ++i) {
        if (const engine::Text* text = textOf(object->child(i))) {
            return text;
        }
    }
    return nullptr;
}

/// The middle of the object's rectangle on the canvas.
engine::Vec2 centreOf(const engine::GameObject* object) {
    const engine::Vec2 size = object->rectSize();
    // Local coordinates start at the pivot. With a size of 200 by 80, a pivot of (0, 0) puts the
    // middle at (100, 40) and a pivot of (0.5, 0.5) puts it at (0, 0).
    const engine::Vec2 middle{(0.5f - object->rect.pivot.x) * size.x,
                              (0.5f - object->rect.pivot.y) * size.y};
    return object->localToWorld().apply(middle);
}

// Takes null as not shown, and treats an object already marked for destruction as gone.
bool shown(const engine::GameObject* object) {
    return object != nullptr && object->activeInHierarchy() && !object->pendingDestroy();
}

} // namespace

engine::GameObject* findScriptTarget(engine::App& app, const std::string& path) {
    // A result may be inactive, so callers still have to check shown. For a path with a slash, the
    // scene wins over a persistent object of the same path.
    if (path.find('/') == std::string::npos) {
        return app.findIncludingInactive(path);
    }
    if (engine::GameObject* inScene = app.sceneRoot().findChild(path)) {
        return inScene;
    }
    return app.persistentRoot().findChild(path);
}

std::optional<UiScript> UiScript::parse(const std::string& text, std::string& error) {
    UiScript script;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Blank lines and comments count too, so the numbers in messages match the file.
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trimmed(line.substr(space));
        UiScriptStep step;
        step.line = number;
        step.source = line;
        // The flag is needed because a new step already has the verb Tap, which would hide an
        // unknown word.
        bool known = false;
        for (const auto& [name, verb] : kVerbs) {
            if (word == name) {
                step.verb = verb;
                known = true;
            }
        }
        if (!known) {
            error = "line " + std::to_string(number) + ": unknown step \"" + word + "\"";
            return std::nullopt;
        }
        if (step.verb == Verb::ExpectText) {
            // The path has no spaces; the expected text is the rest of the line, spaces kept.
            const auto gap = rest.find_first_of(" \t");
            step.target = rest.substr(0, gap);
            step.argument = gap == std::string::npos ? "" : trimmed(rest.substr(gap));
        } else {
            step.target = rest;
        }
        // Only the target is required. An expect-text without text keeps an empty argument and
        // waits for an empty label.
        if (step.target.empty()) {
            error = "line " + std::to_string(number) + ": \"" + word + "\" needs an argument";
            return std::nullopt;
        }
        if (step.verb == Verb::Timeout) {
            char* end = nullptr;
            const double seconds = std::strtod(step.target.c_str(), &end);
            // The end pointer rejects both "abc" and "5s"; the negated comparison rejects zero,
            // negative numbers and NaN.
            if (end == step.target.c_str() || *end != '\0' || !(seconds > 0)) {
                error = "line " + std::to_string(number) + ": timeout wants a number of seconds";
                return std::nullopt;
            }
        }
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<UiScript> UiScript::load(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), error);
}

void UiScript::frame(engine::App& app, const UiScriptWindow& window) {
    // Several steps can pass in one frame: a wait-for, an expect-text and a tap that all hold run
    // together, and the loop leaves after the tap.
    while (!finished()) {
        const UiScriptStep& step = steps_[next_];
        const double now = app.unscaledTime();
        // The clock starts at the step's first attempt, so a step that follows a tap starts its
        // wait on the next frame.
        if (!stepStarted_) {
            stepStarted_ = now;
        }
        std::string why;
        if (!attempt(app, step, window, why)) {
            // Checked only after a failed attempt, so a step that comes true late still passes,
            // and each step gets at least one try.
            if (now - *stepStarted_ > timeoutSeconds_) {
                char waited[32];
                std::snprintf(waited, sizeof waited, " after %g s", timeoutSeconds_);
                failure_ = "script line " + std::to_string(step.line) + " (" + step.source +
                           "): " + why + waited;
                if (window.quit) {
                    window.quit();
                }
            }
            return;
        }
        ++next_;
        stepStarted_.reset();
        if (finished() && window.quit) {
            window.quit();
        }
        // A press or a picture is the frame's one action: the game answers it first.
        if (step.verb == Verb::Tap || step.verb == Verb::Screenshot) {
            return;
        }
    }
}

// The order of the checks matters: verbs without an object come first, then those that accept a
// missing or hidden one, then those that need it on screen. A why may be set even when the step
// holds; frame reads it only on failure.
bool UiScript::attempt(engine::App& app, const UiScriptStep& step, const UiScriptWindow& window,
                       std::string& why) {
    if (step.verb == Verb::Timeout) {
        // parse has already validated the number. It stays in force until the next timeout step.
        timeoutSeconds_ = std::strtod(step.target.c_str(), nullptr);
        return true;
    }
    if (step.verb == Verb::Screenshot) {
        if (window.screenshot) {
            window.screenshot(step.target);
        }
        return true;
    }
    if (step.verb == Verb::WaitScene) {
        why = "the scene is " + app.scenes().activeSceneName();
        return app.scenes().activeSceneName() == step.target;
    }
    if (step.verb == Verb::WaitUntil) {
        const auto condition = window.conditions.find(step.target);
        // An unknown condition is not an immediate error; the step keeps waiting and fails by
        // timeout with this reason.
        if (condition == window.conditions.end()) {
            why = "the app knows no condition " + step.target;
            return false;
        }
        why = step.target + " does not hold";
        return condition->second();
    }
    engine::GameObject* target = findScriptTarget(app, step.target);
    if (step.verb == Verb::WaitGone) {
        why = "it is still shown";
        // A path that names nothing counts as gone, so the step also holds at once when the object
        // has yet to appear.
        return !shown(target);
    }
    if (target == nullptr) {
        why = "no object " + step.target;
        return false;
    }
    // Must precede the general check below, which would wait for the object to be shown. The flush
    // lets a caller reading through a pipe see the line at once.
    if (step.verb == Verb::Print && !shown(target)) {
        std::printf("hidden %s\n", step.target.c_str());
        std::fflush(stdout);
        return true;
    }
    if (!shown(target)) {
        why = step.target + " is not shown";
        return false;
    }
    switch (step.verb) {
    case Verb::WaitFor:
        return true;
    case Verb::Tap: {
        const auto* button = target->getComponent<engine::Button>();
        if (button == nullptr) {
            why = step.target + " is no button";
            return false;
        }
        // A disabled button is only a reason to wait; the tap goes through once it is enabled
        // within the timeout.
        if (!button->interactable || !button->isActiveAndEnabled()) {
            why = step.target + " cannot be pressed";
            return false;
        }
        // Where a finger would land: whatever lies on top there takes the press.
        const engine::Vec2 point = centreOf(target);
        const engine::PointerHit hit = engine::hitTest(app, point);
        if (hit.button != button) {
            why = step.target + " is covered by " +
                  (hit.object != nullptr ? hit.object->name : std::string("nothing"));
            return false;
        }
        engine::PointerInput finger(app);
        return finger.click(point);
    }
    case Verb::ExpectText:
    case Verb::Print: {
        const engine::Text* text = textOf(target);
        if (text == nullptr) {
            why = step.target + " shows no text";
            return false;
        }
        if (step.verb == Verb::Print) {
            // A label still empty has not been filled yet: nothing to report.
            if (text->text.empty()) {
                why = step.target + " is empty";
                return false;
            }
            std::printf("text %s: %s\n", step.target.c_str(), text->text.c_str());
            std::fflush(stdout);
            return true;
        }
        why = step.target + " reads \"" + text->text + "\"";
        // The whole label has to match exactly, including case and inner spaces.
        return text->text == step.argument;
    }
    default:
        return true;
    }
}
