/*
 * Staggers one animation: Start hides the image and schedules a callback that shows it and plays
 * the clip.
 */
#include "menu/menu_effect.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/image.h"

void MenuEffect::Start() {
    auto* image = gameObject()->getComponent<engine::Image>();
    auto* animator = gameObject()->getComponent<engine::Animator>();
    if (image == nullptr || animator == nullptr) {
        return;
    }
    // Hidden at once, so the picture does not stand still on screen during the wait.
    image->setEnabled(false);
    engine::Random& random = app().random();
    const float delay = random.range(0.f, 1.f);
    const float speed = random.range(0.1f, 0.3f);
    // The speed is drawn beforehand and captured by value; the captured pointers are to components
    // on this script's own object.
    Invoke("Show", delay, [image, animator, speed] {
        image->setEnabled(true);
        animator->speed = speed;
        animator->Play("Menu_Effect");
    });
}
