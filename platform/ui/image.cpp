/*
 * Guards the two ranged numbers of an image, its fill amount and fill origin. The setters check
 * values at run time and log what they refuse; Awake silently repairs whatever was put straight
 * into the members. An origin out of range is refused by its setter but clamped on waking.
 */
#include "platform/ui/image.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <algorithm>
#include <cmath>

namespace hl {

void Image::setFillAmount(float amount) {
  if (std::isnan(amount)) {
    LogErrorf("Image on '{}': fill amount must be a number; keeping {}", gameObject().path(), fillAmount_);
    return;
  }
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::setFillOrigin(int origin) {
  if (origin < 0 || origin > 3) {
    LogErrorf("Image on '{}': fill origin {} is outside 0..3; keeping {}", gameObject().path(), origin,
              fillOrigin_);
    return;
  }
  fillOrigin_ = origin;
}

void Image::Awake() {
  // NaN becomes a full image, 1; an amount of 1.7 also becomes 1, and an origin of 7 becomes 3.
  fillAmount_ = std::isnan(fillAmount_) ? 1.0f : std::clamp(fillAmount_, 0.0f, 1.0f);
  fillOrigin_ = std::clamp(fillOrigin_, 0, 3);
}

void Image::Register(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite_);
  t.field("imageType", &Image::type_);
  t.field("fillMethod", &Image::fillMethod_);
  t.field("fillOrigin", &Image::fillOrigin_).range(0, 3);
  t.field("fillClockwise", &Image::fillClockwise_);
  t.field("fillAmount", &Image::fillAmount_).range(0.0, 1.0);
  t.field("preserveAspect", &Image::preserveAspect_);
  t.op("SetFillAmount", &Image::setFillAmount);
  t.op("SetSprite", &Image::setSprite);
}

HL_REGISTER(Image, Graphic) { Image::Register(t); }

}  // namespace hl
