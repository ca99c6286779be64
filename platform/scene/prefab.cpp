/*
 * Parses a prefab's JSON into the Prefab that will own it, checks the format number and the shape
 * of "objects", and gives null when those checks add to the problem list.
 */
#include "platform/scene/prefab.h"

#include "platform/scene/asset.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/scene_loader.h"

namespace hl {

std::shared_ptr<const Prefab> LoadPrefab(const std::filesystem::path& file, Problems& problems) {
  auto prefab = std::make_shared<Prefab>();
  prefab->file = file.string();
  if (!ReadJsonFile(file, prefab->doc, problems)) return nullptr;
  const size_t before = problems.size();
  DataReader r(prefab->doc, prefab->file, problems, "");
  const Json& root = prefab->doc.root();
  if (!r.Object(root, "a prefab file", {"$schema", "format", "objects"})) return nullptr;
  // A wrong format does not return here, so a bad "objects" is reported in the same pass.
  if (const Json* format = r.Require(root, "format");
      format && (!format->is_number_integer() || format->get<int64_t>() != kSceneFormat)) {
    FieldScope s(r, "format");
    r.Error("unsupported scene format " + format->dump() + "; this game reads format " +
            std::to_string(kSceneFormat));
  }
  if (const Json* objects = r.Require(root, "objects")) {
    FieldScope s(r, "objects");
    // Prefab::object() indexes "objects"[0] without looking, so it relies on this shape having
    // been checked.
    if (!objects->is_array() || objects->size() != 1 || !(*objects)[0].is_object())
      r.Error("a prefab file holds exactly one object in \"objects\"");
  }
  if (problems.size() != before) return nullptr;
  return prefab;
}

HL_ASSET_KIND(Prefab, "Prefab", "prefabs", {".json"}, LoadPrefab);

}  // namespace hl
