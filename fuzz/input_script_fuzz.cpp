// The input-script reader on arbitrary text: located problems or a script, never an exception.
#include "fuzz/fuzz_common.h"
#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hl::Problems problems;
  auto script = hl::InputScript::Parse(hl::fuzz::Text(data, size), "fuzz.json", problems);
  if (script.has_value() == !problems.empty()) __builtin_trap();
  return 0;
}
