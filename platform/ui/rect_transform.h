#pragma once
// The anchored rectangle of a UI object, laid out inside its parent's rectangle. Anchors and
// pivot are fractions of the parent's size; anchoredPosition and sizeDelta are canvas units,
// turned into pixels by the canvas scale. Layout ignores the transform's rotation and scale.
#include "platform/core/component.h"

#include <glm/glm.hpp>

namespace hl {

class Canvas;
class SceneObject;

// Screen pixels, origin bottom-left, y up.
struct ScreenRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // The left and bottom edges belong to the rectangle, the right and top ones do not, so
  // neighbours sharing an edge never both contain a point.
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const ScreenRect&) const = default;
};

class RectTransform final : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // This rectangle inside `parent` (pixels) at `scale` pixels per canvas unit.
  ScreenRect RectIn(const ScreenRect& parent, float scale) const;
  // On screen, laid out from the root canvas down (see ScreenRectOf).
  ScreenRect screenRect() const;
  // Fills the parent exactly: anchors 0..1, no size delta, no offset.
  void Stretch();
};

// The screen rectangle of an object: its root canvas covers the whole screen (the engine's
// input screen size) at the canvas scale, and each object below is laid out in its parent.
// An object without a RectTransform fills its parent; outside any canvas the screen is the
// parent at scale 1.
ScreenRect ScreenRectOf(const SceneObject& object);
// Pixels per canvas unit for the object's root canvas; 1 outside any canvas.
float CanvasScaleOf(const SceneObject& object);

}  // namespace hl
