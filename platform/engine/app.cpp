/*
 * Runs the frame loop and owns the object trees, component lifecycle, routines, timers and
 * settings. step() advances the clocks, loads a pending scene, then runs services, starts,
 * updates, timed calls, routine waits and tweens, and deletes destroyed objects last. Components
 * enter through componentAttached(), wake in activate() and leave through tearDown(), which takes
 * them out of the lists that hold raw pointers. During a frame the registry and update list get
 * empty slots instead of being shortened, so loops by index stay valid until compactComponents().
 */
#include "platform/engine/app.h"

#include "platform/engine/headless/headless_device.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>

namespace engine {

App::App(AppConfig config)
    : config_(std::move(config)), console_(config_.deviceName), random_(config_.seed),
      device_(std::make_unique<HeadlessDevice>()), audio_(std::make_unique<HeadlessAudio>()) {
    Scope scope(*this);
    std::filesystem::path file;
    // Without persistence the path stays empty; otherwise an explicit settings file wins over the
    // profile's default.
    if (config_.persistSettings) {
        file = config_.settingsFile.empty() ? Settings::defaultFile(config_.profile)
                                            : config_.settingsFile;
    }
    settings_ = std::make_unique<Settings>(file);
    sceneRoot_ = std::make_unique<GameObject>(*this, "Scene");
    sceneRoot_->rect.fill();
    persistentRoot_ = std::make_unique<GameObject>(*this, "DontDestroyOnLoad");
    persistentRoot_->rect.fill();
}

App::~App() {
    Scope scope(*this);
    // While this is set, tearDown() leaves the roots' children allocated, so a callback in one
    // tree can still reach objects of the other. The memory goes with the root resets below.
    tearingDownAll_ = true;
    // OnDestroy of a survivor may still build objects in the scene: tear down until none is left.
    const auto anyLive = [this] {
        return std::any_of(components_.begin(), components_.end(),
                           [](const Component* c) { return c != nullptr && !c->destroyed_; });
    };
    while (anyLive()) {
        tearDown(sceneRoot_.get());
        tearDown(persistentRoot_.get());
    }
    // Whatever routine is left goes in the order the routines were started.
    while (!routines_.empty()) {
        // stopRoutine() erases the entry, so the next one becomes the first.
        stopRoutine(routines_.begin()->first);
    }
    sceneRoot_.reset();
    persistentRoot_.reset();
    // Saved after the teardown so that values written by OnDisable and OnDestroy are included.
    settings_->save();
    instances_.clear();
    services_.clear();
    singletons_.clear();
    while (!singletonOrder_.empty()) {
        // Taken from the back one by one, because clearing a vector promises no order of
        // destruction.
        singletonOrder_.pop_back();
    }
}

// Each call hands out a new number, starting at 0. The counter is shared by all App instances, so
// a slot means the same in each of them.
std::size_t App::nextTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// The app that was current is kept before the body replaces it, so nested scopes unwind in reverse
// and end with the outermost one's predecessor.
App::Scope::Scope(App& app) : previous_(current_) {
    current_ = &app;
}

App::Scope::~Scope() {
    current_ = previous_;
}

App::BuildBatch::BuildBatch(App& app) : app_(app) {
    ++app_.buildDepth_;
}

App::BuildBatch::~BuildBatch() {
    // Only the outermost batch wakes anything: with two nested, the inner end takes the depth from
    // 2 to 1 and returns, the outer one reaches 0 and goes on. At depth 0 activate() runs the
    // callbacks instead of deferring them again.
    if (--app_.buildDepth_ > 0) {
        return;
    }
    // Components added during the batch wake in the order they were added; waking may add more.
    for (std::size_t i = 0; i < app_.deferredActivation_.size(); ++i) {
        Component* c = app_.deferredActivation_[i];
        // Cleared before the call so that the component can be queued again by a later batch, for
        // instance when its object is still inactive now.
        c->activationDeferred_ = false;
        if (!c->destroyed_) {
            app_.activate(c);
        }
    }
    app_.deferredActivation_.clear();
}

// Null when the device in use is of another kind; headlessAudio() works the same way.
HeadlessDevice* App::headlessDevice() const {
    return dynamic_cast<HeadlessDevice*>(device_.get());
}

HeadlessAudio* App::headlessAudio() const {
    return dynamic_cast<HeadlessAudio*>(audio_.get());
}

// ---------------------------------------------------------------------------------------------
// Frames

void App::step(float deltaSeconds) {
    Scope scope(*this);
    inFrame_ = true;
    // A negative delta counts as 0, so neither clock runs backwards.
    deltaSeconds = std::max(0.f, deltaSeconds);
    unscaledDeltaTime_ = deltaSeconds;
    // With a delta of 0.02 and a timeScale of 0.5, the scaled clock gains 0.01 and the unscaled
    // one 0.02. A timeScale of 0 stops the scaled clock only.
    deltaTime_ = deltaSeconds * std::max(0.f, timeScale);
    unscaledTime_ += unscaledDeltaTime_;
    time_ += deltaTime_;
    // Counted up before any callback runs: routine waits compare this number to tell a wait made
    // in this frame from an older one.
    ++frameCount_;

    // Loading comes before runStarts(), so active components of the new scene get Start and their
    // first Update in this same frame.
    loadPendingScene();
    for (std::size_t i = 0; i < frameServices_.size(); ++i) {
        // A copy, because the service may add or remove services, itself included, and so move or
        // destroy the stored function while it runs.
        auto service = frameServices_[i].second;
        service();
    }
    runStarts();
    runUpdates();
    scaled_.runDue(time_);
    unscaled_.runDue(unscaledTime_);
    runRoutineWaits();
    tweens_.advance(deltaTime_);
    // Destruction waits until the callbacks above are done, so objects destroyed during them stay
    // allocated until here. Compaction follows because teardown leaves empty slots behind.
    flushDestroyed();
    compactComponents();
    input_.endFrame();
    inFrame_ = false;
}

double App::secondsUntilNextWork() {
    // These need the very next frame, whatever the timers say. Waiters count too, since their
    // conditions are polled once per frame.
    if (scenes_.loadPending() || !pendingStart_.empty() || !waiters_.empty() || tweens_.active() ||
        framesHeld_ > 0) {
        return 0;
    }
    double best = kNothingScheduled;
    if (auto due = scaled_.nextDue(); due && timeScale > 0) {
        // Scaled time is turned into real time: a call due in 1 scaled second at timeScale 0.5 is
        // 2 real seconds away. At timeScale 0 it would never come due, so it is left out above.
        best = std::min(best, (*due - time_) / timeScale);
    }
    if (auto due = unscaled_.nextDue()) {
        best = std::min(best, *due - unscaledTime_);
    }
    // An overdue call gives a negative distance, which becomes 0.
    return std::max(0.0, best);
}

void App::runStarts() {
    // Only the components waiting now; ones added by a Start begin next frame.
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    // Marks where the part already in creation order ends and this frame's newcomers begin.
    const std::size_t updatablesBefore = updatables_.size();
    for (Component* c : batch) {
        // The batch has left pendingStart_, so tearDown() can't take a component out of it. A
        // component switched off and on by an earlier Start may also be queued again, and started_
        // keeps its Start from running twice.
        if (c->destroyed_ || c->started_) {
            continue;
        }
        if (!c->isActiveAndEnabled()) {
            continue; // OnEnable queues it again
        }
        // Set before Start so that a component which disables and enables itself inside it isn't
        // queued for another.
        c->started_ = true;
        updatables_.push_back(c);
        c->Start();
    }
    if (updatables_.size() != updatablesBefore) {
        // Updates run in creation order, whenever each component started.
        const auto byCreation = [](const Component* a, const Component* b) {
            return a->creationOrder_ < b->creationOrder_;
        };
        // Only the new tail is sorted, then merged with the ordered front: 1, 4, 7 followed by 5,
        // 2 becomes 1, 4, 7 and 2, 5, then 1, 2, 4, 5, 7.
        const auto middle = updatables_.begin() + static_cast<std::ptrdiff_t>(updatablesBefore);
        std::sort(middle, updatables_.end(), byCreation);
        std::inplace_merge(updatables_.begin(), middle, updatables_.end(), byCreation);
        indexUpdatables();
    }
}

// Needed after each reordering or removal in updatables_: tearDown() uses the index to empty a
// component's slot without a search.
void App::indexUpdatables() {
    for (std::size_t i = 0; i < updatables_.size(); ++i) {
        updatables_[i]->updateIndex_ = static_cast<std::uint32_t>(i);
    }
}

void App::runUpdates() {
    const std::size_t count = updatables_.size();
    bool drop = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updatables_[i];
        // The slot is empty when the component was torn down after it joined the list.
        if (c != nullptr && c->isActiveAndEnabled()) {
            c->Update();
        }
        // Read after Update(), so a flag that changes during the call counts in this frame.
        drop = drop || c == nullptr || c->updateIsEmpty_;
    }
    // Components without per-frame work leave the list; the order of the rest stays.
    if (drop) {
        for (Component* c : updatables_) {
            if (c != nullptr && c->updateIsEmpty_) {
                c->updateIndex_ = Component::kNoIndex;
            }
        }
        updatables_.erase(
            std::remove_if(updatables_.begin(), updatables_.end(),
                           [](Component* c) { return c == nullptr || c->updateIsEmpty_; }),
            updatables_.end());
        indexUpdatables();
    }
}

void App::compactComponents() {
    // Frames without a teardown stop here and pay for no scan.
    if (!componentsRemoved_) {
        return;
    }
    componentsRemoved_ = false;
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                      components_.end());
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Removal shifts the entries behind it, so their stored positions are renewed.
        components_[i]->registryIndex_ = static_cast<std::uint32_t>(i);
    }
    updatables_.erase(std::remove(updatables_.begin(), updatables_.end(), nullptr),
                      updatables_.end());
    indexUpdatables();
}

// Returns a snapshot, so callers can run callbacks that add components without disturbing the
// loop.
std::vector<Component*> App::liveComponents() const {
    std::vector<Component*> out;
    for (Component* c : components_) {
        if (c != nullptr && !c->destroyed_) {
            out.push_back(c);
        }
    }
    return out;
}

void App::setPaused(bool paused) {
    Scope scope(*this);
    paused_ = paused;
    for (Component* c : liveComponents()) {
        // The snapshot may be out of date by now: an earlier callback can have ended this
        // component. One that never woke isn't told about the pause.
        if (c->awoken_ && !c->destroyed_) {
            c->OnApplicationPause(paused);
        }
    }
    if (paused) {
        // Saved after the callbacks, so what they wrote on pausing reaches the file as well.
        settings_->save();
    }
}

int App::addFrameService(std::function<void()> service) {
    // An id rather than a position, because positions shift when another service is removed.
    const int id = nextFrameServiceId_++;
    frameServices_.emplace_back(id, std::move(service));
    return id;
}

void App::removeFrameService(int id) {
    frameServices_.erase(std::remove_if(frameServices_.begin(), frameServices_.end(),
                                        [id](const auto& s) { return s.first == id; }),
                         frameServices_.end());
}

// ---------------------------------------------------------------------------------------------
// Objects and lifecycle

GameObject* App::createObject(std::string name, GameObject* parent) {
    // An object without a parent belongs to the current scene and goes when the next one loads.
    GameObject* owner = parent != nullptr ? parent : sceneRoot_.get();
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    object->parent_ = owner;
    object->activeInHierarchy_ = owner->activeInHierarchy_;
    // Created under a dying object, it dies with it.
    object->pendingDestroy_ =
        owner->pendingDestroy_ && owner != sceneRoot_.get() && owner != persistentRoot_.get();
    GameObject* raw = object.get();
    owner->children_.push_back(std::move(object));
    return raw;
}

void App::DontDestroyOnLoad(GameObject* object) {
    // Climbs to the topmost ancestor below a root, because the whole tree has to move: a child
    // kept alone would lose its parents. A tree already under the persistent root stays where it
    // is.
    GameObject* root = object;
    while (root->parent_ != nullptr && root->parent_ != sceneRoot_.get() &&
           root->parent_ != persistentRoot_.get()) {
        root = root->parent_;
    }
    if (root->parent_ == sceneRoot_.get()) {
        root->setParent(persistentRoot_.get());
    }
}

void App::componentAttached(Component* component) {
    // This number only grows and decides the order of updates, even for components that start much
    // later.
    component->creationOrder_ = nextCreationOrder_++;
    component->registryIndex_ = static_cast<std::uint32_t>(components_.size());
    components_.push_back(component);
    // Comes last because Awake may attach further components, which need the registry and its
    // counters up to date.
    activate(component);
}

void App::componentEnabledChanged(Component* component) {
    if (component->enabled_) {
        activate(component);
    } else {
        deactivate(component);
    }
}

void App::activate(Component* c) {
    // Nothing is lost by returning: hierarchyActivityChanged() calls again once the object becomes
    // active.
    if (c->destroyed_ || !c->gameObject_->activeInHierarchy()) {
        return;
    }
    if (buildDepth_ > 0) {
        // The flag keeps a component from entering the list twice when it is switched several
        // times during one batch.
        if (!c->activationDeferred_) {
            c->activationDeferred_ = true;
            deferredActivation_.push_back(c);
        }
        return;
    }
    Scope scope(*this);
    if (!c->awoken_) {
        // Set before the call, so switching the object off and on inside Awake doesn't run Awake
        // again.
        c->awoken_ = true;
        c->Awake();
        // Awake may have switched off its own object, in which case OnEnable waits for the next
        // activation.
        if (c->destroyed_ || !c->gameObject_->activeInHierarchy()) {
            return;
        }
    }
    // A disabled component still gets Awake but no OnEnable. The second flag pairs each OnEnable
    // with one OnDisable, so repeated calls do nothing.
    if (c->enabled_ && !c->onEnableCalled_) {
        c->onEnableCalled_ = true;
        c->OnEnable();
        // Start runs once in a lifetime; later enabling only brings OnEnable.
        if (!c->started_) {
            pendingStart_.push_back(c);
        }
    }
}

void App::deactivate(Component* c) {
    // A component that never started waits for its next OnEnable, not for a frame.
    pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c),
                        pendingStart_.end());
    if (c->onEnableCalled_) {
        // Cleared before OnDisable so that a nested deactivation doesn't call it a second time.
        c->onEnableCalled_ = false;
        Scope scope(*this);
        c->OnDisable();
    }
}

void App::hierarchyActivityChanged(GameObject* object, bool active) {
    if (object->children_.empty()) {
        // Most switches are of a single picture: its own components are all there is to call.
        for (std::size_t i = 0; i < object->components_.size(); ++i) {
            Component* c = object->components_[i].get();
            if (active) {
                activate(c);
            } else {
                deactivate(c);
            }
        }
        return;
    }
    // Callbacks may change activity again: each nesting level has its own lists, kept between
    // calls so that a change costs no allocation.
    if (activityScratch_.size() <= activityDepth_) {
        activityScratch_.resize(activityDepth_ + 1);
    }
    ActivityScratch& scratch = activityScratch_[activityDepth_];
    ++activityDepth_;
    // Walk the objects whose activity follows this one: those active by themselves below it.
    std::vector<GameObject*>& stack = scratch.stack;
    std::vector<GameObject*>& order = scratch.order;
    stack.assign(1, object);
    order.clear();
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // An object switched off by itself was inactive before and stays so, and its subtree with
        // it. The object that changed is taken regardless, as its own switch is the cause.
        if (o != object && !o->activeSelf_) {
            continue;
        }
        order.push_back(o);
        // Pushed in reverse, so the stack gives siblings back in their order, each parent ahead of
        // its children.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    // The walk is finished before the first callback, so changes a callback makes to the tree
    // can't disturb it. activate() checks again whether each object is still active.
    for (std::size_t k = 0; k < order.size(); ++k) {
        GameObject* o = order[k];
        // Components may be added while we call them: index, not iterators.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (active) {
                activate(c);
            } else {
                deactivate(c);
            }
        }
    }
    --activityDepth_;
}

void App::destroy(GameObject* object) {
    // A second request for the same object, or for one inside a dying tree, changes nothing, and
    // the two roots can't be destroyed this way.
    if (object == nullptr || object->pendingDestroy_ || object == sceneRoot_.get() ||
        object == persistentRoot_.get()) {
        return;
    }
    // The whole subtree goes at the end of the frame: mark it now, so that every object can
    // tell at once that it is dying.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->pendingDestroy_ = true;
        for (auto& child : o->children_) {
            stack.push_back(child.get());
        }
    }
    // Only the top is queued: deleting it at the end of the frame deletes its subtree too.
    destroyObjects_.push_back(object);
}

void App::destroy(Component* component) {
    if (component == nullptr || component->destroyed_ || component->destroyRequested_) {
        return;
    }
    // Keeps the component in the list at most once, since a second entry would be read after the
    // first had freed it.
    component->destroyRequested_ = true;
    destroyComponents_.push_back(component);
}

void App::flushDestroyed() {
    // Callbacks during teardown may ask for more destruction, so this repeats until both lists are
    // empty. Swapping each list out first lets new requests gather without touching the loop in
    // progress.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Component*> components;
        components.swap(destroyComponents_);
        for (Component* c : components) {
            if (c->destroyed_ || c->gameObject_->pendingDestroy_) {
                continue; // goes with its object
            }
            // Teardown must come before the erase below, which frees the component: it removes the
            // pointers that other lists still hold.
            tearDown(c);
            auto& list = c->gameObject_->components_;
            list.erase(std::find_if(list.begin(), list.end(),
                                    [c](const auto& p) { return p.get() == c; }));
        }

        std::vector<GameObject*> objects;
        objects.swap(destroyObjects_);
        // Objects under another object being destroyed go with it.
        std::vector<GameObject*> tops;
        for (GameObject* o : objects) {
            bool underAnother = false;
            // If a parent and its child were both destroyed, only the parent is kept. Deleting it
            // frees the child, whose own entry would then dangle. All ancestors are checked before
            // anything is deleted.
            for (GameObject* p = o->parent_; p != nullptr; p = p->parent_) {
                if (p->pendingDestroy_) {
                    underAnother = true;
                    break;
                }
            }
            if (!underAnother) {
                tops.push_back(o);
            }
        }
        for (GameObject* o : tops) {
            tearDown(o);
            o->parent_->detachChild(o); // deletes the subtree
        }
    }
}

void App::tearDown(GameObject* object) {
    // OnDisable/OnDestroy may add objects or components to the dying tree: walk it again until
    // a pass finds nothing left to tear down.
    for (bool tornDownAny = true; tornDownAny;) {
        tornDownAny = false;
        std::vector<GameObject*> order;
        std::vector<GameObject*> stack{object};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // On a root the mark lasts only for this teardown, and createObject() ignores it
            // there, so an object built in the scene meanwhile isn't born dying.
            o->pendingDestroy_ = true;
            order.push_back(o);
            // Parents before their children, siblings in their order: a fixed order that follows
            // the tree, not the stack.
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
                stack.push_back(it->get());
            }
        }
        for (GameObject* o : order) {
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                // Components from an earlier pass are still in the list but already marked, so a
                // pass with no new ones ends the loop.
                if (!o->components_[i]->destroyed_) {
                    tearDown(o->components_[i].get());
                    tornDownAny = true;
                }
            }
        }
    }
    // The roots themselves stay; their children go.
    if (object == sceneRoot_.get() || object == persistentRoot_.get()) {
        object->pendingDestroy_ = false;
        if (!tearingDownAll_) {
            // Frees the old objects at once, after all their callbacks have run.
            object->children_.clear();
        }
    }
}

void App::tearDown(Component* c) {
    if (c->destroyed_) {
        return;
    }
    Scope scope(*this);
    // OnDisable comes before OnDestroy, and each runs only if its counterpart did: a component
    // that never woke gets neither. destroyed_ is set afterwards, so both callbacks still see a
    // live component.
    if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) {
        c->OnDestroy();
    }
    c->destroyed_ = true;
    c->endLife();
    // Timed calls, tweens and routines tied to the component end here, so that none reaches it
    // once its memory is freed.
    scaled_.cancel(c, {});
    unscaled_.cancel(c, {});
    tweens_.kill(c);
    stopRoutines(c);
    // Emptied rather than erased, so the other entries keep their positions.
    std::replace(instances_.begin(), instances_.end(), c, static_cast<Component*>(nullptr));
    // Both lists are compacted at the end of the frame; until then the slots stay empty.
    if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c) {
        components_[c->registryIndex_] = nullptr;
    }
    if (c->updateIndex_ < updatables_.size() && updatables_[c->updateIndex_] == c) {
        updatables_[c->updateIndex_] = nullptr;
    }
    componentsRemoved_ = true;
    pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c),
                        pendingStart_.end());
    // A request made before (or during) this teardown must not outlive the component.
    destroyComponents_.erase(std::remove(destroyComponents_.begin(), destroyComponents_.end(), c),
                             destroyComponents_.end());
    deferredActivation_.erase(
        std::remove(deferredActivation_.begin(), deferredActivation_.end(), c),
        deferredActivation_.end());
}

GameObject* App::find(std::string_view name) const {
    // The scene root is pushed last and therefore searched first. The search goes depth first in
    // sibling order and returns the first match.
    std::vector<GameObject*> stack{persistentRoot_.get(), sceneRoot_.get()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping here drops the whole subtree, so an active child of an inactive parent isn't
        // found.
        if (!o->activeSelf_ || o->pendingDestroy_) {
            continue;
        }
        if (o->name == name && o != sceneRoot_.get() && o != persistentRoot_.get()) {
            return o;
        }
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

GameObject* App::findIncludingInactive(std::string_view name) const {
    // The scene comes before the persistent objects here too, so a name present in both gives the
    // scene's object.
    if (GameObject* found = sceneRoot_->findDescendant(name)) {
        return found;
    }
    return persistentRoot_->findDescendant(name);
}

void App::loadPendingScene() {
    if (scenes_.pending_ < 0) {
        return;
    }
    const auto& scene = scenes_.scenes_[static_cast<std::size_t>(scenes_.pending_)];
    // Cleared before any callback runs, so a load requested by an OnDestroy or by the builder
    // stays pending for the next frame.
    scenes_.pending_ = -1;
    // Objects already marked for destruction go first, then the rest of the old scene.
    flushDestroyed();
    // Only the scene's tree goes; objects moved by DontDestroyOnLoad() hang under the other root
    // and stay.
    tearDown(sceneRoot_.get());
    compactComponents();
    // The name and index change before the builder runs, so the new objects already see their own
    // scene as the active one.
    scenes_.activeName_ = scene.name;
    scenes_.activeIndex_ = scene.buildIndex;
    ++scenes_.loads_;
    {
        // Holds back Awake and OnEnable until the builder has returned, so they find the scene
        // complete.
        BuildBatch batch(*this);
        scene.builder(*this);
    }
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId App::startRoutine(Component* owner, Routine routine) {
    // 0 means that nothing was started; no running routine has this id.
    if (!routine.valid() || owner == nullptr || owner->destroyed_) {
        return 0;
    }
    const RoutineId id = nextRoutineId_++;
    // From here the table owns the coroutine frame, and stopRoutine() is what destroys it.
    Routine::Handle handle = routine.release();
    handle.promise().id = id;
    // Ids only grow, so appending keeps the table sorted, which the binary search in findRoutine()
    // relies on.
    routines_.emplace_back(id, RoutineRecord{owner, handle});
    // Runs at once up to the first suspension. A routine that never suspends is already finished
    // and removed when its id is returned.
    resumeRoutine(id, handle);
    return id;
}

App::RoutineTable::iterator App::findRoutine(RoutineId id) {
    const auto it =
        std::lower_bound(routines_.begin(), routines_.end(), id,
                         [](const auto& entry, RoutineId key) { return entry.first < key; });
    return it != routines_.end() && it->first == id ? it : routines_.end();
}

App::RoutineTable::const_iterator App::findRoutine(RoutineId id) const {
    const auto it =
        std::lower_bound(routines_.begin(), routines_.end(), id,
                         [](const auto& entry, RoutineId key) { return entry.first < key; });
    return it != routines_.end() && it->first == id ? it : routines_.end();
}

// True from the moment destruction is requested, ahead of the teardown itself, so routines of a
// dying component don't run on.
bool App::dying(const Component* c) {
    if (c->destroyed_ || c->destroyRequested_) {
        return true;
    }
    return c->gameObject_ != nullptr && c->gameObject_->pendingDestroy_;
}

void App::resumeRoutine(RoutineId id, std::coroutine_handle<> h) {
    auto it = findRoutine(id);
    if (it == routines_.end() || dying(it->second.owner)) {
        return; // stopped while it waited, or stops with its component at the end of the frame
    }
    Scope scope(*this);
    // Routines can nest: when routine 3 starts routine 4, these become 4's values and then return
    // to 3's, including a stop already requested for 3.
    const RoutineId outer = runningRoutine_;
    const bool outerStop = stopRunningRoutine_;
    runningRoutine_ = id;
    stopRunningRoutine_ = false;
    h.resume();
    const bool stopRequested = stopRunningRoutine_;
    runningRoutine_ = outer;
    stopRunningRoutine_ = outerStop;
    // Looked up again because the resumed code may have started or stopped routines, which
    // invalidates iterators.
    it = findRoutine(id);
    // Completion is judged by the record's own handle, which need not be the one just resumed.
    // runningRoutine_ has been restored by now, so stopRoutine() destroys the frame instead of
    // only noting the request.
    if (it != routines_.end() && (it->second.handle.done() || stopRequested)) {
        stopRoutine(id);
    }
}

void App::stopRoutine(RoutineId id) {
    if (id == runningRoutine_ && id != 0) {
        stopRunningRoutine_ = true; // its frame is on the stack: destroy it once it suspends
        return;
    }
    auto it = findRoutine(id);
    if (it == routines_.end()) {
        return;
    }
    Routine::Handle top = it->second.handle;
    // Cancels the timed wake; otherwise secondsUntilNextWork() would still count a call with
    // nothing left to resume.
    if (it->second.wakeScheduler != nullptr) {
        it->second.wakeScheduler->cancel(it->second.wakeCall);
    }
    // The record goes before the frame, because destroying the frame runs destructors of its
    // locals, and those may call back into the routine table.
    routines_.erase(it);
    top.destroy();
}

void App::stopRoutines(const Component* owner) {
    // Gathered first, since stopRoutine() erases from the table being walked.
    std::vector<RoutineId> ids; // in starting order, as the map keeps them
    for (const auto& [id, record] : routines_) {
        if (record.owner == owner) {
            ids.push_back(id);
        }
    }
    for (RoutineId id : ids) {
        stopRoutine(id);
    }
}

Component* App::routineOwner(RoutineId id) const {
    auto it = findRoutine(id);
    return it == routines_.end() ? nullptr : it->second.owner;
}

void App::resumeRoutineAfter(RoutineId id, std::coroutine_handle<> h, double seconds, bool scaled) {
    auto it = findRoutine(id);
    if (it == routines_.end()) {
        return;
    }
    auto resume = [this, id, h] {
        if (auto record = findRoutine(id); record != routines_.end()) {
            // The call has fired, so there is nothing left to cancel if the routine is stopped
            // from now on.
            record->second.wakeScheduler = nullptr;
        }
        resumeRoutine(id, h);
    };
    Scheduler& scheduler = scaled ? scaled_ : unscaled_;
    // The clock must be the one its scheduler runs on. Waiting 2 scaled seconds from time 10 comes
    // due at 12, which takes 4 real seconds at timeScale 0.5.
    const double now = scaled ? time_ : unscaledTime_;
    it->second.wakeScheduler = &scheduler;
    it->second.wakeCall = scheduler.schedule(now + seconds, resume);
}

void App::resumeRoutineNextFrame(RoutineId id, std::coroutine_handle<> h) {
    // The frame number is stored because this may be called before runRoutineWaits() in the same
    // frame, which would otherwise resume the routine too early.
    waiters_.push_back({id, h, {}, frameCount_});
}

void App::resumeRoutineWhen(RoutineId id, std::coroutine_handle<> h,
                            std::function<bool()> condition) {
    waiters_.push_back({id, h, std::move(condition), frameCount_});
}

void App::runRoutineWaits() {
    // Waiters added while we resume wait for the next frame.
    std::vector<Waiter> batch;
    batch.swap(waiters_);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Waiter& w = batch[i];
        // Stopping a routine leaves its waiter behind; it is dropped here, before its handle is
        // touched.
        if (findRoutine(w.id) == routines_.end()) {
            continue;
        }
        // A wait made in frame 7 is put back during frame 7 and first considered in frame 8. A
        // condition is thus polled once per frame, starting with the frame after the wait began.
        if (w.frame == frameCount_ || (w.condition && !w.condition())) {
            waiters_.push_back(std::move(w));
            continue;
        }
        resumeRoutine(w.id, w.handle);
    }
}

} // namespace engine
