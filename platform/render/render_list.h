#pragma once
// The renderers that are enabled on active objects now, for the frontend to draw without
// walking the scene. Renderers join when enabled and leave when disabled (swap-remove, so
// the order is not the scene's).
#include "platform/core/engine.h"

#include <vector>

namespace hl {

class Renderer;

class RenderList final : public EngineSystem {
 public:
  explicit RenderList(Engine&) {}
  // The current engine's list; throws std::logic_error when no engine exists.
  static RenderList& Get();

  const std::vector<Renderer*>& renderers() const { return renderers_; }

  void Add(Renderer& r);
  void Remove(Renderer& r);

 private:
  std::vector<Renderer*> renderers_;
};

}  // namespace hl
