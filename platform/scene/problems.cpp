/*
 * Collects located problems up to a cap and turns them into text. Past the cap, one extra last
 * entry stands for the rest, and adding, appending and sorting each treat it apart from the real
 * problems.
 */
#include "platform/scene/problems.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {

std::string Problem::ToString() const {
  std::string out = file;
  if (line > 0) out += fmt::format(":{}", line);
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
  if (full_) return CountMore();
  // With 1000 problems listed, the next one becomes entry 1001, a cap line that keeps only its
  // file and counts 1.
  if (list_.size() >= kMaxProblems) {
    full_ = true;
    list_.push_back({p.file, 0, "", "", "", "", ""});
    return CountMore();
  }
  list_.push_back(std::move(p));
}

void Problems::CountMore() {
  if (!full_) return;
  list_.back().message = fmt::format("… and {} more problems", ++more_);
}

void Problems::Add(std::string file, std::string message) {
  Problem p;
  p.file = std::move(file);
  p.message = std::move(message);
  Add(std::move(p));
}

void Problems::Append(const Problems& other) {
  for (const Problem& p : other) {
    if (other.full_ && &p == &other.list_.back()) break;
    Add(p);
  }
  if (other.more_ == 0) return;
  if (!full_) {
    full_ = true;
    list_.push_back(other.list_.back());
  }
  // CountMore adds the last one and rewrites the line: an empty list given 1000 problems and 5
  // more ends at 0 + 4 + 1 = 5.
  more_ += other.more_ - 1;
  CountMore();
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
