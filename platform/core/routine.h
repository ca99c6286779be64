#pragma once
// Timed routines on C++20 coroutines. A routine function returns `Routine` and is started
// on a behaviour:  StartRoutine(Blink(0.5f));
//   Routine Blink(float t) { while (true) { co_await WaitForSeconds(t); Toggle(); } }
// Waits store their state in the promise and the engine files each waiting routine where it is
// due (a next-frame list, a timer heap); frames come from a pool: nothing is allocated per
// wait, nor per start once the pool is warm.
// GCC 12 mishandles some temporaries inside co_await expressions: await a plain awaiter
// (WaitForSeconds{...}) rather than a larger expression that builds temporaries.
#include "platform/core/component.h"

#include <bit>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>

namespace hl {

// Running: inside resume(); the wait it reaches next replaces it, and ending sets None. Still
// Running once resume() returns: it waits a frame.
enum class RoutineWait : uint8_t { None, Running, Seconds, Realtime, Frames, Until, Routine };

// Kept to 32 bytes: with it a routine with few locals fits its frame in one cache line. Its
// id and owner are kept by the engine, in the slot `engineIndex`.
struct RoutinePromise {
  // Set by the wait that uses them before anything reads them: left out of the frame's setup.
  union {
    double resumeAt;      // Seconds, Realtime: scaled or unscaled time
    bool (*cond)(void*);  // Until
    uint64_t awaitedId;   // Routine: on the same or another owner
  };
  union {
    void* condContext;    // Until
    int32_t awaitedSlot;  // Routine
  };
  // Set by the engine's start before anything reads them (the last four in one 8-byte store),
  // so left out of the frame's setup: a frame never started is only destroyed.
  int32_t engineIndex;  // slot in the engine's routine table
  int32_t waitIndex;    // position in the engine's watch list `waitList` while there, else -1
  RoutineWait wait;
  bool stopRequested;  // next to `wait`: read with it as one word after a resume
  uint16_t waitList;   // two bytes, to fill the start's 8-byte store
  bool running() const { return wait == RoutineWait::Running; }
  // Still Running and not asked to stop: `wait` and `stopRequested` read at once.
  bool WaitsAFrameUnstopped() const {
    uint16_t both;
    std::memcpy(&both, reinterpret_cast<const unsigned char*>(this) + offsetof(RoutinePromise, wait), 2);
    return both == static_cast<uint16_t>(RoutineWait::Running);  // stopRequested 0 in the high byte
  }

  // Frames come from size-class free lists, reused for the life of the process.
  static void* operator new(size_t size);
  static void operator delete(void* frame, size_t size) noexcept;

  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() { wait = RoutineWait::None; }
  void unhandled_exception();

  template <class A>
  A&& await_transform(A&& a) noexcept {
    return std::forward<A>(a);
  }
  // `co_await Child()` starts the child on the same owner and waits for it to end.
  struct ChildAwaiter;
  ChildAwaiter await_transform(Routine&& child);
};
static_assert(sizeof(RoutinePromise) <= 32, "a small routine's frame must fit one cache line");
static_assert(std::is_standard_layout_v<RoutinePromise> &&
                  offsetof(RoutinePromise, stopRequested) == offsetof(RoutinePromise, wait) + 1 &&
                  std::endian::native == std::endian::little,
              "WaitsAFrameUnstopped reads wait and stopRequested as one little-endian word");

// What a routine function returns. Owns the frame until it is started.
class Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;
  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// Names a started routine; empty when it could not start. Awaitable: waits for it to end.
// Ids are unique in the process, so a handle never names a later routine in the same slot.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(uint64_t id, int32_t slot, void* frame) : id_(id), frame_(frame), slot_(slot) {}
  bool running() const;
  explicit operator bool() const { return id_ != 0; }
  // The owner while the routine runs; null once it ended.
  Behaviour* owner() const;
  uint64_t id() const { return id_; }
  int32_t slot() const { return slot_; }
  // The routine's frame; only valid while the slot still holds this id.
  void* frame() const { return frame_; }

  bool await_ready() const noexcept { return !running(); }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::Routine;
    p.awaitedId = id_;
    p.awaitedSlot = slot_;
  }
  void await_resume() const noexcept {}

 private:
  uint64_t id_ = 0;
  void* frame_ = nullptr;  // spares a stop the load of it from the table
  int32_t slot_ = -1;      // in the engine's routine table
};

struct RoutinePromise::ChildAwaiter {
  RoutineHandle child;
  bool await_ready() const noexcept { return child.await_ready(); }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept { child.await_suspend(h); }
  void await_resume() const noexcept {}
};

namespace detail {
struct FreeFrame {
  FreeFrame* next;
};
inline constexpr size_t kFrameGrain = 64;
inline constexpr size_t kFrameClasses = 32;  // pooled up to 2 KiB; larger frames use the heap
inline FreeFrame* g_freeFrames[kFrameClasses] = {};
FreeFrame* CutFrameSlab(size_t sizeClass);
inline size_t FrameClass(size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }
}  // namespace detail

inline void* RoutinePromise::operator new(size_t size) {
  const size_t c = detail::FrameClass(size);
  if (c >= detail::kFrameClasses) [[unlikely]]
    return ::operator new(size);
  detail::FreeFrame* f = detail::g_freeFrames[c];
  if (!f) [[unlikely]]
    f = detail::CutFrameSlab(c);
  detail::g_freeFrames[c] = f->next;
  return f;
}

inline void RoutinePromise::operator delete(void* frame, size_t size) noexcept {
  const size_t c = detail::FrameClass(size);
  if (c >= detail::kFrameClasses) [[unlikely]]
    return ::operator delete(frame);
  auto* f = static_cast<detail::FreeFrame*>(frame);
  f->next = detail::g_freeFrames[c];
  detail::g_freeFrames[c] = f;
}

inline Routine RoutinePromise::get_return_object() {
  return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

namespace detail {
// The running engine's clock, read inline by the waits (set while an engine exists).
struct RoutineClock {
  const double* time = nullptr;
  const double* unscaledTime = nullptr;
};
inline RoutineClock g_routineClock;
inline double ScaledTimeNow() { return *g_routineClock.time; }
inline double UnscaledTimeNow() { return *g_routineClock.unscaledTime; }
}  // namespace detail

// Every wait resumes in a later frame than the one it began in (the engine files it so).
// Waits this many seconds of scaled time; always at least one frame (0 means one frame).
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::Seconds;
    p.resumeAt = detail::ScaledTimeNow() + static_cast<double>(seconds);
  }
  void await_resume() const noexcept {}
};

// The same in unscaled time: runs while the time scale is 0.
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::Realtime;
    p.resumeAt = detail::UnscaledTimeNow() + static_cast<double>(seconds);
  }
  void await_resume() const noexcept {}
};

// Resumes in the next frame. It leaves the wait at Running: the engine takes a routine that
// suspends so, here or at any awaiter that is not one of these, as waiting one frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise>) const noexcept {}
  void await_resume() const noexcept {}
};

// Checked once per frame from the next frame on; resumes in the first frame it holds.
// The predicate lives in the awaiter, which stays in the coroutine frame while suspended.
template <class F>
struct WaitUntil {
  F predicate;
  bool await_ready() noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::Until;
    p.cond = [](void* ctx) { return static_cast<bool>((*static_cast<F*>(ctx))()); };
    p.condContext = &predicate;
  }
  void await_resume() noexcept {}
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

}  // namespace hl

// Behaviour::StartRoutine and StopRoutine are inline there.
#include "platform/core/engine.h"  // IWYU pragma: export
