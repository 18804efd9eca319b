#pragma once
// A panel that shows only for a while: a toast, a short note.

#include "platform/engine/component.h"

/// Each time its object is shown, hides it again `delay` seconds later. Shown anew before then,
/// the wait starts over.
class DisablePanel : public engine::Component {
public:
    /// Seconds the object stays shown (scaled time).
    float delay = 2;

    void OnEnable() override;
    /// A hide still pending belongs to a show that is over.
    void OnDisable() override;
};
