#pragma once
// The loading display shared by every screen that loads a scene: p = clamp01(progress / 0.9)
// fills the slider's fill image (the first child of its second child) and the label shows
// p × 100 with no decimals followed by "%".
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <string>

namespace hl {

float LoadingFraction(float progress);
std::string LoadingPercentText(float progress);
// Either widget may be missing; the other is still updated.
void ShowLoadingProgress(Slider* slider, Text* label, float progress);

}  // namespace hl
