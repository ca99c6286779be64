#pragma once
// The field context for data assets (animation controllers, timelines): field codecs report at
// the value's line and JSON location, named assets resolve through the asset database, and a
// reference to a scene object is an error (assets live outside any scene).
#include "platform/core/field_codec.h"
#include "platform/scene/json_reader.h"

#include <string>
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

}  // namespace hl
