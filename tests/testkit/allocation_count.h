#pragma once
// Counts every heap allocation of a program by replacing the global operator new and delete.
// Include it in exactly one source file of the program. Under the address sanitizer nothing is
// replaced (it owns operator new and checks that new and free pair up) and nothing is counted.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace hl::test {
// Allocations are counted while this is on.
inline std::atomic<bool> g_countAllocations{true};
inline std::atomic<uint64_t> g_allocations{0};
// Called after each counted allocation (e.g. to record where it came from); may be null.
inline void (*g_onAllocation)() = nullptr;
}  // namespace hl::test

#if !defined(__SANITIZE_ADDRESS__)
namespace hl::test::detail {
inline void CountAllocation() {
  if (!g_countAllocations.load(std::memory_order_relaxed)) return;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_onAllocation) g_onAllocation();
}
}  // namespace hl::test::detail

void* operator new(std::size_t n) {
  hl::test::detail::CountAllocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  hl::test::detail::CountAllocation();
  const std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// GCC, inlining a delete next to a new it cannot see is this file's, warns of a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
