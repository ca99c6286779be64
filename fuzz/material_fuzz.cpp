// The material reader on arbitrary text: problems or an asset, never a crash or a hang.
#include "fuzz/fuzz_common.h"
#include "platform/render/material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hl::Problems problems;
  auto asset = hl::ParseMaterial(hl::fuzz::Text(data, size), "fuzz", problems);
  if (asset && !problems.empty()) __builtin_trap();
  return 0;
}
