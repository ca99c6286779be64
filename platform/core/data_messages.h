#pragma once
// The texts of the faults every data reader reports (scenes, clips, controllers, timelines,
// materials, audio clips, avatars, input scripts), so one fault reads the same in every file.
// The location (file:line: /json/pointer) is added by the reader.
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

using Json = nlohmann::ordered_json;

// "a text", "an integer", ... for "got ..." parts.
std::string JsonTypeName(const Json& j);

// " (did you mean \"Cash\"?)" for the closest candidate within a few edits, else "" (also for
// more than kMaxSuggestionCandidates candidates).
inline constexpr size_t kMaxSuggestionCandidates = 2000;
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates);

// "a, b, c"
std::string JoinNames(const std::vector<std::string_view>& names);

// unknown key "k" in <what> (did you mean "x"?) (expected one of a, b); no "in" part for an empty `what`
std::string UnknownKeyMessage(std::string_view key, std::string_view what,
                              const std::vector<std::string_view>& keys);
// missing required key "k"
std::string MissingKeyMessage(std::string_view key);
// expected <expected>, got <type of j>
std::string ExpectedMessage(std::string_view expected, const Json& j);
// The numbers a value may take; no bound: any the type can hold.
struct ValueRange {
  std::optional<double> min, max;
  bool minExclusive = false;  // more than min, not equal
  static ValueRange Between(std::optional<double> lo, std::optional<double> hi) { return {lo, hi, false}; }
  static ValueRange AtLeast(double lo) { return {lo, std::nullopt, false}; }
  static ValueRange MoreThan(double lo) { return {lo, std::nullopt, true}; }
  bool Contains(double v) const;
};
// <value> is out of range 0..1 / (at least 0) / (more than 0) / (at most 1)
std::string OutOfRangeMessage(const Json& value, const ValueRange& range);
// Checks a number read into a float: false, with `message` set, when it does not fit.
bool FitsFloat(const Json& value, std::string& message);
// unknown <what> "name" (did you mean "x"?)
std::string UnknownNameMessage(std::string_view what, std::string_view name,
                               const std::vector<std::string_view>& candidates);

// unknown <what> "name" (did you mean "x"?); expected one of a, b, c
std::string UnknownChoiceMessage(std::string_view what, std::string_view name,
                                 const std::vector<std::string_view>& choices);
// duplicate <what> "name"
std::string DuplicateNameMessage(std::string_view what, std::string_view name);

}  // namespace hl
