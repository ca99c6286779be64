#include "apps/check/coverage.h"

#include "game/missions/activity_manager.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace hl {
namespace {

// The scene's own column, then one per level: the children of each ActivityManager's
// Activities object, in order.
struct SceneColumns {
  std::vector<std::string> names;
  std::vector<std::set<std::string>> used;  // component type names, per column
};

SceneColumns Columns(const Scene& scene) {
  SceneColumns out;
  out.names.push_back(scene.name());
  std::unordered_map<const SceneObject*, size_t> levelOf;
  for (SceneObject* o : scene.objects())
    for (const auto& c : o->components())
      if (auto* manager = dynamic_cast<const ActivityManager*>(c.get()); manager && manager->Activities)
        for (Transform* child : manager->Activities->transform().children()) {
          levelOf.emplace(&child->gameObject(), out.names.size());
          out.names.push_back(fmt::format("{} {}", out.names.size() - 1, child->gameObject().name()));
        }
  out.used.resize(out.names.size());
  for (SceneObject* o : scene.objects()) {
    size_t column = 0;
    for (const Transform* t = &o->transform(); t; t = t->parent())
      if (auto it = levelOf.find(&t->gameObject()); it != levelOf.end()) {
        column = it->second;
        break;
      }
    for (const auto& c : o->components())
      if (c->type()) out.used[column].insert(c->type()->name);
  }
  return out;
}

}  // namespace

std::string CoverageText(const std::filesystem::path& dir, std::vector<std::string>& problems) {
  ContentRootScope root(dir);
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir / "scenes", ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());

  std::vector<SceneColumns> scenes;
  for (const auto& f : files) {
    SceneLoadResult r = LoadSceneFile(f);
    if (!r.ok()) {
      problems.push_back(f.string() + ": does not load, so the coverage table leaves it out");
      continue;
    }
    scenes.push_back(Columns(*r.scene));
  }

  std::string out =
      "# Component coverage\n\n"
      "Generated from the scene files by `homelife-check --write-coverage`; do not edit. One column\n"
      "per scene and, in a scene with an `ActivityManager`, one per level (numbered children of its\n"
      "`Activities` object); a scene's own column has what is outside its levels. Prefab instances\n"
      "count where they are built. Every component type a scene can name has a row; **unused**\n"
      "marks those no scene uses yet.\n\n| component |";
  std::string rule = "|---|";
  for (const SceneColumns& s : scenes)
    for (size_t i = 0; i < s.names.size(); ++i) {
      out += " " + s.names[i] + " |";
      rule += ":-:|";
    }
  out += " used |\n" + rule + "---|\n";
  size_t usedTypes = 0, allTypes = 0;
  for (const TypeInfo* t : Registry::Get().Types()) {
    if (!t->factory || t->isSceneObject) continue;
    ++allTypes;
    std::string row = "| `" + t->name + "` |";
    bool any = false;
    for (const SceneColumns& s : scenes)
      for (const auto& used : s.used) {
        const bool here = used.count(t->name) > 0;
        any = any || here;
        row += here ? " x |" : "  |";
      }
    row += any ? " yes |\n" : " **unused** |\n";
    out += row;
    usedTypes += any ? 1 : 0;
  }
  out += fmt::format("\n{} of {} component types are used.\n", usedTypes, allTypes);
  return out;
}

}  // namespace hl
