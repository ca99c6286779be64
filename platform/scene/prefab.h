#pragma once
// A prefab: a scene file under content/prefabs/ whose "objects" holds exactly one object, which
// scenes (and other prefabs) instance with {"id": "...", "prefab": "<name>", ...}. The loader
// checks the file's outer shape; the scene loader builds the object into each instance, where
// types, fields and references are checked (format in platform/scene/README.md).
#include "platform/scene/json_reader.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <memory>
#include <string>

namespace hl {

struct Prefab {
  static constexpr const char* kAssetKind = "Prefab";
  std::string file;
  LocatedJson doc;
  const Json& object() const { return doc.root()["objects"][0]; }
};

std::shared_ptr<const Prefab> LoadPrefab(const std::filesystem::path& file, Problems& problems);

}  // namespace hl
