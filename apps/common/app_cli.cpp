/*
 * Gives a program its version, exit-code help and range checks for option values. CLI11 calls the
 * validators while parsing, and an empty string from one accepts the value, while any other text
 * is the refusal shown to the user.
 */
#include "apps/common/app_cli.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace hl::app {

const char* Version() { return HL_VERSION; }

void Describe(CLI::App& cli) {
  cli.set_version_flag("--version", fmt::format("{} {}", cli.get_name(), Version()));
  cli.footer(
      "Exit codes:\n"
      "  0  ok\n"
      "  1  the scene, the content or the run failed\n"
      "  2  bad command line");
}

int Parse(CLI::App& cli, int argc, char** argv) {
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // cli.exit prints the help, version or error text and returns 0 only for the first two;
    // CLI11's other codes all become 2.
    const int code = cli.exit(e);
    return code == 0 ? kExitOk : kExitBadCommand;
  }
  return -1;
}

CLI::Validator WholeNumber(long long lo, long long hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        long long v = 0;
        const char* end = s.data() + s.size();
        auto [p, ec] = std::from_chars(s.data(), end, v);
        // Requiring p == end refuses trailing text: "12x" stops at x and fails.
        if (ec == std::errc() && p == end && v >= lo && v <= hi) return {};
        return fmt::format("expected a whole number from {} to {}, got \"{}\"", lo, hi, s);
      },
      fmt::format("{}..{}", lo, hi));
}

CLI::Validator NumberIn(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        double v = 0;
        const char* end = s.data() + s.size();
        auto [p, ec] = std::from_chars(s.data(), end, v);
        // from_chars also reads "inf" and "nan", which isfinite refuses.
        if (ec == std::errc() && p == end && std::isfinite(v) && v >= lo && v <= hi) return {};
        return fmt::format("expected a number from {} to {}, got \"{}\"", lo, hi, s);
      },
      fmt::format("{}..{}", lo, hi));
}

void Problem(const char* tool, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", tool, text.c_str());
}

}  // namespace hl::app
