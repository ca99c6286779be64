// The settings reader on arbitrary text, with a round trip: what it reads, written back and read
// again, gives the same values bit for bit.
#include "fuzz/fuzz_common.h"
#include "platform/settings/settings_store.h"

#include <bit>
#include <cstring>

namespace {
bool Same(const hl::SettingsStore::Value& a, const hl::SettingsStore::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b)) || (*f != *f);
  return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reason;
  auto values = hl::SettingsStore::ParseText(hl::fuzz::Text(data, size), reason);
  if (!values) {
    if (reason.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string written = hl::SettingsStore::EncodeText(*values);
  auto again = hl::SettingsStore::ParseText(written, reason);
  if (!again || again->size() != values->size()) __builtin_trap();
  for (auto a = values->begin(), b = again->begin(); a != values->end(); ++a, ++b)
    if (a->first != b->first || !Same(a->second, b->second)) __builtin_trap();
  if (hl::SettingsStore::EncodeText(*again) != written) __builtin_trap();
  return 0;
}
