/*
 * Converts raw load progress into a fraction and shows it on a slider's fill image and a label.
 * Both go through LoadingFraction, so bar and text agree.
 */
#include "game/presentation/loading_display.h"

#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/ui/image.h"

#include <fmt/format.h>

#include <cmath>

namespace hl {

// A progress of 0.45 gives 0.5, and anything from 0.9 up gives 1.
float LoadingFraction(float progress) { return Clamp01(progress / 0.9f); }

std::string LoadingPercentText(float progress) {
  // Number formatting rounds halves away from zero.
  return fmt::format("{}%", std::lround(LoadingFraction(progress) * 100.0f));
}

void ShowLoadingProgress(Slider* slider, Text* label, float progress) {
  if (slider) {
    // The image is found by position, so reordering the slider's children breaks the bar; a
    // missing child or image just skips it.
    Transform* fillArea = slider->transform().GetChild(1);
    Transform* fill = fillArea ? fillArea->GetChild(0) : nullptr;
    if (Image* image = fill ? fill->gameObject().GetComponent<Image>() : nullptr)
      image->setFillAmount(LoadingFraction(progress));
  }
  if (label) label->setText(LoadingPercentText(progress));
}

}  // namespace hl
