#pragma once
// What the player would see of a few named objects, for headless runs: each watched object's
// active state, label texts, canvas-group alpha and world position, as one line per object on
// the frames where that changes. Paths are as in input scripts ("Name" or "Root/Child").
#include "platform/core/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hl {

class SceneObject;

class ObjectWatch {
 public:
  explicit ObjectWatch(std::vector<std::string> paths);

  // Appends "frame N: PATH: STATE" for each watched object whose state differs from the last
  // call (every object on the first call).
  void Sample(uint64_t frame, std::vector<std::string>& lines);

  // The state part of a line, e.g. `active text="X300" alpha=1.00 position=(0.00, 1.50, 0.00)`.
  static std::string Describe(const SceneObject& o);

 private:
  struct Watched {
    std::string path;
    Ref<SceneObject> object;
    std::string last;
    bool sampled = false;
    bool found = false;  // resolved to one object at the last sample
  };
  std::string StateOf(Watched& w);

  std::vector<Watched> watched_;
  const void* scene_ = nullptr;  // the active scene and its object count when last resolved
  size_t objectCount_ = 0;
  bool lookedUp_ = false;
};

}  // namespace hl
