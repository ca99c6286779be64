// Every hostile file is refused with a located message, and reading it never takes much more
// memory than a sound file would: the peak is counted by the replaced allocator below, so the
// bound holds the same on any machine.
#include "tests/testkit/hostile_corpus.h"
#include "platform/scene/problems.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gLive{0}, gPeak{0};

// Each block carries [raw pointer, size] just before the pointer handed out.
void* Allocate(size_t n, size_t align) {
  align = align < 16 ? 16 : align;
  void* raw = std::malloc(n + align + 16);
  if (!raw) throw std::bad_alloc();
  auto user = (reinterpret_cast<uintptr_t>(raw) + 16 + align - 1) & ~(uintptr_t{align} - 1);
  auto* header = reinterpret_cast<size_t*>(user) - 2;
  header[0] = reinterpret_cast<uintptr_t>(raw);
  header[1] = n;
  const size_t live = gLive.fetch_add(n, std::memory_order_relaxed) + n;
  size_t peak = gPeak.load(std::memory_order_relaxed);
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return reinterpret_cast<void*>(user);
}

void Free(void* p) noexcept {
  if (!p) return;
  auto* header = static_cast<size_t*>(p) - 2;
  gLive.fetch_sub(header[1], std::memory_order_relaxed);
  std::free(reinterpret_cast<void*>(header[0]));
}

}  // namespace

void* operator new(size_t n) { return Allocate(n, 16); }
void* operator new[](size_t n) { return Allocate(n, 16); }
void* operator new(size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new[](size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n, 16);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace hl::test {
namespace {

using ::testing::HasSubstr;

constexpr size_t kPeakBound = 64u << 20;

// The suite reads the long lists at a fifth of the bench's length: the same paths, a fifth of
// the time (HL_HOSTILE_MANY=99999 runs the full corpus). Limits and the long-array case stay
// at full size.
const bool kScaled = [] {
  const char* many = std::getenv("HL_HOSTILE_MANY");
  SetHostileCorpusScale(many && *many ? std::strtoul(many, nullptr, 10) : 20000);
  return true;
}();

class HostileCorpusTest : public ::testing::TestWithParam<size_t> {};

// One case per test, so ctest spreads them over its jobs.
TEST_P(HostileCorpusTest, IsRefusedWithALocatedMessageInBoundedMemory) {
  const HostileCase& c = HostileCorpus()[GetParam()];
  SetLogConsole(false);
  TempDir dir;
  const auto folder = dir.path() / "case";
  PrepareHostileCase(c, folder);
  const size_t before = gLive.load();
  gPeak.store(before);
  const auto start = std::chrono::steady_clock::now();
  HostileOutcome o = LoadHostileCase(c, folder);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const size_t peak = gPeak.load() - before;
  SetLogConsole(true);
  if (std::getenv("HL_HOSTILE_VERBOSE"))
    std::printf("%-36s %8.1f ms %6.1f MiB  %.150s\n", c.name.c_str(), ms, peak / 1048576.0,
                o.firstLine.c_str());
  EXPECT_TRUE(o.refused);
  EXPECT_THAT(o.firstLine, HasSubstr(c.expected));
  // Located: the file is named (scene and asset lines also give the line and JSON pointer).
  EXPECT_THAT(o.firstLine, HasSubstr((folder / "").string()));
  EXPECT_LE(o.lines, kMaxProblems + 1);
  EXPECT_LT(peak, kPeakBound) << peak / (1 << 20) << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileCorpusTest, ::testing::Range<size_t>(0, HostileCorpus().size()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : HostileCorpus()[info.param].name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace hl::test
