#pragma once
// One device: its clock, scheduler, scenes, stored settings, random generator, device calls,
// platform services and the game's singletons. Several Apps may live in one process; the one
// whose frame is running is App::current().

#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings.h"
#include "platform/engine/tween.h"

#include <cassert>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HeadlessDevice;
class HeadlessAudio;

/// How an App is set up.
struct AppConfig {
    std::string deviceName = "device";
    /// Name of the device's data folder under $XDG_DATA_HOME/marbolt/.
    std::string profile = "default";
    /// Settings file; empty means the profile's default file.
    std::filesystem::path settingsFile;
    /// False keeps the stored settings in memory only.
    bool persistSettings = true;
    std::uint64_t seed = 0x5eed;
    Vec2 canvasSize{720, 1280};
};

/// One device running the game.
class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The device whose frame is running (or that was made current); asserts there is one.
    static App& current() {
        assert(current_ != nullptr && "no App is current");
        return *current_;
    }
    static App* currentOrNull() { return current_; }
    /// Makes an App current for a scope (tests driving several devices).
    class Scope {
    public:
        explicit Scope(App& app);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        App* previous_;
    };

    // Frames and time
    /// Runs one frame that advances the clock by `deltaSeconds` of real time.
    void step(float deltaSeconds);
    float time() const { return static_cast<float>(time_); }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    double preciseTime() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    int frameCount() const { return frameCount_; }
    float timeScale = 1;
    /// Real seconds until the next frame has work: 0 while something animates, waits a frame or
    /// a scene load is pending; a large number when nothing is scheduled at all.
    double secondsUntilNextWork();
    static constexpr double kNothingScheduled = 1e9;

    // Objects
    /// A new object under `parent`, or at the root of the current scene.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    GameObject& sceneRoot() { return *sceneRoot_; }
    GameObject& persistentRoot() { return *persistentRoot_; }
    /// Moves the object's root to the persistent root, so it survives scene loads.
    void DontDestroyOnLoad(GameObject* object);
    /// Destroys at the end of the frame.
    void destroy(GameObject* object);
    void destroy(Component* component);
    /// The first active object with this name, scene first, then the survivors.
    GameObject* find(std::string_view name) const;
    /// The same, inactive objects included.
    GameObject* findIncludingInactive(std::string_view name) const;
    /// Holds back Awake/OnEnable of components added while it lives, then runs them in the order
    /// they were added: a whole tree is built before any of its components wakes.
    class BuildBatch {
    public:
        explicit BuildBatch(App& app);
        ~BuildBatch();
        BuildBatch(const BuildBatch&) = delete;
        BuildBatch& operator=(const BuildBatch&) = delete;

    private:
        App& app_;
    };

    // Facilities
    SceneManager& scenes() { return scenes_; }
    Settings& settings() { return *settings_; }
    Random& random() { return random_; }
    Console& console() { return console_; }
    Device& device() { return *device_; }
    AudioOutput& audio() { return *audio_; }
    TweenRunner& tweens() { return tweens_; }
    /// Keys pressed for the frame that runs next.
    Input& input() { return input_; }
    Scheduler& scheduler() { return scaled_; }
    Scheduler& realtimeScheduler() { return unscaled_; }
    void setDevice(std::unique_ptr<Device> device) { device_ = std::move(device); }
    void setAudio(std::unique_ptr<AudioOutput> audio) { audio_ = std::move(audio); }
    /// The recording backends, when this App runs headless.
    HeadlessDevice* headlessDevice() const;
    HeadlessAudio* headlessAudio() const;
    /// Master volume applied to every sound (0..1).
    float masterVolume = 1;
    Vec2 canvasSize() const { return config_.canvasSize; }
    const AppConfig& config() const { return config_; }

    /// Pauses or resumes the device: OnApplicationPause on every component; settings are saved
    /// when pausing.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    /// Called at the start of every frame, before Start and Update (network clients deliver
    /// their queued callbacks here).
    int addFrameService(std::function<void()> service);
    void removeFrameService(int id);

    // Game singletons and single-instance components
    /// The one T of this device, created on first use, destroyed with the App.
    template <class T> T& singleton() {
        const std::size_t slot = typeSlot<T>();
        if (slot < singletons_.size() && singletons_[slot]) [[likely]] {
            return *static_cast<T*>(singletons_[slot].get());
        }
        return createSingleton<T>();
    }
    /// The component registered as the instance of T, or null. Cleared when it is destroyed.
    template <class T> T* instance() const {
        const std::size_t slot = typeSlot<T>();
        return slot < instances_.size() ? static_cast<T*>(instances_[slot]) : nullptr;
    }
    template <class T> void setInstance(T* component) { slotFor<T>(instances_) = component; }
    /// A platform service registered under its interface type T, or null.
    template <class T> T* service() const {
        const std::size_t slot = typeSlot<T>();
        return slot < services_.size() ? static_cast<T*>(services_[slot].get()) : nullptr;
    }
    template <class T> void setService(std::shared_ptr<T> service) {
        slotFor<T>(services_) = std::move(service);
    }

    // Used by components and routines
    void componentAttached(Component* component);
    void componentEnabledChanged(Component* component);
    void hierarchyActivityChanged(GameObject* object, bool active);
    RoutineId startRoutine(Component* owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutines(const Component* owner);
    void resumeRoutineAfter(RoutineId id, std::coroutine_handle<> h, double seconds, bool scaled);
    void resumeRoutineNextFrame(RoutineId id, std::coroutine_handle<> h);
    void resumeRoutineWhen(RoutineId id, std::coroutine_handle<> h,
                           std::function<bool()> condition);
    Component* routineOwner(RoutineId id) const;
    /// Something that animates every frame holds frames (+1) and lets go (-1).
    void holdFrames(int delta) { framesHeld_ += delta; }

    /// Components alive on this device, in creation order (destroyed ones are skipped).
    std::vector<Component*> liveComponents() const;

private:
    // Inline, so that the game's Instance lookups, made thousands of times a match, cost a load.
    static inline thread_local App* current_ = nullptr;

    static std::size_t nextTypeSlot();
    template <class T> static std::size_t typeSlot() {
        static const std::size_t slot = nextTypeSlot();
        return slot;
    }
    // Kept apart from singleton(), so its every-call path stays a few loads.
    template <class T> [[gnu::noinline]] T& createSingleton() {
        std::shared_ptr<void>& slot = slotFor<T>(singletons_);
        if (!slot) {
            slot = std::make_shared<T>();
            singletonOrder_.push_back(slot);
        }
        return *static_cast<T*>(slot.get());
    }
    template <class T, class Slot> static Slot& slotFor(std::vector<Slot>& slots) {
        const std::size_t slot = typeSlot<T>();
        if (slot >= slots.size()) {
            slots.resize(slot + 1);
        }
        return slots[slot];
    }

    void activate(Component* component);
    void deactivate(Component* component);
    void runStarts();
    void runUpdates();
    void runRoutineWaits();
    void resumeRoutine(RoutineId id, std::coroutine_handle<> h);
    /// Destroyed, or going at the end of this frame with itself or an ancestor object.
    static bool dying(const Component* component);
    void flushDestroyed();
    void tearDown(GameObject* object);
    void tearDown(Component* component);
    void loadPendingScene();
    void compactComponents();
    void indexUpdatables();

    struct RoutineRecord {
        Component* owner = nullptr;
        Routine::Handle handle;
        // The timed call that will resume it, if it waits for seconds; not one of the owner's
        // named calls, so CancelInvoke leaves it alone.
        Scheduler* wakeScheduler = nullptr;
        Scheduler::Id wakeCall = 0;
    };
    struct Waiter {
        RoutineId id;
        std::coroutine_handle<> handle;
        std::function<bool()> condition; // empty: the next frame
        int frame;                       // registered in this frame; resumes in a later one
    };

    AppConfig config_;
    Console console_;
    Random random_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<AudioOutput> audio_;
    SceneManager scenes_;
    Scheduler scaled_;
    Scheduler unscaled_;
    TweenRunner tweens_;
    Input input_;

    std::unique_ptr<GameObject> sceneRoot_;
    std::unique_ptr<GameObject> persistentRoot_;
    std::vector<Component*> components_;
    std::vector<Component*>
        updatables_; // started components whose Update may do work, in creation order
    std::uint64_t nextCreationOrder_ = 0;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> deferredActivation_;
    int buildDepth_ = 0;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    bool tearingDownAll_ = false;

    // By id, which is starting order. Only a few routines live at once, and new ids are the
    // highest: a sorted list costs no allocation per routine, as a tree node would.
    using RoutineTable = std::vector<std::pair<RoutineId, RoutineRecord>>;
    RoutineTable routines_;
    RoutineTable::iterator findRoutine(RoutineId id);
    RoutineTable::const_iterator findRoutine(RoutineId id) const;
    RoutineId nextRoutineId_ = 1;
    RoutineId runningRoutine_ = 0;
    bool stopRunningRoutine_ = false;
    std::vector<Waiter> waiters_;

    std::vector<std::pair<int, std::function<void()>>> frameServices_;
    int nextFrameServiceId_ = 1;

    // Per-type slots, indexed by typeSlot<T>(): a lookup costs an index, not a hash.
    std::vector<std::shared_ptr<void>> singletons_;
    std::vector<std::shared_ptr<void>> singletonOrder_;
    std::vector<Component*> instances_;
    std::vector<std::shared_ptr<void>> services_;
    bool componentsRemoved_ = false;

    double time_ = 0;
    double unscaledTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    int frameCount_ = 0;
    bool inFrame_ = false;
    bool paused_ = false;
    int framesHeld_ = 0;
    struct ActivityScratch {
        std::vector<GameObject*> stack;
        std::vector<GameObject*> order;
    };
    // One per nesting level of activity changes; a deque, so growing keeps outer levels in place.
    std::deque<ActivityScratch> activityScratch_;
    std::size_t activityDepth_ = 0;
};

} // namespace engine
