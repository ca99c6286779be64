/*
 * Builds the wording of data faults from a few shared pieces: the name of a JSON value's type, a
 * joined list of names, and a spelling guess. Messages about unknown names and keys all get their
 * guess from the same edit-distance search, which stays silent when nothing is close. The range
 * and float checks sit beside the texts that describe their failures. Nothing here keeps state
 * between calls.
 */
#include "platform/core/data_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hl {
namespace {

// Folds ASCII letters only; bytes of other characters are compared as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive edit distance.
size_t Distance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: before pass i, row[j] is the distance from the first i -
  // 1 characters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
      // Saves the old row[j], overwritten just above, as the diagonal for the next column. Swapped
      // letters count as two edits, so "Cahs" is 2 from "Cash".
      diag = up;
    }
  }
  return row[b.size()];
}

std::string Number(double d) { return fmt::format("{}", d); }

}  // namespace

std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return j.get_ref<const std::string&>().empty() ? "an empty text" : "a text";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates) {
  // A guess among thousands of names costs more than it helps, and a file with many bad names
  // would pay it once per name.
  if (word.size() > 200 || candidates.size() > kMaxSuggestionCandidates) return {};
  std::string_view best;
  bool found = false;
  // The limit is exclusive and tighter for short words: one letter allows only a difference in
  // case, two or three letters allow one edit, four or more allow two.
  size_t bestDistance = std::min<size_t>(3, word.size() / 2 + 1);
  for (std::string_view c : candidates) {
    // The distance is never less than the difference in length, so such a candidate cannot win and
    // the table is skipped. The bound tightens with each better match.
    if (c.size() > word.size() + bestDistance || word.size() > c.size() + bestDistance) continue;
    size_t d = Distance(word, c);
    // Strictly closer only, so among equally close candidates the first one listed stays.
    if (d < bestDistance || (d == 0 && !found)) {
      bestDistance = d;
      best = c;
      found = true;
    }
  }
  return found ? fmt::format(" (did you mean \"{}\"?)", best) : std::string();
}

std::string JoinNames(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

std::string UnknownKeyMessage(std::string_view key, std::string_view what,
                              const std::vector<std::string_view>& keys) {
  return fmt::format("unknown key \"{}\"{}{}{} (expected one of {})", key, what.empty() ? "" : " in ", what,
                     DidYouMean(key, keys), JoinNames(keys));
}

std::string MissingKeyMessage(std::string_view key) {
  return fmt::format("missing required key \"{}\"", key);
}

std::string ExpectedMessage(std::string_view expected, const Json& j) {
  return fmt::format("expected {}, got {}", expected, JsonTypeName(j));
}

bool ValueRange::Contains(double v) const {
  // Written as negated comparisons so that NaN fails any bound that is set. With no bounds
  // everything passes, NaN included.
  if (min && (minExclusive ? !(v > *min) : !(v >= *min))) return false;
  return !(max && !(v <= *max));
}

std::string OutOfRangeMessage(const Json& value, const ValueRange& r) {
  std::string range;
  // The short form 0..1 reads as including both ends, so a range that excludes its minimum is
  // spelled out in words.
  if (r.min && r.max && !r.minExclusive)
    range = Number(*r.min) + ".." + Number(*r.max);
  else if (r.min && r.max)
    range = fmt::format("(more than {}, at most {})", Number(*r.min), Number(*r.max));
  else if (r.min)
    range = fmt::format("({} {})", r.minExclusive ? "more than" : "at least", Number(*r.min));
  else if (r.max)
    range = "(at most " + Number(*r.max) + ")";
  else
    range = "for its type";
  return fmt::format("{} is out of range {}", value.dump(), range);
}

bool FitsFloat(const Json& value, std::string& message) {
  // The value must already be known to be a number: get throws on a text or an object.
  const double d = value.get<double>();
  // Compared as a double, before any rounding to float: 1e39 fails, while a tiny value that would
  // round to zero passes.
  if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return true;
  // Cast, it would become infinity: a colour of infinite brightness, a sound that never ends.
  message = fmt::format("{} does not fit in a float (at most {:g} either way)", value.dump(),
                        std::numeric_limits<float>::max());
  return false;
}

std::string UnknownNameMessage(std::string_view what, std::string_view name,
                               const std::vector<std::string_view>& candidates) {
  return fmt::format("unknown {} \"{}\"{}", what, name, DidYouMean(name, candidates));
}

std::string UnknownChoiceMessage(std::string_view what, std::string_view name,
                                 const std::vector<std::string_view>& choices) {
  return UnknownNameMessage(what, name, choices) + "; expected one of " + JoinNames(choices);
}

std::string DuplicateNameMessage(std::string_view what, std::string_view name) {
  return fmt::format("duplicate {} \"{}\"", what, name);
}

}  // namespace hl
