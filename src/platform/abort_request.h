#pragma once

#include <atomic>

namespace brondel {

// A request from outside to end the program: a signal (logging out, closing
// the terminal, Ctrl+C, kill), the session ending, the window being closed
// while a recording or a playback holds the thread. Raised once, never
// lowered. The recorder, the player, the key wait and the dispatcher look at
// it and end as right Shift ends a playback (every pressed key released,
// Scroll Lock set back); the window then closes as on its close box.
//
// Raise() is async-signal-safe and may be called from any thread: it sets
// a lock-free flag and calls the waker, which must be async-signal-safe too
// (a write to a pipe, SetEvent): the waker ends a sleep in the key wait or
// the toolkit's idle wait.
class AbortRequest {
 public:
  using Waker = void (*)(void* data) noexcept;

  // Set once, before anything may raise the request.
  void SetWaker(Waker waker, void* data) noexcept {
    waker_ = waker;
    wakerData_ = data;
  }

  void Raise() noexcept {
    raised_.store(true, std::memory_order_release);
    if (waker_ != nullptr) waker_(wakerData_);
  }

  bool Raised() const noexcept { return raised_.load(std::memory_order_acquire); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free,
                "a signal handler may only touch a lock-free flag");
  std::atomic<bool> raised_{false};
  Waker waker_ = nullptr;
  void* wakerData_ = nullptr;
};

}  // namespace brondel
