// A writer killed at arbitrary points must always leave a loadable file holding one complete
// generation of values, never a mix, and never older than a flush that reported success.
#include "platform/settings/settings_store.h"

#include "platform/core/log.h"
#include "platform/io/safe_file.h"
#include "tests/testkit/testkit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace hl {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 12;

void WriteGeneration(SettingsStore& s, int gen) {
  for (int k = 0; k < kKeys; ++k) s.SetInt("key" + std::to_string(k), gen);
  s.SetFloat("half", static_cast<float>(gen) * 0.5f);
  s.SetString("text", "generation " + std::to_string(gen) + std::string(gen % 97, '.'));
  s.SetInt("gen", gen);
}

// Checks that every value belongs to one generation and returns it (-1 if they disagree).
int ConsistentGeneration(const SettingsStore& s) {
  const int gen = s.GetInt("gen", -1);
  bool ok = gen >= 0;
  for (int k = 0; k < kKeys; ++k) ok = ok && s.GetInt("key" + std::to_string(k), -1) == gen;
  ok = ok && s.GetFloat("half", -1.0f) == static_cast<float>(gen) * 0.5f;
  ok = ok && s.GetString("text") == "generation " + std::to_string(gen) + std::string(gen % 97, '.');
  return ok ? gen : -1;
}

// Child: continues from the stored generation, flushing each new one and reporting it on
// `report` once the flush has returned true. Never returns.
[[noreturn]] void RunWriter(const fs::path& folder, int report) {
  SetLogConsole(false);
  try {
    SettingsStore s(folder);
    for (int gen = s.GetInt("gen") + 1;; ++gen) {
      WriteGeneration(s, gen);
      if (!s.Save()) _exit(3);
      const int32_t done = gen;
      if (write(report, &done, sizeof done) != sizeof done) _exit(4);
    }
  } catch (...) {
    _exit(5);
  }
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Checks the folder after a kill: both files whole, of one generation each, the main file not
// older than `atLeast`, nothing set aside and no temporary file left. Returns the generation.
int CheckAfterKill(const fs::path& folder, int atLeast) {
  LogCapture log;
  SettingsStore s(folder);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
  const int gen = ConsistentGeneration(s);
  EXPECT_GE(gen, atLeast) << "values from different generations, or an older one";
  SettingsStore bak(folder, "settings.json.bak");
  EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
  const int bakGen = ConsistentGeneration(bak);
  EXPECT_GE(bakGen, 0) << "the backup mixes generations";
  EXPECT_LE(bakGen, gen);
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "settings.json" || name == "settings.json.bak") << name;
  }
  return gen;
}

// Two flushes, so the backup exists before the first kill.
void StartWithTwoFlushes(const fs::path& folder) {
  SettingsStore s(folder);
  WriteGeneration(s, 0);
  ASSERT_TRUE(s.Save());
  WriteGeneration(s, 1);
  ASSERT_TRUE(s.Save());
}

int gKillAt = -1;  // the child's step to die at
int gSteps = 0;

// Kills the writer at each file-system step of a start and a flush in turn (through the I/O
// hook: before each open, read, write, fsync, link and rename), until a flush runs through.
TEST(SettingsStoreCrash, AKillAtEachWriteFsyncAndRenameLeavesOneCompleteGeneration) {
  SetLogConsole(false);
  test::TempDir dir;
  const fs::path folder = dir.path() / "data";
  StartWithTwoFlushes(folder);
  int lastGen = 1, kills = 0;
  const int rounds = EnvInt("HL_CRASH_STEP_ROUNDS", 1);
  for (int round = 0; round < rounds; ++round) {
    for (int step = 0;; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step));
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        gKillAt = step;
        SetIoHook([](IoStep, const char*) {
          if (gSteps++ == gKillAt) raise(SIGKILL);
          return 0;
        });
        SettingsStore s(folder);
        WriteGeneration(s, s.GetInt("gen") + 1);
        _exit(s.Save() ? 0 : 3);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
      const int gen = CheckAfterKill(folder, lastGen);
      ASSERT_LE(gen, lastGen + 1);
      if (!killed) {
        EXPECT_EQ(gen, lastGen + 1) << "a flush that ran through is on disk";
        lastGen = gen;
        break;
      }
      ++kills;
      lastGen = gen;
    }
  }
  std::printf("kills at file-system steps: %d over %d rounds\n", kills, rounds);
  EXPECT_GE(kills, 6 * rounds) << "open, read, write, fsync, link and renames each had a kill";
  SetLogConsole(true);
}

TEST(SettingsStoreCrash, AKilledWriterLeavesOneCompleteGeneration) {
  SetLogConsole(false);
  test::TempDir dir;
  const fs::path folder = dir.path() / "data";
  StartWithTwoFlushes(folder);

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  int lastGen = 1;
  int advanced = 0;
  // scripts/crash-test raises the count (HL_CRASH_KILLS); the suite runs the quick version.
  const int kKills = EnvInt("HL_CRASH_KILLS", 150);
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(folder, fds[1]);
    }
    close(fds[1]);
    // Wait for the writer's first flush, so that slow starts (sanitizer builds) do not turn
    // every kill into one before any work; the kill then lands at a random point after it.
    int32_t reported = -1;
    if (round % 2 == 1) {
      ASSERT_EQ(read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    for (int32_t g; read(fds[0], &g, sizeof g) == sizeof g;) reported = g;
    close(fds[0]);

    const int gen = CheckAfterKill(folder, lastGen);
    ASSERT_GE(gen, lastGen) << "values from different generations, or an older one";
    if (reported >= 0) {
      // A flush that returned true is on disk; at most the next one was in flight.
      EXPECT_GE(gen, reported);
      EXPECT_LE(gen, reported + 1);
    } else {
      EXPECT_LE(gen, lastGen + 1);
    }
    if (gen > lastGen) ++advanced;
    lastGen = gen;
  }
  // The kills must have landed while the writer was working, not only before it started.
  EXPECT_GT(advanced, kKills / 4) << "last generation " << lastGen;
  std::printf("random kills: %d, generations reached: %d (%d kills after progress)\n", kKills, lastGen,
              advanced);
  SetLogConsole(true);
}

}  // namespace
}  // namespace hl
