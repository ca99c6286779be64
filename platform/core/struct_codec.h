#pragma once
// Reading small value records (blend definitions, axes, rigs) from scene data as JSON
// objects: every key is optional (the record keeps its default), unknown keys are errors so a
// misspelt key is not silently ignored.
#include "platform/core/field_codec.h"

#include <functional>
#include <string>
#include <vector>

namespace hl::detail {

template <class S>
struct StructMember {
  const char* name;
  std::function<void(const Json&, S&, FieldContext&)> read;
  std::function<Json(const S&)> write;
  std::function<Json()> schema;
};

template <class S, class M>
StructMember<S> Member(const char* name, M S::*m) {
  return {name, [m](const Json& j, S& s, FieldContext& ctx) { FieldCodec<M>::Read(j, s.*m, ctx); },
          [m](const S& s) { return FieldCodec<M>::Write(s.*m); }, [] { return FieldCodec<M>::Schema(); }};
}

template <class S>
Json StructSchema(const std::vector<StructMember<S>>& members) {
  Json props = Json::object();
  for (auto& m : members) props[m.name] = m.schema();
  return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
}

template <class S>
std::vector<std::string_view> StructKeys(const std::vector<StructMember<S>>& members) {
  std::vector<std::string_view> out;
  for (auto& m : members) out.push_back(m.name);
  return out;
}

// Returns false when something was reported.
template <class S>
bool ReadStruct(const Json& j, S& out, FieldContext& ctx, const std::vector<StructMember<S>>& members) {
  if (!j.is_object()) {
    ctx.Error(ExpectedMessage("an object with the keys " + JoinNames(StructKeys(members)), j));
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const StructMember<S>* found = nullptr;
    for (auto& m : members)
      if (it.key() == m.name) found = &m;
    FieldScope scope(ctx, it.key());
    if (!found) {
      ctx.Error(UnknownKeyMessage(it.key(), "", StructKeys(members)));
      ok = false;
      continue;
    }
    ErrorWatch watch(ctx);
    found->read(it.value(), out, watch);
    if (watch.reported()) ok = false;
  }
  return ok;
}

template <class S>
Json WriteStruct(const S& s, const std::vector<StructMember<S>>& members) {
  Json j = Json::object();
  for (auto& m : members) j[m.name] = m.write(s);
  return j;
}

// Reports `message` at `key` of the record being read.
inline void ErrorAt(FieldContext& ctx, const char* key, std::string message) {
  FieldScope scope(ctx, key);
  ctx.Error(std::move(message));
}

}  // namespace hl::detail
