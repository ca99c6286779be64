/*
 * Collects frame times and log lines while the game runs and shows them in an ImGui window next to
 * a live view of the engine's objects. RecordTimes has to run for each frame even while the window
 * is hidden, because it fills the time graphs and moves captured log lines into a bounded list.
 * Draw returns at once when hidden; otherwise it reads the engine's state afresh, so apart from
 * the times, the log and the selected component nothing is kept between frames. Without
 * HL_DEV_TOOLS the same methods exist with empty bodies.
 */
#include "frontend/debug_overlay.h"

#ifdef HL_DEV_TOOLS
#include "game/core/game_manager.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

#include <imgui.h>

#include <deque>
#include <string>
#endif

namespace hl {

#ifdef HL_DEV_TOOLS

namespace {
constexpr size_t kLogLines = 300;
constexpr size_t kTimeSamples = 120;
}  // namespace

struct DebugOverlay::State {
  LogCapture capture;  // every line from the moment the overlay exists
  size_t seen = 0;
  std::deque<LogLine> log;
  // Ring buffers in milliseconds, both written at sample % kTimeSamples. The sample counter itself
  // keeps growing and so also tells how many slots are filled.
  std::array<float, kTimeSamples> logic{}, draw{};
  size_t sample = 0;
  const Component* selected = nullptr;
};

DebugOverlay::DebugOverlay(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {}
DebugOverlay::~DebugOverlay() = default;

void DebugOverlay::Toggle() { visible_ = !visible_; }

void DebugOverlay::RecordTimes(double logic, double draw) {
  State& s = *state_;
  s.logic[s.sample % kTimeSamples] = static_cast<float>(logic * 1000.0);
  s.draw[s.sample % kTimeSamples] = static_cast<float>(draw * 1000.0);
  ++s.sample;
  // The log keeps its tail only; the capture is emptied as it is read.
  const auto& lines = s.capture.lines();
  for (size_t i = s.seen; i < lines.size(); ++i) {
    s.log.push_back(lines[i]);
    // One line is dropped for each one added past the limit, so the 301st line pushes out the
    // first.
    if (s.log.size() > kLogLines) s.log.pop_front();
  }
  s.capture.Clear();
  s.seen = 0;
}

namespace {

void Fields(const Component& c) {
  const TypeInfo* type = c.type();
  if (!type) return;
  for (const FieldInfo* f : type->AllFields()) {
    // A field without a writer cannot be turned into JSON, so it is left out of the list.
    if (!f->write) continue;
    const std::string value = f->write(c).dump();
    ImGui::TextWrapped("%s = %s", f->name.c_str(), value.c_str());
  }
}

// Draws one object, its components and then its children by recursion. `selected` is passed down
// by reference, so a click at any depth reaches the caller's pointer.
void Node(SceneObject& o, const Component*& selected) {
  ImGuiTreeNodeFlags flags =
      o.transform().childCount() == 0 && o.components().empty() ? ImGuiTreeNodeFlags_Leaf : 0;
  // The grey is popped right after the label, before the early return and the children, so the
  // style stack stays balanced and each object's colour depends on its own state.
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
  // The object's address serves as the ImGui id, so siblings with the same name open and close
  // separately.
  const bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", o.name().c_str());
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  if (!open) return;
  for (const auto& c : o.components()) {
    const char* name = c->type() ? c->type()->name.c_str() : "?";
    if (ImGui::TreeNode(static_cast<void*>(c.get()), "[%s]", name)) {
      Fields(*c);
      if (ImGui::SmallButton("select")) selected = c.get();
      ImGui::TreePop();
    }
  }
  for (Transform* child : o.transform().children()) Node(child->gameObject(), selected);
  // Reached for an opened node alone, which is when ImGui expects the matching pop.
  ImGui::TreePop();
}

}  // namespace

void DebugOverlay::Draw(const RenderStats& scene, int uiDrawCalls) {
  if (!visible_) return;
  State& s = *state_;
  // Applies when ImGui has no remembered size for this window, so a size the user has dragged is
  // kept.
  ImGui::SetNextWindowSize(ImVec2(520, 640), ImGuiCond_FirstUseEver);
  ImGui::Begin("Debug (F1)");

  float logic = 0, draw = 0;
  // Until the ring has filled once, the mean covers just the slots written so far: after 30 frames
  // it divides by 30, not 120. With no samples the division is skipped and both means show 0.
  const size_t n = std::min(s.sample, kTimeSamples);
  for (size_t i = 0; i < n; ++i) logic += s.logic[i], draw += s.draw[i];
  if (n) logic /= static_cast<float>(n), draw /= static_cast<float>(n);
  ImGui::Text("frame %llu  logic %.2f ms  drawing %.2f ms",
              static_cast<unsigned long long>(engine_.time().frameCount), logic, draw);
  ImGui::Text(
      "scene: %d draw calls, %lld triangles, %d instances in %d batches, %d culled; UI: %d draw calls",
      scene.drawCalls, static_cast<long long>(scene.triangles), scene.instances, scene.batches, scene.culled,
      uiDrawCalls);
  // The offset is the next slot to be written, which in a full ring holds the oldest sample, so
  // the graph runs from old to new. After 130 frames it is 10: slots 0 to 9 hold the ten newest
  // samples and slot 10 the oldest.
  ImGui::PlotLines("logic ms", s.logic.data(), static_cast<int>(kTimeSamples),
                   static_cast<int>(s.sample % kTimeSamples));
  ImGui::PlotLines("draw ms", s.draw.data(), static_cast<int>(kTimeSamples),
                   static_cast<int>(s.sample % kTimeSamples));

  if (ImGui::CollapsingHeader("Hierarchy", ImGuiTreeNodeFlags_DefaultOpen)) {
    for (SceneObject* root : engine_.activeScene().roots()) Node(*root, s.selected);
    for (SceneObject* root : engine_.persistentScene().roots()) Node(*root, s.selected);
  }
  if (ImGui::CollapsingHeader("Event lists of the selected component") && s.selected) {
    if (const TypeInfo* type = s.selected->type())
      for (const FieldInfo* f : type->AllFields()) {
        // Fields are picked by the shape of their JSON. One without a writer gives a null value
        // here and drops out at the array test.
        const Json v = f->write ? f->write(*s.selected) : Json();
        if (!v.is_array()) continue;  // event lists are lists of calls
        ImGui::TextWrapped("%s: %s", f->name.c_str(), v.dump().c_str());
      }
  }
  if (ImGui::CollapsingHeader("Routines")) {
    engine_.ForEachRoutine([](std::coroutine_handle<RoutinePromise> h, const Behaviour* owner) {
      // A finished routine can still be listed by the engine; it is no longer running, so it is
      // passed over.
      if (h.done()) return;
      ImGui::Text("%s", owner ? owner->gameObject().path().c_str() : "(no owner)");
    });
  }
  if (ImGui::CollapsingHeader("Cameras")) {
    if (const CameraBrain* brain = engine_.FindFirst<CameraBrain>()) {
      const VirtualCamera* live = brain->ActiveVirtualCamera();
      ImGui::Text("live: %s", live ? live->gameObject().path().c_str() : "(none)");
      if (brain->IsBlending()) ImGui::Text("blending: %.0f%%", brain->BlendProgress() * 100.0f);
    } else {
      ImGui::TextUnformatted("no camera brain");
    }
  }
  if (ImGui::CollapsingHeader("Hub tick lists")) {
    if (const GameManager* hub = engine_.FindFirst<GameManager>()) {
      ImGui::Text("tick: %zu", hub->m_TickUpdate.size());
      hub->m_TickUpdate.ForEachTarget(
          [](const Component& t) { ImGui::BulletText("%s", t.gameObject().path().c_str()); });
      ImGui::Text("fixed tick: %zu", hub->m_FixedTickUpdate.size());
      hub->m_FixedTickUpdate.ForEachTarget(
          [](const Component& t) { ImGui::BulletText("%s", t.gameObject().path().c_str()); });
    } else {
      ImGui::TextUnformatted("no hub in this scene");
    }
  }
  if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::BeginChild("log", ImVec2(0, 180), true);
    for (const LogLine& l : s.log) {
      const ImVec4 color = l.level == LogLevel::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f)
                           : l.level == LogLevel::Warning ? ImVec4(1.0f, 0.85f, 0.4f, 1.0f)
                                                          : ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
      ImGui::TextColored(color, "%s", l.text.c_str());
    }
    // The cursor stands below the last line here, so this scrolls the newest line to the bottom
    // edge on each draw.
    ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
  }
  ImGui::End();
}

#else

// The type must still be complete for the unique_ptr's destructor to compile. The pointer itself
// stays null in this build, and as Toggle does nothing, visible() stays false.
struct DebugOverlay::State {};
DebugOverlay::DebugOverlay(Engine& engine) : engine_(engine) {}
DebugOverlay::~DebugOverlay() = default;
void DebugOverlay::Toggle() {}
void DebugOverlay::RecordTimes(double, double) {}
void DebugOverlay::Draw(const RenderStats&, int) {}

#endif

}  // namespace hl
