#pragma once
// The shape every registry of named types shares (components, state scripts, timeline
// tracks): entries by name, each with scene-settable fields read by the field codecs, added
// by one registration block beside the type.
#include "platform/core/data_messages.h"
#include "platform/core/field_codec.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// A field of a registered type, as data sets it on an `Obj` (the registry's base class).
template <class Obj>
struct FieldSpec {
  std::string name;
  std::function<Json()> schema;
  std::optional<double> min, max;
  std::function<void(Obj&, const Json&, FieldContext&)> read;
  std::function<Json(const Obj&)> write;
  // Set for fields registered with animatedField: where the field's floats are, so that a clip
  // can write them each frame without going through the data codecs.
  std::function<float*(Obj&)> numbers;
  int numberCount = 0;  // 1 (float) to 4 (vec4 / colour)
};

template <class Obj>
const FieldSpec<Obj>* FindFieldSpec(const std::vector<FieldSpec<Obj>>& fields, std::string_view name) {
  for (auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Reads {"<field>": value, ...} into `target`; an unknown name is reported with a hint.
template <class Obj>
void ReadFieldValues(std::string_view typeName, const std::vector<FieldSpec<Obj>>& fields, Obj& target,
                     const Json& values, FieldContext& ctx) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    FieldScope scope(ctx, it.key());
    if (const FieldSpec<Obj>* f = FindFieldSpec(fields, it.key())) {
      f->read(target, it.value(), ctx);
      continue;
    }
    std::vector<std::string_view> names;
    if (!ctx.problemsCapped())
      for (auto& f : fields) names.push_back(f.name);
    ctx.Error(fmt::format("unknown field \"{}\" of {}{}", it.key(), typeName, DidYouMean(it.key(), names)));
  }
}

template <class Info>
class NamedRegistry {
 public:
  const Info* Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
  }
  std::vector<const Info*> Types() const {  // by name
    std::vector<const Info*> out;
    for (auto& [name, info] : byName_) out.push_back(info.get());
    return out;
  }
  std::vector<std::string_view> Names() const {
    std::vector<std::string_view> out;
    for (auto& [name, info] : byName_) out.push_back(name);
    return out;
  }
  // A fresh entry named `name`; registering a name again replaces the first entry.
  Info& Add(std::string name) {
    auto info = std::make_unique<Info>();
    info->name = name;
    Info* raw = info.get();
    byName_[std::move(name)] = std::move(info);
    return *raw;
  }

 protected:
  std::map<std::string, std::unique_ptr<Info>, std::less<>> byName_;
};

// How many floats an animated field holds; 0 for types a clip cannot drive.
template <class M>
struct AnimatedFloats {
  static constexpr int count = 0;
};
template <>
struct AnimatedFloats<float> {
  static constexpr int count = 1;
};
template <glm::length_t N>
struct AnimatedFloats<glm::vec<N, float, glm::defaultp>> {
  static constexpr int count = static_cast<int>(N);
};

// field(name, &T::member) and range(min, max) for a registration block; `Derived` adds the
// registry's own entries (operations, factories).
template <class Derived, class T, class Obj>
class FieldsBuilder {
 public:
  // A data-settable field; its default is the value a new T has.
  template <class M>
  Derived& field(const char* name, M T::*member) {
    static_assert(!std::is_function_v<M>, "fields are data members");
    FieldSpec<Obj> f;
    f.name = name;
    f.schema = [] { return FieldCodec<M>::Schema(); };
    f.read = [member](Obj& o, const Json& j, FieldContext& ctx) {
      FieldCodec<M>::Read(j, static_cast<T&>(o).*member, ctx);
    };
    f.write = [member](const Obj& o) { return FieldCodec<M>::Write(static_cast<const T&>(o).*member); };
    fields_.push_back(std::move(f));
    return static_cast<Derived&>(*this);
  }
  // A float or glm::vec2..4 field that animation clips may also drive (by name, bound once when
  // the controller binds). Only for plain members whose owner needs no notice of a change.
  template <class M>
  Derived& animatedField(const char* name, M T::*member) {
    constexpr int count = AnimatedFloats<M>::count;
    static_assert(count > 0, "animated fields are a float or a glm::vec2, vec3 or vec4");
    field(name, member);
    fields_.back().numberCount = count;
    fields_.back().numbers = [member](Obj& o) -> float* {
      if constexpr (count == 1)
        return &(static_cast<T&>(o).*member);
      else
        return &(static_cast<T&>(o).*member)[0];
    };
    return static_cast<Derived&>(*this);
  }
  // Range of the field declared last (numbers outside it are data errors).
  Derived& range(double min, double max) {
    fields_.back().min = min;
    fields_.back().max = max;
    return static_cast<Derived&>(*this);
  }

 protected:
  explicit FieldsBuilder(std::vector<FieldSpec<Obj>>& fields) : fields_(fields) {}
  std::vector<FieldSpec<Obj>>& fields_;
};

}  // namespace hl
