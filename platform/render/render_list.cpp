/*
 * Keeps a dense array of enabled renderers, each storing its own index, so that joining or leaving
 * needs no search and repeating either does nothing.
 */
#include "platform/render/render_list.h"

#include "platform/render/renderer.h"

#include <stdexcept>

namespace hl {

HL_ENGINE_SYSTEM(RenderList, 60);

RenderList& RenderList::Get() {
  if (!Engine::exists()) throw std::logic_error("RenderList used with no Engine");
  auto* list = Engine::current().system<RenderList>();
  if (!list) throw std::logic_error("RenderList missing from the engine");
  return *list;
}

void RenderList::Add(Renderer& r) {
  if (r.listIndex_ >= 0) return;
  r.listIndex_ = static_cast<int>(renderers_.size());
  renderers_.push_back(&r);
}

void RenderList::Remove(Renderer& r) {
  if (r.listIndex_ < 0) return;
  const auto i = static_cast<size_t>(r.listIndex_);
  // Removing B from [A, B, C] gives [A, C] with C's index now 1. The removed index is reset last
  // because the moved renderer may be `r` itself.
  renderers_[i] = renderers_.back();
  renderers_[i]->listIndex_ = static_cast<int>(i);
  renderers_.pop_back();
  r.listIndex_ = -1;
}

}  // namespace hl
