// The scene loader on arbitrary text: it must return problems or a scene, never crash or hang.
#include "fuzz/fuzz_common.h"
#include "platform/scene/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hl::SceneLoadResult r = hl::LoadSceneText(hl::fuzz::Text(data, size), "fuzz.json", "Fuzz");
  if (r.scene && !r.problems.empty()) __builtin_trap();  // a scene is built only without problems
  return 0;
}
