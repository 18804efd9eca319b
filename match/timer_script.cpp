/*
 * Adds frame time until totalTime is reached, showing the elapsed share on the picture, then hides
 * the overlay; enabling starts again from zero.
 */
#include "match/timer_script.h"

#include "platform/engine/app.h"
#include "platform/engine/ui/image.h"

void TimerScript::Update() {
    if (totalTime > currentTime) {
        currentTime += app().deltaTime();
        if (timerImage != nullptr) {
            timerImage->fillAmount = currentTime / totalTime;
        }
        return;
    }
    currentTime = totalTime;
    if (DisablerImage != nullptr) {
        DisablerImage->SetActive(false);
    }
}
