/*
 * Reports watched scene objects as text lines, adding one only when an object's text differs from
 * its last. For each path Sample asks StateOf, which uses the remembered reference or searches by
 * path, and Describe formats the object found. The comparison is on formatted text, so a move too
 * small to alter the second decimal goes unreported.
 */
#include "platform/ui/object_watch.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

#include <fmt/format.h>

namespace hl {

ObjectWatch::ObjectWatch(std::vector<std::string> paths) {
  watched_.reserve(paths.size());
  for (std::string& p : paths) watched_.push_back({std::move(p), {}, {}, false, false});
}

std::string ObjectWatch::Describe(const SceneObject& o) {
  std::string s = o.activeInHierarchy() ? "active" : "inactive";
  for (const Text* t : o.GetComponents<Text>()) s += fmt::format(" text=\"{}\"", t->text());
  if (const CanvasGroup* g = o.GetComponent<CanvasGroup>()) s += fmt::format(" alpha={:.2f}", g->alpha());
  const glm::vec3 p = o.transform().position();
  s += fmt::format(" position=({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
  return s;
}

std::string ObjectWatch::StateOf(Watched& w) {
  // Cleared first so that the missing and ambiguous exits leave it false, which lets Sample skip
  // the search until the scene changes.
  w.found = false;
  if (SceneObject* o = w.object.get()) {
    w.found = true;
    return Describe(*o);
  }
  std::vector<SceneObject*> found = SceneObject::FindAllByPath(w.path, true);
  // An ambiguous path is not bound to any match; the message becomes the state and is reported
  // once like any other.
  if (found.size() > 1) {
    std::string names;
    for (SceneObject* o : found) names += (names.empty() ? "" : ", ") + o->path();
    return "matches " + std::to_string(found.size()) + " objects (" + names + "); give a longer path";
  }
  if (found.empty()) return "missing";
  w.object = Ref<SceneObject>(found[0]);
  w.found = true;
  return Describe(*found[0]);
}

void ObjectWatch::Sample(uint64_t frame, std::vector<std::string>& lines) {
  // A missing object is looked for again only when the scene may hold new objects.
  Scene& scene = Engine::current().activeScene();
  const bool sceneChanged = !lookedUp_ || scene_ != &scene || objectCount_ != scene.objectCount();
  scene_ = &scene;
  objectCount_ = scene.objectCount();
  lookedUp_ = true;
  for (Watched& w : watched_) {
    // Not found last time, and nothing new to find: the line would be the same.
    if (w.sampled && !w.found && !sceneChanged) continue;
    std::string state = StateOf(w);
    if (w.sampled && state == w.last) continue;
    lines.push_back(fmt::format("frame {}: {}: {}", frame, w.path, state));
    // This empties state, so the line has to be formatted before it.
    w.last = std::move(state);
    w.sampled = true;
  }
}

}  // namespace hl
