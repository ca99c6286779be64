// The hostile corpus (tests/testkit/hostile_corpus.h) against its time goal: every case is
// refused within 1 s. Prints the slowest case as one tab-separated figure, as the hot-path
// figures do (name, value, unit, goal, "ok" or "MISS"), then every case's time with --all.
#include "platform/core/log.h"
#include "tests/testkit/hostile_corpus.h"
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  using namespace hl::test;
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  hl::SetLogConsole(false);
  TempDir dir;
  double slowest = 0;
  std::string slowestName;
  for (const HostileCase& c : HostileCorpus()) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      PrepareHostileCase(c, dir.path() / "case");
      const auto start = std::chrono::steady_clock::now();
      LoadHostileCase(c, dir.path() / "case");
      best = std::min(
          best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (all) std::fprintf(stderr, "  %-36s %8.1f ms\n", c.name.c_str(), best);
    if (best > slowest) slowest = best, slowestName = c.name;
  }
  std::printf("hostile files: the slowest of %zu refused (%s)\t%.3g\tms\t<= 1000 ms\t%s\n",
              HostileCorpus().size(), slowestName.c_str(), slowest, slowest <= 1000 ? "ok" : "MISS");
  return 0;
}
