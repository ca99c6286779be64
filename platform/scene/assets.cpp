/*
 * Finds, loads and caches data assets by kind and name. Load looks at in-memory assets first, then
 * the cache, then the files under the content folder, and LoadFile runs the kind's loader and
 * turns its failures into problems. Kinds must be registered before they can be loaded. The kind
 * table, cache and added assets share one mutex, while Files and LoadFile take no lock of their
 * own and work from the Kind they are given.
 */
#include "platform/scene/assets.h"

#include "platform/core/paths.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {
namespace {

std::string CacheKey(std::string_view kind, std::string_view name) {
  std::string key(kind);
  // The separator keeps pairs apart that would otherwise join to the same text, such as ("Audio",
  // "Clipx") and ("AudioClip", "x").
  key += '\0';
  key += name;
  return key;
}

std::string ListFiles(const AssetDatabase::Kind& kind, std::string_view name) {
  std::string out;
  for (size_t i = 0; i < kind.extensions.size(); ++i) {
    // Three extensions read as "audio/click.wav, audio/click.ogg or audio/click.json".
    if (i > 0) out += i + 1 == kind.extensions.size() ? " or " : ", ";
    out += fmt::format("{}/{}{}", kind.folder, name, kind.extensions[i]);
  }
  return out;
}

}  // namespace

AssetDatabase& AssetDatabase::Get() {
  // Built on the first call, because HL_ASSET_KIND registers kinds during static initialisation,
  // where the order between source files is not fixed.
  static AssetDatabase db;
  return db;
}

void AssetDatabase::RegisterKind(Kind kind) {
  std::lock_guard lock(mutex_);
  std::string name = kind.name;
  // A second registration under the same name replaces the first.
  kinds_[name] = std::move(kind);
}

const AssetDatabase::Kind* AssetDatabase::FindKind(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = kinds_.find(name);
  // The pointer stays valid as more kinds are added, since a std::map does not move its elements.
  return it == kinds_.end() ? nullptr : &it->second;
}

std::vector<const AssetDatabase::Kind*> AssetDatabase::Kinds() const {
  std::lock_guard lock(mutex_);
  std::vector<const Kind*> out;
  for (auto& [name, kind] : kinds_) out.push_back(&kind);
  return out;
}

std::filesystem::path AssetDatabase::root() const { return ContentRoot(); }

// Plain relative names only: a name from scene data must not reach outside the kind's folder.
bool AssetDatabase::ValidName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  size_t start = 0;
  // The `<=` lets a trailing slash be caught: for "ui/", `start` becomes 3, equal to the size, and
  // the empty last part is refused. For "click", `start` becomes 6 and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                c == '-' || c == '.' || c == ' ';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

std::shared_ptr<const void> AssetDatabase::Load(std::string_view kindName, std::string_view name,
                                                Problems& problems) {
  // Held while the loader runs. A loader may call Load again on the same thread because the mutex
  // is recursive; other threads wait until the outer load is done.
  std::lock_guard lock(mutex_);
  auto k = kinds_.find(kindName);
  if (k == kinds_.end()) {
    problems.Add("", fmt::format("unknown asset kind \"{}\"", kindName));
    return nullptr;
  }
  const Kind& kind = k->second;
  std::string key = CacheKey(kindName, name);
  // Checked before the folder and the name, so an added asset survives a change of content folder
  // and its name need not pass ValidName.
  if (auto it = added_.find(key); it != added_.end()) return it->second;

  std::filesystem::path root = ContentRoot();
  // Cache keys do not include the folder, so entries from the old one would otherwise be returned
  // for the new one.
  if (root != cacheRoot_) {
    cache_.clear();
    cacheRoot_ = root;
  }
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  if (!ValidName(name)) {
    problems.Add(
        "", fmt::format("\"{}\" is not a valid {} name (letters, digits, space, _ - . and / between parts)",
                        name, kindName));
    return nullptr;
  }
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const std::string& ext : kind.extensions) {
    std::filesystem::path p = root / kind.folder / (std::string(name) + ext);
    // The error_code overload does not throw; a missing file just yields false.
    if (std::filesystem::is_regular_file(p, ec)) found.push_back(p);
  }
  if (found.empty()) {
    problems.Add("", fmt::format("unknown {} \"{}\": there is no {} in {}", kindName, name,
                                 ListFiles(kind, name), root.string()));
    return nullptr;
  }
  // With both click.wav and click.ogg present there is no preferred extension, so the name is
  // refused.
  if (found.size() > 1) {
    std::string files;
    for (auto& f : found) files += (files.empty() ? "" : ", ") + f.filename().string();
    problems.Add(
        "", fmt::format("{} \"{}\" is ambiguous: several files have that name ({})", kindName, name, files));
    return nullptr;
  }
  auto asset = LoadFile(kind, found[0], problems);
  if (!asset) return nullptr;
  // Only successes reach this point, so a file that failed is read again on the next Load.
  cache_[key] = asset;
  return asset;
}

std::shared_ptr<const void> AssetDatabase::Cached(std::string_view kind, std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::string key = CacheKey(kind, name);
  // Same precedence as Load, so asking here right after a successful Load gives the same pointer,
  // which FieldCodec<Asset<T>> compares.
  if (auto it = added_.find(key); it != added_.end()) return it->second;
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  return nullptr;
}

void AssetDatabase::Add(std::string_view kind, std::string name, std::shared_ptr<const void> asset) {
  std::lock_guard lock(mutex_);
  added_[CacheKey(kind, name)] = std::move(asset);
}

void AssetDatabase::Clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  added_.clear();
}

std::vector<AssetDatabase::File> AssetDatabase::Files(const Kind& kind) const {
  std::vector<File> out;
  std::filesystem::path folder = ContentRoot() / kind.folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::filesystem::path& p = it->path();
    std::string ext = p.extension().string();
    // The comparison is exact, including case.
    if (std::find(kind.extensions.begin(), kind.extensions.end(), ext) == kind.extensions.end()) continue;
    // Gives the form Load takes: audio/ui/click.wav becomes "ui/click", with forward slashes on
    // every platform.
    std::filesystem::path rel = std::filesystem::relative(p, folder, ec);
    rel.replace_extension();
    out.push_back({rel.generic_string(), p});
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.path < b.path; });
  return out;
}

std::shared_ptr<const void> AssetDatabase::LoadFile(const Kind& kind, const std::filesystem::path& file,
                                                    Problems& problems) const {
  const size_t before = problems.size();
  std::shared_ptr<const void> asset;
  try {
    asset = kind.load(file, problems);
  } catch (const std::exception& e) {
    problems.Add(file.string(), std::string("the loader failed: ") + e.what());
  }
  // Ensures that null comes with at least one problem. The count from before the call matters
  // because `problems` may already hold entries from other files.
  if (!asset && problems.size() == before) problems.Add(file.string(), "the file could not be loaded");
  return asset;
}

}  // namespace hl
