#pragma once
// What every data reader (scenes and every asset kind) reports: a list of located problems.
// A file with any problem gives nothing.
#include <cstddef>
#include <string>
#include <vector>

namespace hl {

struct Problem {
  std::string file;
  int line = 0;            // 0: not known
  std::string location;    // JSON pointer, e.g. /objects/0/components/1/Cash
  std::string objectPath;  // scenes: "HUD/Panel" (names); empty when not inside an object
  std::string component;   // scenes: type name; empty when none
  std::string field;       // scenes: field name; empty when none
  std::string message;
  // "file:line: /objects/0/...: HUD/Panel: UIManager.Cash: message" (empty parts left out).
  std::string ToString() const;
};

// Past this many problems the rest are only counted: they would mostly repeat the first faults,
// and a thousand lines are as many as anyone reads.
inline constexpr size_t kMaxProblems = 1000;

class Problems {
 public:
  // Adds a problem. Past kMaxProblems the list keeps one last line, "… and N more problems",
  // and only counts; readers may skip the work of locating a problem once full().
  void Add(Problem p);
  // Counts one more problem past the cap without building it (only valid when full()).
  void CountMore();
  // A problem of a whole file (or of no file).
  void Add(std::string file, std::string message);
  void Append(const Problems& other);
  void clear() { list_.clear(), full_ = false, more_ = 0; }

  bool full() const { return full_; }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  const Problem& operator[](size_t i) const { return list_[i]; }
  const Problem& front() const { return list_.front(); }
  const Problem& back() const { return list_.back(); }
  std::vector<Problem>::const_iterator begin() const { return list_.begin(); }
  std::vector<Problem>::const_iterator end() const { return list_.end(); }
  // Orders the problems from index `from` on by line, keeping their order for equal lines
  // (a cap line stays last).
  void SortByLine(size_t from = 0);

  // One problem per line.
  std::string Text() const;
  // Problems counted past the cap.
  size_t more() const { return more_; }

 private:
  std::vector<Problem> list_;
  bool full_ = false;
  size_t more_ = 0;
};

}  // namespace hl
