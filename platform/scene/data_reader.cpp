/*
 * Carries the reading position through a JSON document and turns each fault into a Problem with
 * file, line and JSON pointer. Scopes push and pop keys on path_, and Error looks up the line from
 * that path, so a message must be raised while its scope is open. Callers compare count() before
 * and after a step to learn whether it failed.
 */
#include "platform/scene/data_reader.h"

#include "platform/scene/assets.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {

DataReader::DataReader(const LocatedJson& doc, std::string file, Problems& problems, std::string noReferences)
    : doc_(doc), file_(std::move(file)), problems_(problems), noReferences_(std::move(noReferences)) {}

void DataReader::Error(std::string message) {
  // Counted even when the list is full, so comparisons of count() still detect a failure past the
  // cap.
  ++count_;
  if (problems_.full()) return problems_.CountMore();  // past the cap: counted, not located
  Problem p;
  p.file = file_;
  p.line = doc_.LineOf(path_);
  p.location = JsonPointer(path_);
  p.message = std::move(message);
  problems_.Add(std::move(p));
}

// With the path at bones, 2, the key "parent" locates the message at /bones/2/parent.
void DataReader::ErrorAt(std::string_view key, std::string message) {
  FieldScope s(*this, std::string(key));
  Error(std::move(message));
}

const void* DataReader::FindAsset(std::string_view kind, std::string_view name) {
  Problems found;
  auto asset = AssetDatabase::Get().Load(kind, name, found);
  ReportAssetProblems(*this, kind, name, found);
  // The local shared_ptr ends here, so the raw pointer is good only while another owner keeps the
  // asset.
  return asset.get();
}

bool DataReader::Object(const Json& j, std::string_view what, const std::vector<std::string_view>& keys) {
  if (!j.is_object()) {
    Error(ExpectedMessage(fmt::format("{} (an object)", what), j));
    return false;
  }
  // Unknown keys are reported but do not make the result false; only a non-object does.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
      ErrorAt(it.key(), UnknownKeyMessage(it.key(), what, keys));
  return true;
}

const Json* DataReader::Require(const Json& obj, std::string_view key) {
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  Error(MissingKeyMessage(key));
  return nullptr;
}

// An absent optional key returns true and leaves out untouched, so true alone does not mean a name
// was read.
bool DataReader::ReadName(const Json& obj, std::string_view key, std::string& out, bool required) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) Error(MissingKeyMessage(key));
    return !required;
  }
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    ErrorAt(key, ExpectedMessage("a name", *it));
    return false;
  }
  out = it->get<std::string>();
  return true;
}

void ReportAssetProblems(FieldContext& ctx, std::string_view kind, std::string_view name,
                         const Problems& found) {
  for (const Problem& p : found)
    ctx.Error(p.file.empty() ? p.message : fmt::format("{} \"{}\": {}", kind, name, p.ToString()));
}

}  // namespace hl
