#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#define DIRECTINPUT_VERSION 0x0800
#include "backends/win32/win32_keyboard_source.h"

#include <windows.h>
#include <dinput.h>

#include <algorithm>

#include "platform/reacquire.h"
#include "platform/system_error.h"
#include "backends/win32/win32_error.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace brondel {

namespace {

// NOTE: Wine signals the change event a moment before the device state
// shows the change. After a wake-up the state is read again until it does,
// but no longer than this.
constexpr std::int64_t kSettleMicros = 50'000;
// Between those reads: first a quarter tick, doubling up to 4 ms. The
// event also comes for changes a read has already seen (each of a played
// event's 20 injections signals it), and those settle for the whole period:
// a few reads then, not two hundred.
constexpr std::int64_t kSettleFirstPollMicros = 250;
constexpr std::int64_t kSettleLongestPollMicros = 4'000;

void Check(HRESULT result) {
  if (FAILED(result)) throw SystemError(HresultText(result));
}

std::int64_t Counter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

Win32KeyboardSource::Win32KeyboardSource() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  frequency_ = std::max<std::int64_t>(frequency.QuadPart, 1);
  // NOTE: a plain wait's timeout ends on a step of the system timer: 1 ms
  // at best, 15.6 ms when Windows 11 throttles a covered program. A
  // high-resolution timer (Windows 10 1803 and later) ends within a
  // fraction of a millisecond whatever the resolution. Older systems, and
  // Wine 8, refuse the flag: the plain timeout serves there.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr,
                                  CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  preciseTimer_ = timer_ != nullptr;
}

Win32KeyboardSource::~Win32KeyboardSource() {
  // The device and the DirectInput object live as long as the process; only
  // give them back here, never unacquire behind the logic's back.
  if (device_ != nullptr) device_->Release();
  if (directInput_ != nullptr) directInput_->Release();
  if (keyEvent_ != nullptr) CloseHandle(keyEvent_);
  if (timer_ != nullptr) CloseHandle(timer_);
}

void Win32KeyboardSource::Open(NativeWindow window) {
  // Open only once every step below has worked: a device half set up
  // (refused by the window, say) may still acquire on a later read.
  open_ = false;
  if (directInput_ == nullptr) {
    void* created = nullptr;
    Check(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                             IID_IDirectInput8A, &created, nullptr));
    directInput_ = static_cast<IDirectInput8A*>(created);
  }
  if (device_ == nullptr)
    Check(directInput_->CreateDevice(GUID_SysKeyboard, &device_, nullptr));
  Check(device_->SetDataFormat(&c_dfDIKeyboard));
  Check(device_->SetCooperativeLevel(reinterpret_cast<HWND>(window),
                                     DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
  // NOTE: not needed to read the keys; it lets waits sleep until a key
  // moves instead of polling. It can only be set before the device is
  // acquired, and a device that refuses it still works: waits then sleep
  // out their timeout and the loops poll on that.
  if (keyEvent_ == nullptr) keyEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (keyEvent_ != nullptr && FAILED(device_->SetEventNotification(keyEvent_))) {
    CloseHandle(keyEvent_);
    keyEvent_ = nullptr;
  }
  Check(device_->Acquire());
  open_ = true;
}

void Win32KeyboardSource::Read(ScanCodeState& state) {
  if (!open_) throw SystemError(HresultText(DIERR_NOTINITIALIZED));
  lastReadFailed_ = true;
  HRESULT result = S_OK;
  const auto read = [&] {
    result = device_->GetDeviceState(static_cast<DWORD>(state.size()), state.data());
    if (SUCCEEDED(result)) return DeviceRead::Ok;
    return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED ? DeviceRead::Lost
                                                                    : DeviceRead::Failed;
  };
  const auto acquire = [&] {
    const HRESULT acquired = device_->Acquire();
    if (FAILED(acquired)) result = acquired;  // why it stays lost
    return SUCCEEDED(acquired);
  };
  if (ReadReacquiring(read, acquire) != DeviceRead::Ok) throw SystemError(HresultText(result));
  lastReadFailed_ = false;
  seen_ = state;
}

bool Win32KeyboardSource::StateMoved() {
  ScanCodeState now{};
  const bool failed = FAILED(
      device_->GetDeviceState(static_cast<DWORD>(now.size()), now.data()));
  if (failed != lastReadFailed_) return true;
  return !failed && now != seen_;
}

Win32KeyboardSource::Woken Win32KeyboardSource::SleepUntil(std::int64_t until,
                                                           bool onKeys,
                                                           unsigned long wakeMask,
                                                           unsigned long flags) {
  const std::int64_t left = until - Counter();
  if (left <= 0) return Woken::Time;
  HANDLE handles[3];
  DWORD count = 0;
  if (onKeys && keyEvent_ != nullptr) handles[count++] = keyEvent_;
  const DWORD endAt = count;
  if (endEvent_ != nullptr) handles[count++] = endEvent_;
  // The plain timeout, rounded up: the backstop, and the only bound when
  // there is no precise timer.
  DWORD timeoutMs = static_cast<DWORD>((left * 1000 + frequency_ - 1) / frequency_);
  if (timer_ != nullptr) {
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>(left * 10'000'000 / frequency_, 1);
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      handles[count++] = timer_;
      timeoutMs += 1;
    }
  }
  const DWORD woke = MsgWaitForMultipleObjectsEx(
      count, count > 0 ? handles : nullptr, timeoutMs, wakeMask, flags);
  if (onKeys && keyEvent_ != nullptr && woke == WAIT_OBJECT_0) return Woken::Keys;
  if (endEvent_ != nullptr && woke == WAIT_OBJECT_0 + endAt) return Woken::End;
  if (woke == WAIT_OBJECT_0 + count) return Woken::Message;
  return Woken::Time;
}

void Win32KeyboardSource::Settle(std::int64_t until) {
  const std::int64_t settled = Counter() + kSettleMicros * frequency_ / 1'000'000;
  std::int64_t pause = kSettleFirstPollMicros;
  while (!StateMoved()) {
    const std::int64_t next = Counter() + pause * frequency_ / 1'000'000;
    if (next >= settled || next >= until) break;
    if (SleepUntil(next, false, 0) == Woken::End) break;
    pause = std::min(pause * 2, kSettleLongestPollMicros);
  }
}

WaitEnd Win32KeyboardSource::WaitForChange(std::uint32_t timeoutMs) {
  const std::int64_t until =
      Counter() + static_cast<std::int64_t>(timeoutMs) * frequency_ / 1000;
  const bool device = device_ != nullptr;
  // A change the last read missed, or that came since: nothing to wait for.
  if (device && StateMoved()) return WaitEnd::KeysMayHaveChanged;
  for (;;) {
    // NOTE: only messages new since the thread last looked at its queue
    // end the wait; the window's answer looks, so each one ends one wait.
    switch (SleepUntil(until, device, QS_PAINT | QS_SENDMESSAGE | QS_POSTMESSAGE)) {
      case Woken::Message:
        // Marks the paint as seen, so that the next wait does not end on
        // it again before it is drawn.
        GetQueueStatus(QS_PAINT);
        return WaitEnd::WindowNeedsPaint;
      case Woken::End:
        return WaitEnd::KeysMayHaveChanged;  // the caller looks at the request
      case Woken::Time:
        if (Counter() >= until) return WaitEnd::TimedOut;
        continue;  // the backstop ended a hair early
      case Woken::Keys:
        Settle(until);
        return WaitEnd::KeysMayHaveChanged;
    }
  }
}

Win32KeyboardSource::RestWake Win32KeyboardSource::WaitWhileResting(
    std::uint32_t timeoutMs) {
  const std::int64_t until =
      Counter() + static_cast<std::int64_t>(timeoutMs) * frequency_ / 1000;
  // Not on the window's timer: it only keeps Timer1 going inside a modal
  // loop, and here, in the program's own loop, the rest waits on the keys.
  switch (SleepUntil(until, device_ != nullptr, QS_ALLINPUT & ~QS_TIMER,
                     MWMO_INPUTAVAILABLE)) {
    case Woken::Message:
    case Woken::End:  // the loop looks at the request and closes
      return RestWake::Message;
    case Woken::Time:
      return RestWake::Time;
    case Woken::Keys:
      break;
  }
  // Instead of ticking through the whole settle period: a tick that read
  // the state before it shows the key would find every key up and rest
  // again, and the key would be missed.
  Settle(Counter() + kSettleMicros * frequency_ / 1'000'000);
  return RestWake::Keys;
}

void Win32KeyboardSource::Release() {
  if (device_ == nullptr) return;
  open_ = false;
  Check(device_->Unacquire());
}

bool Win32KeyboardSource::KeyDownOrPending() {
  ScanCodeState keys{};
  try {
    Read(keys);
  } catch (const SystemError&) {
    return true;
  }
  for (const std::uint8_t key : keys)
    if (key != 0) return true;
  return false;
}

}  // namespace brondel
