/*
 * Gathers the faults of a content folder into one ContentReport as lines of text. CheckContent
 * points the content root at the folder, then goes through the registered types, the scenes, the
 * asset files and finally the prefabs; a fault found in one step does not stop the next. Scenes
 * and prefabs share RunSceneChecks, which also runs the checks registered through
 * AddSceneContentCheck, so those must be added before CheckContent is called.
 */
#include "platform/scene/content_check.h"

#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/prefab.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_schema.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace hl {
namespace {

// A function-local static is built on first use, so a check can be added from another file's
// static initializer whatever the initialization order.
std::vector<SceneContentCheck>& SceneChecks() {
  static std::vector<SceneContentCheck> checks;
  return checks;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Registrations that scene data can never reach.
void CheckRegistry(ContentReport& report, const std::function<bool(const TypeInfo&)>& include) {
  for (const TypeInfo* t : Registry::Get().Types()) {
    if (!t->factory || t->isSceneObject || (include && !include(*t))) continue;
    std::map<std::string, int> seen;
    for (const FieldInfo* f : t->AllFields()) {
      if (IsReservedComponentKey(f->name))
        report.problems.push_back(
            fmt::format("component type {}: field \"{}\" cannot be set from scene files, where a component's "
                        "\"type\", \"id\" and \"enabled\" keys are reserved; register it under another name",
                        t->name, f->name));
      // Comparing with exactly 2 gives one report per name, even if a third registration follows.
      if (++seen[f->name] == 2)
        report.problems.push_back(fmt::format(
            "component type {}: field \"{}\" is registered twice (a base class has it too); scene "
            "files reach only one of them",
            t->name, f->name));
    }
  }
}

// Load problems are copied whether or not the load succeeded. The registered checks take the scene
// by reference, so they run only on a result that is ok.
void RunSceneChecks(const SceneLoadResult& r, const std::filesystem::path& f, ContentReport& report) {
  for (auto& p : r.problems) report.problems.push_back(p.ToString());
  if (!r.ok()) return;
  Problems found;
  for (SceneContentCheck check : SceneChecks()) check(*r.scene, f, found);
  for (const Problem& p : found) report.problems.push_back(p.ToString());
}

void CheckScenes(const std::filesystem::path& dir, ContentReport& report) {
  std::filesystem::path folder = dir / "scenes";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    report.problems.push_back(folder.string() + ": there is no scenes folder");
    return;
  }
  std::vector<std::filesystem::path> files;
  // Only files directly in the folder are taken; subfolders are not searched.
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified, so sorting keeps the report stable and settles which of two
  // twins is named as the earlier one.
  std::sort(files.begin(), files.end());
  // Scene names are matched without regard to case, so such twins cannot both be loaded.
  std::map<std::string, std::filesystem::path> byName;
  for (auto& f : files) {
    // emplace keeps the first file under a lowered name: with Kitchen.json sorted before
    // kitchen.json, the second is reported and refers to the first. Both are still loaded below.
    auto [it, added] = byName.emplace(Lower(f.stem().string()), f);
    if (!added)
      report.problems.push_back(fmt::format("{}: the scene name differs from {} only in letter case",
                                            f.string(), it->second.filename().string()));
  }
  for (auto& f : files) {
    ++report.scenes;
    RunSceneChecks(LoadSceneFile(f), f, report);
  }
}

// A prefab no scene uses is still built once on its own, so its faults show before it is used.
// One whose outer shape is broken was reported with the assets.
void CheckPrefabs(ContentReport& report) {
  AssetDatabase& db = AssetDatabase::Get();
  const AssetDatabase::Kind* kind = db.FindKind(Prefab::kAssetKind);
  if (!kind) return;
  for (const AssetDatabase::File& f : db.Files(*kind)) {
    // Problems collected here are dropped, because CheckAssets loads the same files and reports
    // them. They only decide whether the prefab is fit to be built as a scene.
    Problems shape;
    if (db.LoadFile(*kind, f.path, shape) && shape.empty())
      RunSceneChecks(LoadSceneFile(f.path), f.path, report);
  }
}

void CheckAssets(ContentReport& report) {
  AssetDatabase& db = AssetDatabase::Get();
  for (const AssetDatabase::Kind* kind : db.Kinds()) {
    std::map<std::string, std::filesystem::path> byName;
    for (const AssetDatabase::File& f : db.Files(*kind)) {
      ++report.assets;
      // Names are compared exactly here, unlike scene names. A duplicate is still loaded and
      // counted, so its own problems show as well.
      auto [it, added] = byName.emplace(f.name, f.path);
      if (!added)
        report.problems.push_back(fmt::format("{}: {} \"{}\" is also given by {}; a name must have one file",
                                              f.path.string(), kind->name, f.name,
                                              it->second.filename().string()));
      Problems problems;
      db.LoadFile(*kind, f.path, problems);
      // A problem without a file of its own gets the asset's path in front, so the line still says
      // where to look.
      for (const Problem& p : problems)
        report.problems.push_back(p.file.empty() ? f.path.string() + ": " + p.ToString() : p.ToString());
    }
  }
}

}  // namespace

void AddSceneContentCheck(SceneContentCheck check) { SceneChecks().push_back(check); }

ContentReport CheckContent(const std::filesystem::path& dir,
                           const std::function<bool(const TypeInfo&)>& include) {
  ContentReport report;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    report.problems.push_back(dir.string() + ": the content folder does not exist");
    return report;
  }
  // Must stay alive until the last check returns, as assets are looked up under this root.
  ContentRootScope root(dir);
  CheckRegistry(report, include);
  CheckScenes(dir, report);
  CheckAssets(report);
  CheckPrefabs(report);
  return report;
}

}  // namespace hl
