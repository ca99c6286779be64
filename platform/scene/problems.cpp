#include "platform/scene/problems.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {

std::string Problem::ToString() const {
  std::string out = file;
  if (line > 0) out += ":" + std::to_string(line);
  auto add = [&out](const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += ": ";
    out += part;
  };
  add(location);
  add(objectPath);
  add(component.empty() ? field : field.empty() ? component : component + "." + field);
  add(message);
  return out;
}

void Problems::Add(Problem p) {
  if (full_) return;
  if (list_.size() >= kMaxProblems) {
    full_ = true;
    list_.push_back({p.file, 0, "", "", "", "",
                     fmt::format("too many problems; stopped after the first {}", kMaxProblems)});
    return;
  }
  list_.push_back(std::move(p));
}

void Problems::Add(std::string file, std::string message) {
  Problem p;
  p.file = std::move(file);
  p.message = std::move(message);
  Add(std::move(p));
}

void Problems::Append(const Problems& other) {
  for (const Problem& p : other) Add(p);
}

void Problems::SortByLine(size_t from) {
  auto last = full_ ? list_.end() - 1 : list_.end();
  if (from >= static_cast<size_t>(last - list_.begin())) return;
  std::stable_sort(list_.begin() + static_cast<std::ptrdiff_t>(from), last,
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

std::string Problems::Text() const {
  std::string out;
  for (const Problem& p : list_) {
    if (!out.empty()) out += '\n';
    out += p.ToString();
  }
  return out;
}

}  // namespace hl
