#pragma once
// Command-line handling shared by the executables: one exit-code table (printed under
// --help), --version from the project's VERSION file, CLI11's own codes mapped onto ours,
// and validators whose messages stay short.
#include <CLI/CLI.hpp>

#include <string>

namespace hl::app {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,      // the scene, the content or the run failed
  kExitBadCommand = 2,  // the command line itself is wrong
};

const char* Version();

// Adds --version and the exit-code table to the help text.
void Describe(CLI::App& cli);

// Parses; returns the exit code to leave with (help and --version print and give 0), or -1
// to go on. CLI11 writes help to stdout and problems to stderr.
int Parse(CLI::App& cli, int argc, char** argv);

// A whole number in [lo, hi], e.g. "expected a whole number from 0 to 1000000".
CLI::Validator WholeNumber(long long lo, long long hi);
// A number in [lo, hi].
CLI::Validator NumberIn(double lo, double hi);

// "homelife-run: <text>" on stderr.
void Problem(const char* tool, const std::string& text);

}  // namespace hl::app
