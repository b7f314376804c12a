#include "guest_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <stdexcept>

namespace brondel {

namespace {

void WriteWake(void* data) noexcept {
  const int fd = *static_cast<int*>(data);
  (void)!write(fd, "x", 1);
}

}  // namespace

GuestRig::GuestRig(StartOptions options)
    : platform{keyboard, injector, clock,     keyStates,    beeper,
               dialogs,  windows,  programs,  files,        registry,
               urls,     instanceLock, userFiles, abort},
      form(platform, view) {
  // As the program's main does: the end request wakes the waits.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) < 0) throw std::runtime_error("pipe");
  nudge_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  abort.SetWaker(WriteWake, &wake_[1]);
  keyboard.WakeOn(wake_[0]);
  keyboard.FollowSession(&session);
  injector.FollowSession(&session);
  injector.Create();
  played = std::make_unique<DeviceReader>(injector.DeviceNode());
  options.noSave = true;
  form.SetStartOptions(std::move(options));
  if (!form.Form_Load()) throw std::runtime_error("the window did not load");
}

GuestRig::~GuestRig() {
  form.Form_Unload();
  played.reset();
  close(wake_[0]);
  close(wake_[1]);
  close(nudge_);
}

bool GuestRig::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A recording or a playback that does not end holds the thread inside a
  // tick: past the time given, the program is asked to end, as a signal
  // would, so that the test fails instead of hanging.
  std::mutex mutex;
  std::condition_variable over;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!over.wait_until(lock, end + std::chrono::seconds(1), [&] { return finished; }))
      abort.Raise();
  });
  bool held = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      held = false;
      break;
    }
    if (view.timerEnabled) {
      form.Timer1_Timer();
      form.ShowHeldMessages();
      if (form.TimerMayRest() && !keyboard.KeyDownOrPending()) {
        // The timer rests as the Qt window's does: asleep on the source's
        // descriptor until a key may have moved.
        ++rests;
        while (!done() && std::chrono::steady_clock::now() < end) {
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now());
          // The typist's nudge: its script is through, `done` may hold now.
          pollfd fds[3] = {{keyboard.WakeFd(), POLLIN, 0}, {wake_[0], POLLIN, 0},
                           {nudge_, POLLIN, 0}};
          // `done` may also wait on the reader's thread, which wakes
          // nothing here: looked at again every 50 ms.
          if (poll(fds, 3, std::min(50, static_cast<int>(left.count()) + 1)) <= 0) continue;
          if (fds[2].revents != 0) {
            std::uint64_t count = 0;
            (void)!read(nudge_, &count, sizeof count);
            continue;
          }
          if (fds[1].revents != 0 || keyboard.WaitForChange(0) == WaitEnd::KeysMayHaveChanged)
            break;
        }
        continue;
      }
    }
    // The timer's period; a key ends it at once.
    keyboard.WaitForChange(1);
  }
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  over.notify_all();
  watchdog.join();
  return held;
}

bool GuestRig::TypeAndRun(const std::function<void()>& script,
                          const std::function<bool()>& done, int timeoutMs) {
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    script();
    typed = true;
    const std::uint64_t one = 1;
    (void)!write(nudge_, &one, sizeof one);
  });
  const bool held = RunUntil([&] { return typed && done(); }, timeoutMs);
  typist.join();
  return held;
}

}  // namespace brondel
