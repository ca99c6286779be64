#include "platform/anim/state_script.h"

namespace hl {

const StateScriptField* StateScriptType::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

StateScriptRegistry& StateScriptRegistry::Get() {
  static StateScriptRegistry r;
  return r;
}

const StateScriptType* StateScriptRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const StateScriptType*> StateScriptRegistry::Types() const {
  std::vector<const StateScriptType*> out;
  for (auto& [name, type] : types_) out.push_back(type.get());
  return out;
}

StateScriptType& StateScriptRegistry::Add(std::string name) {
  auto type = std::make_unique<StateScriptType>();
  type->name = name;
  StateScriptType* raw = type.get();
  types_[std::move(name)] = std::move(type);
  return *raw;
}

}  // namespace hl
