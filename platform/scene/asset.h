#pragma once
// A scene field naming a data asset: Asset<AudioClip> Click; in scene data "Click": "click"
// (or null for none). The name is resolved when the scene loads; an unknown name is a scene
// error at that field.
#include "platform/core/field_codec.h"
#include "platform/scene/assets.h"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace hl {

template <class T>
class Asset {
 public:
  Asset() = default;
  Asset(std::string name, std::shared_ptr<const T> value)
      : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const { return name_; }
  const T* get() const { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  const T& operator*() const { return *value_; }
  explicit operator bool() const { return value_ != nullptr; }
  bool empty() const { return value_ == nullptr; }
  const std::shared_ptr<const T>& shared() const { return value_; }

 private:
  std::string name_;
  std::shared_ptr<const T> value_;
};

template <class T>
struct FieldCodec<Asset<T>> {
  static Json Schema() {
    return {{"type", {"string", "null"}},
            {"description", fmt::format("name of an asset ({}), or null", T::kAssetKind)}};
  }
  static void Read(const Json& j, Asset<T>& out, FieldContext& ctx) {
    out = Asset<T>();
    if (j.is_null()) return;
    if (!j.is_string())
      return ctx.Error(std::string("expected the name of an asset (") + T::kAssetKind + ") or null, got " +
                       JsonTypeName(j));
    const std::string name = j.get<std::string>();
    // The context reports a located error; ownership comes from the database it found it in.
    const void* found = ctx.FindAsset(T::kAssetKind, name);
    if (!found) return;
    auto shared = AssetDatabase::Get().Cached(T::kAssetKind, name);
    if (shared.get() != found)
      return ctx.Error(std::string(T::kAssetKind) + " \"" + name + "\" is not in the asset database");
    out = Asset<T>(name, std::static_pointer_cast<const T>(shared));
  }
  static Json Write(const Asset<T>& a) { return a.empty() ? Json(nullptr) : Json(a.name()); }
};

}  // namespace hl
