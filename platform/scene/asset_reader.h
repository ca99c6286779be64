#pragma once
// The field context for data assets (animation controllers, timelines): field codecs report at
// the value's line and JSON location, named assets resolve through the asset database, and a
// reference to a scene object is an error (assets live outside any scene).
#include "platform/core/field_codec.h"
#include "platform/scene/json_reader.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl {

class AssetReader final : public FieldContext {
 public:
  // `noReferences` is the message for a scene reference found in the asset.
  AssetReader(const LocatedJson& doc, std::vector<std::string>& errors, std::string noReferences)
      : doc_(doc), errors_(errors), noReferences_(std::move(noReferences)) {}

  void Error(std::string message) override;
  void Push(std::string key) override { path_.push_back(std::move(key)); }
  void Pop() override { path_.pop_back(); }
  void DeferReference(const Json&, const std::type_info*, std::function<void(Object*)>) override {
    Error(noReferences_);
  }
  const void* FindAsset(std::string_view kind, std::string_view name) override;

  // Problems reported so far.
  size_t count() const { return count_; }

 private:
  const LocatedJson& doc_;
  std::vector<std::string>& errors_;
  std::string noReferences_;
  std::vector<std::string> path_;
  size_t count_ = 0;
};

// Parses an asset's text (ParseAsset) or reads its file (LoadAsset) and hands the root value to
// `read(AssetReader&, const Json&)`; null, with the JSON error, when the document is unreadable.
template <class Read>
auto ParseAsset(std::string_view text, std::vector<std::string>& errors, std::string noReferences, Read read)
    -> decltype(read(std::declval<AssetReader&>(), std::declval<const Json&>())) {
  LocatedJson doc;
  if (!doc.Parse(text)) {
    errors.push_back(DescribeJsonError(doc.error()));
    return nullptr;
  }
  AssetReader r(doc, errors, std::move(noReferences));
  return read(r, doc.root());
}

template <class Read>
auto LoadAsset(const std::filesystem::path& file, std::vector<std::string>& errors, std::string noReferences,
               Read read) -> decltype(read(std::declval<AssetReader&>(), std::declval<const Json&>())) {
  LocatedJson doc;
  if (!ReadJsonFile(file, doc, errors)) return nullptr;
  AssetReader r(doc, errors, std::move(noReferences));
  return read(r, doc.root());
}

}  // namespace hl
