#pragma once
// Named data assets under the content folder: each kind (registered by code with
// HL_ASSET_KIND beside its type) has a sub-folder, file extensions and a loader. An asset is
// named by its path under the kind's folder without the extension ("click", "ui/click"),
// loads on first use and is cached by (kind, name) until the content folder changes.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>
#include "platform/core/macros.h"
#include "platform/scene/problems.h"

namespace hl {

class AssetDatabase {
 public:
  // Returns the asset, or null after adding at least one problem located in `file`.
  using Loader =
      std::function<std::shared_ptr<const void>(const std::filesystem::path& file, Problems& problems)>;
  struct Kind {
    std::string name;
    std::string folder;
    std::vector<std::string> extensions;  // ".json"; the first match wins only if it is alone
    const std::type_info* type = nullptr;
    Loader load;
  };
  struct File {
    std::string name;
    std::filesystem::path path;
  };

  static AssetDatabase& Get();

  void RegisterKind(Kind kind);
  const Kind* FindKind(std::string_view name) const;
  std::vector<const Kind*> Kinds() const;  // by name

  // The content folder in use (ContentRoot()).
  std::filesystem::path root() const;

  // The asset of that kind and name; null with one or more problems when the kind or name is
  // unknown, the name is not a plain relative name, two files claim the name (problems of no
  // file: the field naming the asset is their place), or the file is broken (problems located
  // in the file). Failures are not cached.
  std::shared_ptr<const void> Load(std::string_view kind, std::string_view name, Problems& problems);
  template <class T>
  std::shared_ptr<const T> Load(std::string_view name, Problems& problems);
  // The cached asset, without loading; null if it is not loaded.
  std::shared_ptr<const void> Cached(std::string_view kind, std::string_view name) const;

  // In-memory assets (tests, generated data); they win over files until Clear().
  void Add(std::string_view kind, std::string name, std::shared_ptr<const void> asset);
  template <class T>
  void Add(std::string name, std::shared_ptr<const T> asset) {
    Add(T::kAssetKind, std::move(name), std::shared_ptr<const void>(std::move(asset)));
  }
  // Forgets cached and added assets.
  void Clear();

  // Every file of a kind under the content folder, by name (for the checker).
  std::vector<File> Files(const Kind& kind) const;
  // Loads one file with the kind's loader, bypassing the cache.
  std::shared_ptr<const void> LoadFile(const Kind& kind, const std::filesystem::path& file,
                                       Problems& problems) const;

 private:
  AssetDatabase() = default;
  static bool ValidName(std::string_view name);

  mutable std::recursive_mutex mutex_;  // a loader may load other assets
  std::map<std::string, Kind, std::less<>> kinds_;
  std::map<std::string, std::shared_ptr<const void>, std::less<>> cache_;  // "kind\0name"
  std::map<std::string, std::shared_ptr<const void>, std::less<>> added_;
  std::filesystem::path cacheRoot_;
};

template <class T>
std::shared_ptr<const T> AssetDatabase::Load(std::string_view name, Problems& problems) {
  const Kind* kind = FindKind(T::kAssetKind);
  if (kind && kind->type && *kind->type != typeid(T)) {
    problems.Add("", "asset kind " + kind->name + " does not hold this type");
    return nullptr;
  }
  return std::static_pointer_cast<const T>(Load(T::kAssetKind, name, problems));
}

namespace detail {
template <class T, class F>
bool RegisterAssetKind(const char* kind, const char* folder, std::vector<std::string> extensions, F load) {
  AssetDatabase::Get().RegisterKind({kind, folder, std::move(extensions), &typeid(T),
                                     [load](const std::filesystem::path& file, Problems& problems) {
                                       return std::shared_ptr<const void>(load(file, problems));
                                     }});
  return true;
}
}  // namespace detail

// HL_ASSET_KIND(AudioClip, "AudioClip", "audio", {".wav", ".ogg", ".json"}, LoadAudioClip);
// The loader returns std::shared_ptr<const Type> and takes (path, Problems&).
#define HL_ASSET_KIND(Type, KindName, Folder, ...)                                \
  static_assert(std::string_view(Type::kAssetKind) == std::string_view(KindName), \
                "the kind name must be " #Type "::kAssetKind");                   \
  [[maybe_unused]] static const bool HL_CONCAT(hl_asset_kind_, Type) =            \
      ::hl::detail::RegisterAssetKind<Type>(KindName, Folder, __VA_ARGS__)

}  // namespace hl
