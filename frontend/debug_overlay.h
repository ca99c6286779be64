#pragma once
// The debug overlay (F1; builds with HL_DEV_TOOLS only): the scene hierarchy with each object's components
// and live fields, the calls and listeners of event lists, the running routines with their
// owners, the camera brain's live and blending cameras, the hub's tick lists, the log, and
// the frame time split into logic and drawing. In other builds it is an empty shell.
#include "frontend/scene_renderer.h"

#include <array>
#include <memory>

namespace hl {

class Engine;

class DebugOverlay {
 public:
  explicit DebugOverlay(Engine& engine);
  ~DebugOverlay();
  bool visible() const { return visible_; }
  void Toggle();
  void RecordTimes(double logicSeconds, double drawSeconds);
  // Inside the UI frame, after the widgets.
  void Draw(const RenderStats& scene, int uiDrawCalls);

 private:
  struct State;
  Engine& engine_;
  bool visible_ = false;
  std::unique_ptr<State> state_;
};

}  // namespace hl
