/*
 * Turns the frame's mouse and touch state into pointer hooks and button clicks, and flattens the
 * canvases into a list to draw. Both rest on one walk that takes root canvases in sorting order
 * and each object before its children, so its nodes run back to front: drawing reads them
 * forwards, hit-testing backwards. OnFrameBegin feeds Down, Drag and Up, which keep one record per
 * pointer id between frames. Handlers may change the scene while they run, so those records hold
 * objects through Ref.
 */
#include "platform/ui/ui_system.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

#include <algorithm>
#include <stdexcept>

namespace hl {

// Right after the input step, before the touch-input kit settles its buttons (order 2).
HL_ENGINE_SYSTEM(UISystem, 1);

namespace {
UISystem* g_ui = nullptr;

bool HasRaycastTarget(const SceneObject& o) {
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->isActiveAndEnabled() && g->raycastTarget())
      return true;
  return false;
}

// The nearest object, from `from` upwards, with an active and enabled component of kind I.
template <class I>
SceneObject* FindHandler(SceneObject* from) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
    SceneObject& o = t->gameObject();
    for (const auto& c : o.components())
      if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return &o;
  }
  return nullptr;
}

Button* FindButton(SceneObject* from) {
  SceneObject* o = FindHandler<Button>(from);
  return o ? o->GetComponent<Button>() : nullptr;
}

// Calls f on every active and enabled component of kind I on the object. The list is taken
// first: a handler may add, remove or deactivate components while the others wait.
template <class I, class F>
void Send(SceneObject* object, const char* hook, F f) {
  if (!object || object->destroyed()) return;
  std::vector<Ref<Component>> targets;
  for (const auto& c : object->components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.get();
    // The filter above ran before any handler did, so a component removed or switched off since
    // then is skipped here.
    if (!c || !c->isActiveAndEnabled()) continue;
    Engine::Guard(c, hook, [&] { f(*dynamic_cast<I*>(c)); });
  }
}
}  // namespace

UISystem::UISystem(Engine& /*engine*/) { g_ui = this; }

UISystem::~UISystem() {
  // Clears the slot only while it still names this system; one constructed later has already taken
  // it over.
  if (g_ui == this) g_ui = nullptr;
}

UISystem& UISystem::Get() {
  if (!g_ui) throw std::logic_error("UI used with no Engine");
  return *g_ui;
}

void UISystem::AddCanvas(Canvas* canvas) {
  // Removing first keeps a canvas listed once and puts it at the end, so it draws over earlier
  // canvases of equal sortingOrder.
  RemoveCanvas(canvas);
  canvases_.emplace_back(canvas);
}

void UISystem::RemoveCanvas(Canvas* canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == canvas; });
}

// ---- layout walk --------------------------------------------------------------------------

std::vector<Canvas*> UISystem::RootCanvases() const {
  std::vector<Canvas*> roots;
  RootCanvases(roots);
  return roots;
}

void UISystem::RootCanvases(std::vector<Canvas*>& roots) const {
  roots.clear();
  // Canvases A, B, C with orders 1, 0, 1 come out as B, A, C: the sort below swaps only on a
  // strictly smaller order, so equals stay in order of enabling.
  for (const Ref<Canvas>& r : canvases_) {
    Canvas* c = r.get();
    if (c && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  }
  // A stable insertion sort: a handful of canvases, and std::stable_sort would take a heap
  // buffer every frame.
  for (size_t i = 1; i < roots.size(); ++i)
    for (size_t j = i; j > 0 && roots[j]->sortingOrder < roots[j - 1]->sortingOrder; --j)
      std::swap(roots[j], roots[j - 1]);
}

// Appends the object and then its subtree, depth first. An inactive object ends the descent, so
// nothing below it is drawn or hit.
void UISystem::Visit(SceneObject& object, const Canvas* canvas, const ScreenRect& parent, float scale,
                     GroupState group, bool isRoot, std::vector<Node>& out) const {
  if (object.destroyed() || !object.activeInHierarchy()) return;
  // A nested canvas that is switched off hides its whole subtree. The root skips the test because
  // RootCanvases has already made it.
  if (!isRoot)
    if (const Canvas* nested = object.GetComponent<Canvas>(); nested && !nested->enabled()) return;
  // `group` is this call's own copy, so one child's groups do not leak into its siblings.
  group = ApplyGroupsOf(object, group);
  ScreenRect rect = parent;
  // The root keeps the full screen whatever its own RectTransform says; an object without one
  // hands its parent's rectangle on unchanged.
  if (!isRoot)
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) rect = rt->RectIn(parent, scale);
  // Pushed before the children: they then draw over their parent, and later siblings over earlier
  // ones.
  out.push_back({&object, canvas, rect, scale, group});
  for (Transform* child : object.transform().children())
    Visit(child->gameObject(), canvas, rect, scale, group, false, out);
}

std::vector<UISystem::Node> UISystem::Walk() const {
  std::vector<Node> nodes;
  std::vector<Canvas*> roots;
  Walk(nodes, roots);
  return nodes;
}

void UISystem::Walk(std::vector<Node>& nodes, std::vector<Canvas*>& roots) const {
  nodes.clear();
  RootCanvases(roots);
  const glm::vec2 screen = Input::screenSize();
  const ScreenRect full{0.0f, 0.0f, screen.x, screen.y};
  for (Canvas* c : roots) {
    // Groups above the canvas still count (a canvas may sit under a grouped object).
    GroupState above;
    if (Transform* p = c->transform().parent()) above = EffectiveGroupState(p->gameObject());
    Visit(c->gameObject(), c, full, c->ScaleFor(screen), above, true, nodes);
  }
}

SceneObject* UISystem::HitObject(glm::vec2 position) const {
  // Walks into a list of its own, leaving DrawList's scratch vectors alone. Read backwards, the
  // first match is the topmost; a node that fails a test is passed over, so what lies beneath it
  // can still be hit.
  const std::vector<Node> nodes = Walk();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if (it->group.blocksRaycasts && it->rect.Contains(position) && HasRaycastTarget(*it->object))
      return it->object;
  return nullptr;
}

Graphic* UISystem::Raycast(glm::vec2 screenPosition) const {
  SceneObject* o = HitObject(screenPosition);
  if (!o) return nullptr;
  // HitObject has found that such a graphic exists; this picks it out, the first in component
  // order if there are several.
  for (const auto& c : o->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled() && g->raycastTarget())
      return g;
  return nullptr;
}

std::vector<UIDrawItem> UISystem::DrawList() const {
  std::vector<UIDrawItem> items;
  DrawList(items);
  return items;
}

void UISystem::DrawList(std::vector<UIDrawItem>& items) const {
  items.clear();
  // Although const, this writes the two mutable scratch vectors, so calls on one system must not
  // overlap.
  Walk(drawNodes_, drawRoots_);
  for (const Node& n : drawNodes_) {
    for (const auto& c : n.object->components()) {
      auto* g = dynamic_cast<const Graphic*>(c.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      UIDrawItem item;
      item.object = n.object;
      item.graphic = g;
      item.rect = n.rect;
      item.alpha = n.group.alpha;
      item.color = g->color();
      // A colour alpha of 0.5 under a group alpha of 0.5 gives 0.25. A product of 0 drops the
      // widget from the list below, yet HitObject, which ignores alpha, can still find it.
      item.color.w *= n.group.alpha;
      item.interactable = n.group.interactable;
      item.canvas = n.canvas;
      item.scale = n.scale;
      if (item.color.w > 0.0f) items.push_back(item);
    }
  }
}

bool UISystem::IsPointerOverWidget(int pointerId) {
  glm::vec2 position;
  if (pointerId == kMousePointerId) {
    position = Input::mousePosition();
  } else {
    const Touch* t = Input::FindTouch(pointerId);
    if (!t) return false;
    position = t->position;
  }
  return Get().HitObject(position) != nullptr;
}

// ---- pointers -----------------------------------------------------------------------------

UISystem::Pointer& UISystem::PointerFor(int id) {
  // An unknown id gets a fresh record that is not down. Adding it may move the vector, so a
  // returned reference must not be used after anything that could add another pointer, handlers
  // included.
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back(Pointer{});
  pointers_.back().id = id;
  return pointers_.back();
}

void UISystem::Down(int id, glm::vec2 position) {
  SceneObject* hit = HitObject(position);
  SceneObject* downObject = FindHandler<IPointerDownHandler>(hit);
  Button* button = FindButton(hit);
  {
    Pointer& p = PointerFor(id);
    if (p.down) Up(id, p.position, true);  // a lost release: end the old press first
  }
  // Fetched again, since the handlers run by Up may have grown the vector and moved the record.
  Pointer& p = PointerFor(id);
  p.down = true;
  p.position = p.pressPosition = position;
  // With no down handler above the hit, the nearest up handler is remembered instead, so a widget
  // that listens only for releases still gets one.
  p.pressObject = downObject ? downObject : FindHandler<IPointerUpHandler>(hit);
  p.dragObject = FindHandler<IDragHandler>(hit);
  p.button = button;
  // A count rather than a flag, because several pointers may hold one button; Up takes this press
  // off again.
  if (button) ++button->pressCount_;
  PointerEvent e{id, position, glm::vec2(0.0f), position};
  // Sent last: the record is complete by now, and `p` is not touched after the handlers have run.
  Send<IPointerDownHandler>(downObject, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void UISystem::Drag(int id, glm::vec2 position) {
  Pointer& p = PointerFor(id);
  if (!p.down || position == p.position) return;
  // The movement is taken from the stored position before the next line replaces it: from (10, 10)
  // to (14, 10) gives (4, 0).
  PointerEvent e{id, position, position - p.position, p.pressPosition};
  p.position = position;
  Send<IDragHandler>(p.dragObject.get(), "OnDrag", [&](IDragHandler& h) { h.OnDrag(e); });
}

void UISystem::Up(int id, glm::vec2 position, bool canceled) {
  Pointer& p = PointerFor(id);
  if (!p.down) return;
  PointerEvent e{id, position, position - p.position, p.pressPosition};
  // Copied out because the record is reset next and must not be read once handlers run.
  Ref<SceneObject> pressObject = p.pressObject;
  Ref<Button> button = p.button;
  // The pointer is cleared before anything runs: a handler may press again or load a scene.
  p = Pointer{};
  // The reset put back the default id, the mouse's; without this line PointerFor would no longer
  // find the finger's record and could take it for the mouse's.
  p.id = id;
  p.position = position;
  Send<IPointerUpHandler>(pressObject.get(), "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  Button* b = button.get();
  if (!b) return;
  // The press is taken off before the click is judged, so a cancelled press or a disabled button
  // lets go too.
  if (b->pressCount_ > 0) --b->pressCount_;
  if (canceled || !b->isActiveAndEnabled() || !b->IsInteractable()) return;
  // Looked up afresh at the release point and after the OnPointerUp handlers, so leaving the
  // button and coming back still clicks, while a widget now covering it prevents the click.
  if (FindButton(HitObject(position)) != b) return;
  Engine::Guard(b, "onClick", [&] { b->onClick.Invoke(); });
}

std::optional<glm::vec2> UISystem::ScreenCentreOf(const SceneObject& object) const {
  if (!RootCanvasOf(object)) return std::nullopt;
  return ScreenRectOf(object).center();
}

std::optional<std::string> UISystem::LabelTextOf(const SceneObject& object) const {
  const Text* label = object.GetComponent<Text>();
  if (!label) return std::nullopt;
  return label->text();
}

void UISystem::OnFrameBegin() {
  // The mouse: a release and a new press in one frame leave it held (up, then down); a click
  // shorter than a frame leaves it up (down, then up).
  const glm::vec2 mouse = Input::mousePosition();
  const bool held = Input::GetMouseButton(0);
  const bool wentDown = Input::GetMouseButtonDown(0);
  const bool wentUp = Input::GetMouseButtonUp(0);
  // Left out on the frame of a press, when Down itself records the position.
  if (held && !wentDown) Drag(kMousePointerId, mouse);
  if (wentUp && wentDown && held) {
    Up(kMousePointerId, mouse, false);
    Down(kMousePointerId, mouse);
  } else {
    if (wentDown) Down(kMousePointerId, mouse);
    if (wentUp) {
      // Delivers the last stretch of movement before the release; Drag does nothing if the
      // position is unchanged.
      Drag(kMousePointerId, mouse);
      Up(kMousePointerId, mouse, false);
    }
  }

  // Touches, in the input's order. The list is copied: handlers may feed input.
  const std::vector<Touch> touches = Input::touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        Down(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
        Drag(t.fingerId, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
        Drag(t.fingerId, t.position);
        Up(t.fingerId, t.position, false);
        break;
      case TouchPhase::Canceled:
        // No last drag here: the handlers get their OnPointerUp, but the button gets no click.
        Up(t.fingerId, t.position, true);
        break;
    }
  }
  // A finger whose touch is gone without an end shown here is cancelled, then forgotten.
  auto present = [&](int id) {
    return id == kMousePointerId ||
           std::any_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == id; });
  };
  // Ids are gathered first because Up runs handlers, which could change pointers_ in the middle of
  // a loop over it.
  std::vector<int> vanished;
  for (const Pointer& p : pointers_)
    if (!present(p.id)) vanished.push_back(p.id);
  for (int id : vanished) Up(id, PointerFor(id).position, true);
  // A finger that ended this frame is still in the copied list, so its record stays until a later
  // frame whose list lacks it. The mouse always counts as present and keeps its record.
  std::erase_if(pointers_, [&](const Pointer& p) { return !present(p.id) && !p.down; });
}

}  // namespace hl
