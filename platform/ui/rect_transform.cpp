/*
 * Computes where a UI object lands on the screen. ScreenRectOf gathers the objects from the target
 * up to its root canvas, then lays them out from the top down, each RectIn result serving as the
 * parent rectangle of the next. Nothing is cached, so each query costs a walk up the hierarchy and
 * reflects the current members.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

#include <vector>

namespace hl {

ScreenRect RectTransform::RectIn(const ScreenRect& parent, float scale) const {
  const glm::vec2 pMin = parent.min();
  const glm::vec2 pSize = parent.size();
  const glm::vec2 aMin = pMin + anchorMin * pSize;
  const glm::vec2 aMax = pMin + anchorMax * pSize;
  // Along x, with a parent 800 wide at 0, anchors and pivot 0.5, offset 10, sizeDelta 100 and
  // scale 2: size is 0 + 200, the pivot point 400 + 20 = 420, the left edge 420 - 100 = 320. With
  // the anchors apart, a negative sizeDelta insets the rectangle.
  const glm::vec2 size = (aMax - aMin) + sizeDelta * scale;
  const glm::vec2 pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition * scale;
  const glm::vec2 min = pivotPoint - size * pivot;
  return {min.x, min.y, size.x, size.y};
}

ScreenRect RectTransform::screenRect() const { return ScreenRectOf(gameObject()); }

void RectTransform::Stretch() {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  anchoredPosition = {0.0f, 0.0f};
  sizeDelta = {0.0f, 0.0f};
}

float CanvasScaleOf(const SceneObject& object) {
  const Canvas* root = RootCanvasOf(object);
  return root ? root->scale() : 1.0f;
}

ScreenRect ScreenRectOf(const SceneObject& object) {
  const glm::vec2 screen = Input::screenSize();
  const ScreenRect full{0.0f, 0.0f, screen.x, screen.y};
  // The chain from the object up to its root canvas (or the top of the hierarchy).
  const Canvas* root = RootCanvasOf(object);
  std::vector<const SceneObject*> chain;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    const SceneObject& o = t->gameObject();
    // The canvas object itself stays out of the chain: it covers the full screen whatever its own
    // RectTransform says.
    if (root && &o == &root->gameObject()) break;
    chain.push_back(&o);
  }
  const float scale = root ? root->ScaleFor(screen) : 1.0f;
  ScreenRect rect = full;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (const RectTransform* rt = (*it)->GetComponent<RectTransform>()) rect = rt->RectIn(rect, scale);
  return rect;
}

HL_REGISTER(RectTransform, Component) {
  t.animatedField("anchorMin", &RectTransform::anchorMin);
  t.animatedField("anchorMax", &RectTransform::anchorMax);
  t.animatedField("pivot", &RectTransform::pivot);
  t.animatedField("anchoredPosition", &RectTransform::anchoredPosition);
  t.animatedField("sizeDelta", &RectTransform::sizeDelta);
  t.opFn("Stretch", [](RectTransform& r) { r.Stretch(); });
}

}  // namespace hl
