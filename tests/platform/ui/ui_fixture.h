#pragma once
// Small UI scenes built in code: a canvas at one pixel per unit on the default 1280x720
// screen, and widgets placed by their bottom-left corner in pixels.
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/testkit/testkit.h"

#include <string>
#include <vector>

namespace hl::test {

// Records the pointer notifications it receives, as "down -1 @x,y" / "up 0 @x,y".
class PointerRecorder : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  void OnPointerDown(const PointerEvent& e) override { events.push_back(Describe("down", e)); }
  void OnPointerUp(const PointerEvent& e) override { events.push_back(Describe("up", e)); }
  std::vector<std::string> events;

 private:
  static std::string Describe(const char* what, const PointerEvent& e) {
    return std::string(what) + " " + std::to_string(e.pointerId) + " @" + std::to_string(int(e.position.x)) +
           "," + std::to_string(int(e.position.y));
  }
};

class UITest : public EngineTest {
 protected:
  Input& input() { return *engine().system<Input>(); }

  Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    Canvas* c = o->AddComponent<Canvas>();
    c->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    c->sortingOrder = sortingOrder;
    return c;
  }

  // A widget whose rectangle is (x, y, w, h) inside its parent, in parent units from the
  // parent's bottom-left corner; with an Image unless `image` is false.
  SceneObject* MakeWidget(const std::string& name, SceneObject* parent, float x, float y, float w, float h,
                          bool image = true) {
    SceneObject* o = SceneObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    if (image) o->AddComponent<Image>();
    return o;
  }
  SceneObject* MakeWidget(const std::string& name, Canvas* canvas, float x, float y, float w, float h,
                          bool image = true) {
    return MakeWidget(name, &canvas->gameObject(), x, y, w, h, image);
  }

  // Mouse press in one frame, release in the next, both at `down` / `up`.
  void Click(glm::vec2 down, glm::vec2 up) {
    input().MoveMouse(down);
    input().PressMouse(0);
    Frames(1);
    input().MoveMouse(up);
    input().ReleaseMouse(0);
    Frames(1);
  }
  void Click(glm::vec2 at) { Click(at, at); }

  std::string HitName(glm::vec2 at) {
    Graphic* g = UISystem::Get().Raycast(at);
    return g ? g->gameObject().name() : "";
  }
};

}  // namespace hl::test
