/*
 * Turns a message into an error carrying the current JSON path and its line, adds it to the
 * caller's list and counts it; asset names go to the shared database.
 */
#include "platform/scene/asset_reader.h"

#include "platform/scene/assets.h"

namespace hl {

void AssetReader::Error(std::string message) {
  JsonError e;
  e.line = doc_.LineOf(path_);
  e.path = path_;
  e.message = std::move(message);
  errors_.push_back(DescribeJsonError(e));
  ++count_;
}

const void* AssetReader::FindAsset(std::string_view kind, std::string_view name) {
  std::vector<std::string> found;
  auto asset = AssetDatabase::Get().Load(kind, name, found);
  for (auto& e : found) Error(e);
  return asset.get();
}

}  // namespace hl
