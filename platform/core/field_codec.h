#pragma once
// How each kind of field is read from scene data and described in the schema. Add a
// specialisation of FieldCodec<T> next to a new field type to make it scene-settable.
#include "platform/core/data_messages.h"
#include "platform/core/event_list.h"
#include "platform/core/object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace hl {

using Json = nlohmann::ordered_json;
class SceneObject;
class Transform;

// What a codec may ask of the loader while a field is read.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Reports a problem at the current location (file, line, object, component, field).
  virtual void Error(std::string message) = 0;
  // Narrows the location to an element while reading nested values.
  virtual void Push(std::string key) = 0;
  virtual void Pop() = 0;
  // `value` is the {"ref": "<id>"} object; `expected` is null for a scene object, else the
  // component class wanted on that object. `assign` runs once every object exists.
  virtual void DeferReference(const Json& value, const std::type_info* expected,
                              std::function<void(Object*)> assign) = 0;
  // Resolves a named asset of a kind; null (after an error) when unknown.
  virtual const void* FindAsset(std::string_view kind, std::string_view name) = 0;
  // True once the problem list is full: later problems are only counted, so a reader skips the
  // work of describing them (a "did you mean" search over every name, say).
  virtual bool problemsCapped() const { return false; }
};

// RAII narrowing of a FieldContext location.
struct FieldScope {
  FieldContext& ctx;
  FieldScope(FieldContext& c, std::string key) : ctx(c) { ctx.Push(std::move(key)); }
  ~FieldScope() { ctx.Pop(); }
};

// Passes everything through to `inner` and remembers whether a problem was reported, so a
// reader can tell if a nested value failed without counting the whole problem list.
class ErrorWatch : public FieldContext {
 public:
  explicit ErrorWatch(FieldContext& inner) : inner_(inner) {}
  bool reported() const { return reported_; }
  void Error(std::string message) override {
    reported_ = true;
    inner_.Error(std::move(message));
  }
  void Push(std::string key) override { inner_.Push(std::move(key)); }
  void Pop() override { inner_.Pop(); }
  void DeferReference(const Json& value, const std::type_info* expected,
                      std::function<void(Object*)> assign) override {
    inner_.DeferReference(value, expected, std::move(assign));
  }
  const void* FindAsset(std::string_view kind, std::string_view name) override {
    return inner_.FindAsset(kind, name);
  }
  bool problemsCapped() const override { return inner_.problemsCapped(); }

 private:
  FieldContext& inner_;
  bool reported_ = false;
};

template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static Json Schema() { return {{"type", "boolean"}}; }
  static void Read(const Json& j, bool& out, FieldContext& ctx) {
    if (!j.is_boolean()) return ctx.Error(ExpectedMessage("a boolean", j));
    out = j.get<bool>();
  }
  static Json Write(bool v) { return v; }
};

template <>
struct FieldCodec<int> {
  static Json Schema() { return {{"type", "integer"}}; }
  static void Read(const Json& j, int& out, FieldContext& ctx) {
    if (j.is_number_float()) {
      double d = j.get<double>();
      if (std::floor(d) != d) return ctx.Error("expected an integer, got " + j.dump());
    } else if (!j.is_number_integer()) {
      return ctx.Error(ExpectedMessage("an integer", j));
    }
    double d = j.get<double>();
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      return ctx.Error(OutOfRangeMessage(
          j, ValueRange::Between(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    out = static_cast<int>(d);
  }
  static Json Write(int v) { return v; }
};

template <>
struct FieldCodec<float> {
  static Json Schema() { return {{"type", "number"}}; }
  static void Read(const Json& j, float& out, FieldContext& ctx) {
    if (!j.is_number()) return ctx.Error(ExpectedMessage("a number", j));
    if (std::string why; !FitsFloat(j, why)) return ctx.Error(std::move(why));
    out = static_cast<float>(j.get<double>());
  }
  static Json Write(float v) { return v; }
};

template <>
struct FieldCodec<double> {
  static Json Schema() { return {{"type", "number"}}; }
  static void Read(const Json& j, double& out, FieldContext& ctx) {
    if (!j.is_number()) return ctx.Error(ExpectedMessage("a number", j));
    double d = j.get<double>();
    if (!std::isfinite(d)) return ctx.Error(OutOfRangeMessage(j, ValueRange{}));
    out = d;
  }
  static Json Write(double v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static Json Schema() { return {{"type", "string"}}; }
  static void Read(const Json& j, std::string& out, FieldContext& ctx) {
    if (!j.is_string()) return ctx.Error(ExpectedMessage("a text", j));
    out = j.get<std::string>();
  }
  static Json Write(const std::string& v) { return v; }
};

template <int N>
struct VecCodec {
  using V = glm::vec<N, float, glm::defaultp>;
  static Json Schema() {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", N}, {"maxItems", N}};
  }
  static void Read(const Json& j, V& out, FieldContext& ctx) {
    const std::string expected = "an array of " + std::to_string(N) + " numbers";
    if (!j.is_array() || j.size() != N) return ctx.Error(ExpectedMessage(expected, j));
    V v;
    for (int i = 0; i < N; ++i) {
      FieldScope s(ctx, std::to_string(i));
      if (!j[i].is_number()) return ctx.Error(ExpectedMessage("a number", j[i]));
      if (std::string why; !FitsFloat(j[i], why)) return ctx.Error(std::move(why));
      v[i] = static_cast<float>(j[i].get<double>());
    }
    out = v;
  }
  static Json Write(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};
template <>
struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <>
struct FieldCodec<glm::vec3> : VecCodec<3> {};
template <>
struct FieldCodec<glm::vec4> : VecCodec<4> {};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
  static Json Schema() { return VecCodec<3>::Schema(); }
  static void Read(const Json& j, glm::quat& out, FieldContext& ctx);
  static Json Write(const glm::quat& q);
};

Json RefSchema();
void ReadRef(const Json& j, const std::type_info* expected, std::function<void(Object*)> assign,
             FieldContext& ctx);

template <class T>
struct FieldCodec<Ref<T>> {
  static Json Schema() { return RefSchema(); }
  static void Read(const Json& j, Ref<T>& out, FieldContext& ctx) {
    const std::type_info* expected = std::is_same_v<T, SceneObject> ? nullptr : &typeid(T);
    out.reset();
    ReadRef(
        j, expected, [&out](Object* o) { out = Ref<T>(o ? static_cast<T*>(o) : nullptr); }, ctx);
  }
  static Json Write(const Ref<T>&) { return nullptr; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static Json Schema() { return {{"type", "array"}, {"items", FieldCodec<T>::Schema()}}; }
  static void Read(const Json& j, std::vector<T>& out, FieldContext& ctx) {
    if (!j.is_array()) return ctx.Error(ExpectedMessage("an array", j));
    // Sized first: deferred references keep pointers to the elements.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      FieldScope s(ctx, std::to_string(i));
      FieldCodec<T>::Read(j[i], out[i], ctx);
    }
  }
  static Json Write(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::Write(e));
    return a;
  }
};

template <>
struct FieldCodec<EventList> {
  static Json Schema();
  static void Read(const Json& j, EventList& out, FieldContext& ctx);
  static Json Write(const EventList&) { return nullptr; }
};

// Enumerations: specialise EnumNames<E> with the names of 0, 1, 2, ... in order:
//   template <> struct EnumNames<FadingMode> { static constexpr std::array names{"FadeIn", "FadeOut"}; };
template <class E>
struct EnumNames;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static Json Schema() {
    Json e = Json::array();
    for (const char* n : EnumNames<E>::names) e.push_back(n);
    return {{"enum", e}};
  }
  static void Read(const Json& j, E& out, FieldContext& ctx) {
    const auto& names = EnumNames<E>::names;
    std::vector<std::string_view> all(names.begin(), names.end());
    if (!j.is_string()) return ctx.Error(ExpectedMessage("one of " + JoinNames(all), j));
    for (size_t i = 0; i < names.size(); ++i)
      if (j.get<std::string>() == names[i]) {
        out = static_cast<E>(i);
        return;
      }
    ctx.Error(UnknownChoiceMessage("name", j.get<std::string>(), all));
  }
  static Json Write(E v) {
    auto i = static_cast<size_t>(v);
    return i < EnumNames<E>::names.size() ? Json(EnumNames<E>::names[i]) : Json(nullptr);
  }
};

}  // namespace hl
