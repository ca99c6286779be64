/*
 * Works out how many pixels a canvas unit takes on a screen and which canvas heads a UI tree.
 * Canvases add themselves to the UISystem when enabled and leave it when disabled, nested ones
 * included.
 */
#include "platform/ui/canvas.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

#include <cmath>

namespace hl {

float Canvas::ScaleFor(glm::vec2 screen) const {
  float s = 1.0f;
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) {
    s = scaleFactor;
  } else if (referenceResolution.x > 0.0f && referenceResolution.y > 0.0f && screen.x > 0.0f &&
             screen.y > 0.0f) {
    // Blending the logarithms keeps a 2x-wide, 0.5x-high screen at scale 1 when the match is 0.5.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    float m = matchWidthOrHeight;
    // The registered range does not bind code that writes the field directly.
    m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
    // For a 1920x1080 reference on a 3840x1080 screen logW is 1 and logH is 0, so a match of 0
    // gives 2, 1 gives 1 and 0.5 gives about 1.41.
    s = std::exp2(logW + (logH - logW) * m);
  }
  // A zero, negative or runaway scale would make every rectangle degenerate.
  if (!std::isfinite(s) || s <= 1e-4f) s = 1e-4f;
  return s;
}

float Canvas::scale() const { return ScaleFor(Input::screenSize()); }

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() { UISystem::Get().AddCanvas(this); }
void Canvas::OnDisable() {
  if (Engine::exists()) UISystem::Get().RemoveCanvas(this);
}

Canvas* RootCanvasOf(const SceneObject& object) {
  Canvas* root = nullptr;
  // The walk goes on to the top without stopping at a match, so the highest canvas overwrites
  // those below it.
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

HL_REGISTER(Canvas, Behaviour) {
  t.field("sortingOrder", &Canvas::sortingOrder);
  t.field("uiScaleMode", &Canvas::uiScaleMode);
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0.0, 1.0);
  t.field("scaleFactor", &Canvas::scaleFactor).range(0.0001, 1000.0);
  t.opFn<int>("SetSortingOrder", [](Canvas& c, int order) { c.sortingOrder = order; });
}

}  // namespace hl
