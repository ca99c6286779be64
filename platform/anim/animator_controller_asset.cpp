/*
 * Looks up a controller asset's states and parameters by hash or name, giving an index or -1.
 */
#include "platform/anim/animator_controller_asset.h"

namespace hl {

const char* AnimatorParameterTypeName(AnimatorParameterType t) {
  // The order must follow the enum's values, which index this table.
  static const char* const names[] = {"float", "int", "bool", "trigger"};
  return names[static_cast<int>(t)];
}

int AnimatorLayer::FindState(std::string_view n) const {
  // The map is used only when it has as many entries as there are states; with 3 states and 2
  // entries, the scan below returns the first match.
  if (stateByHash.size() == states.size()) {
    int i = FindState(AnimatorHash(n));
    return i >= 0 && states[static_cast<size_t>(i)].name == n ? i : -1;
  }
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimatorLayer::FindState(int hash) const {
  if (stateByHash.size() == states.size()) {
    auto it = stateByHash.find(hash);
    return it == stateByHash.end() ? -1 : it->second;
  }
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorControllerAsset::FindParameter(int hash) const {
  auto it = parameterByHash.find(hash);
  return it == parameterByHash.end() ? -1 : it->second;
}

int AnimatorControllerAsset::FindParameter(std::string_view n) const {
  int i = FindParameter(AnimatorHash(n));
  // Different names can share a hash, so the name is compared too.
  return i >= 0 && parameters[static_cast<size_t>(i)].name == n ? i : -1;
}

}  // namespace hl
