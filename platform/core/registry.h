#pragma once
// The component registry: per type its exact class name, a factory, its scene-settable
// fields (name, kind, default) and its scene-bindable operations (no argument or one).
// Scene loading and event wiring go through it alone. Each type has one registration
// block beside its definition:
//
//   HL_REGISTER(UIManager, Behaviour) {
//     t.field("InitFromGameManager", &UIManager::InitFromGameManager);
//     t.op("Focus", &UIManager::Focus);
//     t.op<void(float)>("ActivityComplete", &Activity::ActivityComplete);  // an overload
//   }
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/field_codec.h"
#include "platform/core/macros.h"
#include "platform/core/scene_object.h"
#include "platform/core/type_registry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace hl {

using Json = nlohmann::ordered_json;

enum class ArgKind { None, Int, Float, Bool, Text, Object, Component };
const char* ArgKindName(ArgKind k);

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  const std::type_info* argType = nullptr;  // for ArgKind::Component: the component class
  const TypeInfo* owner = nullptr;
  // `target` is the scene object (for the SceneObject type) or the component.
  std::function<void(Object& target, const ArgValue& arg)> invoke;
};

using FieldInfo = FieldSpec<Component>;

struct TypeInfo {
  std::string name;
  const std::type_info* cppType = nullptr;
  const std::type_info* baseType = nullptr;
  const TypeInfo* base = nullptr;                       // resolved once every registrar has run
  bool isSceneObject = false;                           // the pseudo-type for operations on scene objects
  std::function<std::unique_ptr<Component>()> factory;  // empty for abstract types
  uint32_t hookMask = 0;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> ops;

  bool IsA(const TypeInfo* other) const;
  // Looks in this type, then its bases.
  const FieldInfo* FindField(std::string_view field) const;
  std::vector<const OperationInfo*> FindOperations(std::string_view op) const;
  std::vector<const FieldInfo*> AllFields() const;
  std::vector<const OperationInfo*> AllOperations() const;
  // unknown operation "op" of <name> (did you mean "x"?)
  std::string UnknownOperationMessage(std::string_view op) const;
};

class Registry : public NamedRegistry<TypeInfo> {
 public:
  static Registry& Get();
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  std::vector<const TypeInfo*> Types() const;  // sorted by name

  TypeInfo& Add(std::string name, const std::type_info& type, const std::type_info* base);
  // Links every type to its base's registration (done once after the last Add).
  void ResolveBases() const {
    if (!resolved_) Resolve();
  }

 private:
  void Resolve() const;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  mutable bool resolved_ = false;
};

namespace detail {
template <class Sig>
struct MemberSig;
template <class R, class... A>
struct MemberSig<R(A...)> {
  static constexpr size_t arity = sizeof...(A);
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct MemberSig<R(A...) const> : MemberSig<R(A...)> {};

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int Get(const ArgValue& v) { return std::get<int>(v); }
};
template <>
struct ArgTraits<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float Get(const ArgValue& v) { return std::get<float>(v); }
};
template <>
struct ArgTraits<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool Get(const ArgValue& v) { return std::get<bool>(v); }
};
template <>
struct ArgTraits<std::string> {
  static constexpr ArgKind kind = ArgKind::Text;
  static const std::string& Get(const ArgValue& v) { return std::get<std::string>(v); }
};
template <>
struct ArgTraits<SceneObject*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static SceneObject* Get(const ArgValue& v) {
    Object* o = std::get<Ref<Object>>(v).get();
    return o ? static_cast<SceneObject*>(o) : nullptr;
  }
};
template <class C>
struct ArgTraits<C*> {
  static_assert(std::is_base_of_v<Component, C>, "pointer arguments must be scene objects or components");
  static constexpr ArgKind kind = ArgKind::Component;
  static C* Get(const ArgValue& v) {
    Object* o = std::get<Ref<Object>>(v).get();
    return o ? dynamic_cast<C*>(o) : nullptr;
  }
};
template <class A>
using ArgDecay =
    std::conditional_t<std::is_same_v<std::decay_t<A>, std::string>, std::string, std::decay_t<A>>;
}  // namespace detail

template <class T>
class TypeBuilder : public FieldsBuilder<TypeBuilder<T>, T, Component> {
  using Fields = FieldsBuilder<TypeBuilder<T>, T, Component>;

 public:
  explicit TypeBuilder(TypeInfo& info) : Fields(info.fields), info_(info) {}

  using Fields::field;
  // A field declared in a base class of T (such as a manager base's flag).
  template <class M, class B>
  requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>) TypeBuilder& field(const char* name,
                                                                                M B::*member) {
    return field(name, static_cast<M T::*>(member));
  }

  // A scene-bindable operation with no argument or one (int, float, bool, text, scene
  // object or component pointer). Give the signature for overloads: op<void(float)>(...).
  template <class Sig>
  TypeBuilder& op(const char* name, Sig T::*fn) {
    static_assert(std::is_function_v<Sig>, "op() takes a member function");
    using S = detail::MemberSig<Sig>;
    static_assert(S::arity <= 1, "scene-bound operations take at most one argument");
    OperationInfo o;
    o.name = name;
    o.owner = &info_;
    if constexpr (S::arity == 0) {
      o.arg = ArgKind::None;
      o.invoke = [fn](Object& target, const ArgValue&) { (Self(target).*fn)(); };
    } else {
      using Param = std::tuple_element_t<0, typename S::Args>;
      using A = detail::ArgDecay<Param>;
      static_assert(!std::is_same_v<A, std::string> || std::is_same_v<Param, const std::string&>,
                    "take a text argument as const std::string&: a copy per call allocates");
      using Tr = detail::ArgTraits<A>;
      o.arg = Tr::kind;
      if constexpr (Tr::kind == ArgKind::Component) o.argType = &typeid(std::remove_pointer_t<A>);
      o.invoke = [fn](Object& target, const ArgValue& v) { (Self(target).*fn)(Tr::Get(v)); };
    }
    info_.ops.push_back(std::move(o));
    return *this;
  }

  // An operation given as a function of the component (for properties and free helpers).
  template <class A = void, class F>
  TypeBuilder& opFn(const char* name, F f) {
    OperationInfo o;
    o.name = name;
    o.owner = &info_;
    if constexpr (std::is_void_v<A>) {
      o.arg = ArgKind::None;
      o.invoke = [f](Object& target, const ArgValue&) { f(Self(target)); };
    } else {
      using Tr = detail::ArgTraits<A>;
      o.arg = Tr::kind;
      if constexpr (Tr::kind == ArgKind::Component) o.argType = &typeid(std::remove_pointer_t<A>);
      o.invoke = [f](Object& target, const ArgValue& v) { f(Self(target), Tr::Get(v)); };
    }
    info_.ops.push_back(std::move(o));
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  static T& Self(Object& o) { return static_cast<T&>(o); }
  TypeInfo& info_;
};

namespace detail {
template <class T, class Base>
bool RegisterType(const char* name, void (*body)(TypeBuilder<T>&)) {
  const std::type_info* base = std::is_same_v<Base, void> ? nullptr : &typeid(Base);
  TypeInfo& info = Registry::Get().Add(name, typeid(T), base);
  if constexpr (std::is_base_of_v<Component, T>) {
    info.hookMask = HookMaskOf<T>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.factory = [] { return std::unique_ptr<Component>(new T()); };
  } else {
    info.isSceneObject = true;
  }
  TypeBuilder<T> b(info);
  body(b);
  return true;
}
}  // namespace detail

#define HL_REGISTER(Type, Base)                                                           \
  static void HL_CONCAT(hl_register_body_, Type)(::hl::TypeBuilder<Type> & t);            \
  [[maybe_unused]] static const bool HL_CONCAT(hl_registered_, Type) =                    \
      ::hl::detail::RegisterType<Type, Base>(#Type, &HL_CONCAT(hl_register_body_, Type)); \
  static void HL_CONCAT(hl_register_body_, Type)([[maybe_unused]] ::hl::TypeBuilder<Type> & t)

}  // namespace hl
