#pragma once
// Pointer handling and the draw list of the retained UI. Each frame, right after the input
// step, every pointer (the mouse's primary button as id -1, each finger by its id) that went
// down is hit-tested against the widgets: the topmost raycast target under it (later canvases
// and later siblings on top; widgets under a canvas group that does not block raycasts let the
// pointer through, whatever their alpha) is the hit. Pointer-down goes to the components of
// the nearest object, from the hit upwards, that has a down handler; pointer-up later goes to
// that same object; drags go to the nearest drag handler. A click goes to the nearest Button
// above the hit when the pointer comes up over the same Button and it is interactable then.
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/input/screen_locator.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

#include <glm/glm.hpp>

#include <vector>

namespace hl {

class Button;
class Canvas;
class Graphic;
class SceneObject;

// One widget to draw, in draw order (back to front).
struct UIDrawItem {
  SceneObject* object = nullptr;
  const Graphic* graphic = nullptr;  // a Text or an Image
  ScreenRect rect;                   // pixels
  float alpha = 1.0f;                // the canvas groups' alpha, multiplied down
  glm::vec4 color{1.0f};             // the graphic's colour with its alpha × `alpha`
  bool interactable = true;          // by the canvas groups
  const Canvas* canvas = nullptr;    // the root canvas
  float scale = 1.0f;                // pixels per canvas unit
};

class UISystem final : public EngineSystem, public ScreenLocator {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem() override;
  // The current engine's UI system; throws std::logic_error when no engine exists.
  static UISystem& Get();

  // Whether the pointer is over a raycast target now: the mouse (-1) at the mouse position,
  // a finger at its touch of this frame (false when it has none).
  static bool IsPointerOverWidget(int pointerId = kMousePointerId);

  // The topmost raycast target under a screen point, or null.
  Graphic* Raycast(glm::vec2 screenPosition) const;
  // Visible widgets (enabled graphics on active objects whose colour alpha × group alpha is
  // above 0), back to front.
  std::vector<UIDrawItem> DrawList() const;
  // The same into `out` (cleared first), reusing its storage and the system's own: no heap
  // allocation once the buffers have grown to the scene's size.
  void DrawList(std::vector<UIDrawItem>& out) const;
  // Root canvases in draw order.
  std::vector<Canvas*> RootCanvases() const;

  void OnFrameBegin() override;
  std::optional<glm::vec2> ScreenCentreOf(const SceneObject& object) const override;
  std::optional<std::string> LabelTextOf(const SceneObject& object) const override;

  // Canvas bookkeeping, from Canvas::OnEnable / OnDisable.
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

 private:
  struct Node {
    SceneObject* object;
    const Canvas* canvas;
    ScreenRect rect;
    float scale;
    GroupState group;
  };
  struct Pointer {
    int id = kMousePointerId;
    bool down = false;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    Ref<SceneObject> pressObject;  // got the down; gets the up
    Ref<SceneObject> dragObject;
    Ref<Button> button;
  };
  std::vector<Node> Walk() const;
  void Walk(std::vector<Node>& nodes, std::vector<Canvas*>& roots) const;
  void RootCanvases(std::vector<Canvas*>& roots) const;
  void Visit(SceneObject& object, const Canvas* canvas, const ScreenRect& parent, float scale,
             GroupState group, bool isRoot, std::vector<Node>& out) const;
  SceneObject* HitObject(glm::vec2 position) const;
  Pointer& PointerFor(int id);
  void Down(int id, glm::vec2 position);
  void Drag(int id, glm::vec2 position);
  void Up(int id, glm::vec2 position, bool canceled);

  std::vector<Ref<Canvas>> canvases_;  // enabled canvases, in order of enabling
  std::vector<Pointer> pointers_;
  mutable std::vector<Node> drawNodes_;  // DrawList's scratch
  mutable std::vector<Canvas*> drawRoots_;
};

}  // namespace hl
