#pragma once
// Behaviour attached to a scene object, called by the App in a fixed lifecycle order:
// Awake, OnEnable, Start (before the first Update), Update each frame, OnDisable, OnDestroy,
// and OnApplicationPause when the device is paused or resumed.

#include "platform/engine/callback.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class App;
class GameObject;

/// Base class of every component. A Ref to one reads empty once it is destroyed.
class Component : public Tracked {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    /// Called every frame. A component that does not override it is skipped after its first frame.
    virtual void Update() { updateIsEmpty_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    GameObject* gameObject() const { return gameObject_; }
    App& app() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    /// Enabled, on an object active in the hierarchy, and not being destroyed (defined with
    /// GameObject, in game_object.h).
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // Delayed calls by name; all stop when the component is destroyed. Scaled time.
    void Invoke(std::string_view name, float delaySeconds, Callback<void()> call);
    void InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds,
                         Callback<void()> call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    /// Runs a routine until its first wait; it resumes inside later frames and stops when
    /// the component is destroyed or StopAllCoroutines is called.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

private:
    friend class App;
    friend class GameObject;
    // Packed: a scene holds thousands of components and the frame loop walks them all.
    GameObject* gameObject_ = nullptr;
    std::uint64_t creationOrder_ = 0;
    static constexpr std::uint32_t kNoIndex = static_cast<std::uint32_t>(-1);
    std::uint32_t registryIndex_ = kNoIndex; // slot in the App's component list
    std::uint32_t updateIndex_ = kNoIndex;   // slot in the App's per-frame list
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;   // OnEnable ran and OnDisable has not yet
    bool destroyRequested_ = false; // goes at the end of the frame
    bool updateIsEmpty_ = false;    // the base Update ran: no per-frame work
    bool destroyed_ = false;
    bool activationDeferred_ = false; // waits in the App's build batch
};

} // namespace engine
