#pragma once
// The one way a data asset's JSON is read (clips, controllers, timelines, materials, audio
// clips, avatars, input scripts; scenes share the messages and the problem list). The reader
// is the field context for the field codecs: each problem is located at the value's line and
// JSON pointer in the file, named assets resolve through the asset database, and a reference
// to a scene object is an error (assets live outside any scene). The Read/Require helpers give
// every reader the same text for the same fault (platform/core/data_messages.h).
#include "platform/core/data_messages.h"
#include "platform/core/field_codec.h"
#include "platform/scene/json_reader.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl {

class DataReader final : public FieldContext {
 public:
  // `file` labels every problem; `noReferences` is the message for a scene reference.
  DataReader(const LocatedJson& doc, std::string file, Problems& problems, std::string noReferences);

  void Error(std::string message) override;
  void Push(std::string key) override { path_.push_back(std::move(key)); }
  void Pop() override { path_.pop_back(); }
  void DeferReference(const Json&, const std::type_info*, std::function<void(Object*)>) override {
    Error(noReferences_);
  }
  const void* FindAsset(std::string_view kind, std::string_view name) override;
  bool problemsCapped() const override { return problems_.full(); }

  const std::string& file() const { return file_; }
  // Problems this reader reported so far.
  size_t count() const { return count_; }
  // The problem list is full: further problems are only counted, so a reader may skip the
  // work of describing them.
  bool full() const { return problems_.full(); }

  // Reports `message` at `key` of the value being read.
  void ErrorAt(std::string_view key, std::string message);

  // False (after "expected <what>, got ...") when `j` is not an object; reports every key
  // outside `keys` ("unknown key ... in <what>").
  bool Object(const Json& j, std::string_view what, const std::vector<std::string_view>& keys);
  // The member, or null after "missing required key" when it is absent.
  const Json* Require(const Json& obj, std::string_view key);

  // Reads obj[key] through the value's codec when present, then checks `range`. False when
  // a problem was reported (the value is left as it was).
  template <class T>
  bool Read(const Json& obj, std::string_view key, T& out, const ValueRange& range = {}) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    FieldScope s(*this, std::string(key));
    return ReadValue(*it, out, range);
  }
  // The same, with "missing required key" when absent.
  template <class T>
  bool ReadRequired(const Json& obj, std::string_view key, T& out, const ValueRange& range = {}) {
    return Require(obj, key) && Read(obj, key, out, range);
  }
  // A value at the current location.
  template <class T>
  bool ReadValue(const Json& j, T& out, const ValueRange& range = {}) {
    const size_t before = count_;
    T v = out;
    FieldCodec<T>::Read(j, v, *this);
    if (count_ != before) return false;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (!range.Contains(static_cast<double>(v))) {
        Error(OutOfRangeMessage(j, range));
        return false;
      }
    }
    out = std::move(v);
    return true;
  }
  // A non-empty text at obj[key] ("expected a name (a non-empty text), got ...").
  bool ReadName(const Json& obj, std::string_view key, std::string& out, bool required);

  // Calls each(element, index) for the array at obj[key], each within its index's scope.
  // Absent: nothing (or "missing required key"). False when it was absent but required, or
  // not an array.
  template <class Each>
  bool ReadArray(const Json& obj, std::string_view key, Each each, bool required = false) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) Error(MissingKeyMessage(key));
      return !required;
    }
    FieldScope s(*this, std::string(key));
    if (!it->is_array()) {
      Error(ExpectedMessage("an array", *it));
      return false;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      FieldScope e(*this, std::to_string(i));
      each((*it)[i], i);
    }
    return true;
  }

 private:
  const LocatedJson& doc_;
  std::string file_;
  Problems& problems_;
  std::string noReferences_;
  std::vector<std::string> path_;
  size_t count_ = 0;
};

// An asset's problems as seen from the field that names it: problems of the asset's own file
// keep their location after "<Kind> \"name\": ".
void ReportAssetProblems(FieldContext& ctx, std::string_view kind, std::string_view name,
                         const Problems& found);

// Parses text labelled `file` (ParseData) or reads a file (LoadData) and hands the root value
// to `read(DataReader&, const Json&)`; null, with the problem, when the JSON is unreadable.
// The reader's problems end up in line order.
template <class Read>
auto ParseData(std::string_view text, std::string file, Problems& problems, std::string noReferences,
               Read read) -> decltype(read(std::declval<DataReader&>(), std::declval<const Json&>())) {
  LocatedJson doc;
  if (!doc.Parse(text)) {
    problems.Add(JsonProblem(file, doc.error()));
    return {};
  }
  const size_t before = problems.size();
  DataReader r(doc, std::move(file), problems, std::move(noReferences));
  auto result = read(r, doc.root());
  problems.SortByLine(before);
  return result;
}

template <class Read>
auto LoadData(const std::filesystem::path& file, Problems& problems, std::string noReferences, Read read)
    -> decltype(read(std::declval<DataReader&>(), std::declval<const Json&>())) {
  LocatedJson doc;
  if (!ReadJsonFile(file, doc, problems)) return {};
  const size_t before = problems.size();
  DataReader r(doc, file.string(), problems, std::move(noReferences));
  auto result = read(r, doc.root());
  problems.SortByLine(before);
  return result;
}

}  // namespace hl
