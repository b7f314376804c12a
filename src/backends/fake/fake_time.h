#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abort_request.h"
#include "platform/key_injector.h"
#include "platform/keyboard_source.h"
#include "platform/tick_clock.h"

namespace brondel {

// The simulated platform's time model: a virtual clock, a scripted keyboard
// that moves the clock with each read, and an injector that records every
// event with its time. The service stubs are in fake_services.h.

// What every fake shares: each fallible call is counted and can be made to
// fail on demand, and calls of interest are written to one journal so that
// a test can check their order in one assertion.
class FakeSystem {
 public:
  // One fallible call: counted, journaled, and failed when scheduled.
  // Call() throws SystemError; Ok() returns false instead.
  void Call(std::string_view what);
  bool Ok(std::string_view what);
  // Counted like the others but not journaled, for calls made by thousands.
  bool ShouldFail(std::string_view what);

  std::vector<std::string> journal;
  int calls = 0;
  int failAt = 0;  // fail the failAt-th fallible call (1-based); 0: none
  std::vector<std::string> alwaysFail;  // call names that always fail
  // The last call made to fail, and how many were: tells a test whether a
  // scheduled failure hit, and which call it hit.
  std::string lastFailure;
  int failures = 0;
  bool journaling = true;
};

// Virtual time in microseconds; the tick counter is its milliseconds plus a
// base, cut to 32 bits like the real one.
class FakeClock : public TickClock {
 public:
  std::uint32_t Now() override {
    return static_cast<std::uint32_t>(base + micros / 1000);
  }
  void AdvanceMs(std::uint64_t ms) { micros += ms * 1000; }
  std::uint64_t ElapsedMs() const { return micros / 1000; }

  std::uint32_t base = 0;
  std::uint64_t micros = 0;
};

// Which device reads fail, told ahead: a wait can then skip a whole run of
// reads that all answer alike at once, rather than ask about each read.
class ReadFailures {
 public:
  virtual ~ReadFailures() = default;
  // Whether the read numbered `readNumber` (from 1) fails.
  virtual bool Fails(std::uint64_t readNumber) = 0;
  // The first read from `readNumber` on for which Fails() answers `fails`;
  // kNever when none does.
  virtual std::uint64_t NextWith(std::uint64_t readNumber, bool fails) = 0;
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
};

// A scripted keyboard: key downs and ups at virtual times. Each read moves
// the clock on by `readCostMicros`, so busy loops that poll the keyboard run
// through virtual time deterministically.
//
// A wait skips the reads that a loop polling without pause would have made
// in vain: it moves the clock on by whole read periods until a read would
// see a scripted change, or would fail where the last one did not (or the
// other way round), or the timeout has passed. So a loop that waits reads
// at the very moments a polling one would, and sees what it would have seen.
class FakeKeyboard : public KeyboardSource {
 public:
  FakeKeyboard(FakeSystem& system, FakeClock& clock)
      : system_(system), clock_(clock) {}

  void Open(NativeWindow window) override;
  void Read(ScanCodeState& state) override;
  WaitEnd WaitForChange(std::uint32_t timeoutMs) override;
  void Release() override;

  // Script: part of the window is uncovered at `atMs`; a wait then ends
  // with WindowNeedsPaint.
  void Uncover(double atMs);

  // Script: the key goes down (up) at `atMs` of virtual time from the start.
  void Down(int scanCode, double atMs, std::uint8_t value = 0x80);
  void Up(int scanCode, double atMs);
  // Down at `fromMs`, up at `toMs`.
  void Hold(int scanCode, double fromMs, double toMs);
  // Room for this many scripted changes in all, made at once.
  void ReserveScript(std::size_t changes) { script_.reserve(changes); }
  // Script: the program is ended from outside at `atMs` (a signal, the
  // session ending): the read or wait that reaches that moment raises
  // `abortRequest`, and a wait then ends at once, as the real ones wake.
  void AbortAt(double atMs);
  // Script: the user's session is switched away at `atMs`, for good: from
  // then on SessionActive() is false and every key reads as up, and the
  // wait that reaches that moment ends, as the device backend's do.
  void AwayAt(double atMs) { awayAtMicros_ = static_cast<std::uint64_t>(atMs * 1000); }
  bool SessionActive() override;

  // A key is down as of the last read, or a change is due that no read has
  // taken yet.
  bool KeyDownOrPending() override;

  std::string openError;  // non-empty: Open fails with this text
  std::uint64_t readCostMicros = 1000;
  // Which reads fail: asked read by read, waits included. `readFailures`,
  // when set, answers instead and lets a wait skip ahead.
  std::function<bool(std::uint64_t readNumber)> readFails;
  ReadFailures* readFailures = nullptr;
  // Reads made, counting those a wait skipped (they are numbered for
  // `readFails` as a polling loop would have made them).
  std::uint64_t reads = 0;
  std::uint64_t skippedReads = 0;
  std::uint64_t waits = 0;
  // A device that cannot sleep: every wait returns at once and the loops
  // poll without pause, as they did before they could wait. The reference
  // the waiting loops are checked against.
  bool polling = false;
  bool open = false;
  NativeWindow boundTo = 0;
  AbortRequest* abortRequest = nullptr;  // what AbortAt raises

 private:
  struct Change {
    std::uint64_t atMicros;
    int scanCode;
    std::uint8_t value;
  };
  void Sort();
  void Apply();
  bool ChangeDue() const;
  bool ReadFails(std::uint64_t number) const;
  // How many whole read periods of `step` from now a wait of `timeoutMs`
  // may skip before anything it watches, a failing read aside, can be due.
  std::uint64_t QuietSteps(std::uint32_t timeoutMs, std::uint64_t step) const;
  // Raises the request once its scripted moment has come; true then.
  bool AbortDue();

  FakeSystem& system_;
  FakeClock& clock_;
  std::vector<Change> script_;
  std::vector<std::uint64_t> exposures_;  // micros, in the order they come
  std::size_t nextExposure_ = 0;
  std::optional<std::uint64_t> abortAtMicros_;
  std::optional<std::uint64_t> awayAtMicros_;
  bool awayTold_ = false;  // a wait has ended at the switch
  bool lastReadFailed_ = false;
  std::size_t next_ = 0;
  bool sorted_ = true;
  ScanCodeState keys_{};
};

struct InjectedKey {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
  std::uint32_t flags;
  std::uint64_t atMs;
  bool operator==(const InjectedKey&) const = default;
};

class FakeInjector : public KeyInjector {
 public:
  FakeInjector(FakeSystem& system, FakeClock& clock)
      : system_(system), clock_(clock) {}
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override;
  // Takes `deliveryMicros` of virtual time, as a busy X server would.
  void WaitDelivered() override;
  // An elevated window has the focus: answers `focusElevated`.
  bool FocusRefusesKeys() override;

  // The virtual keys of the keys whose last event was a press, as the
  // target window sees them.
  std::vector<std::uint8_t> KeysDown() const;

  std::vector<InjectedKey> events;
  // The focused window runs with higher rights: FocusRefusesKeys says so
  // (it throws when "focus-check" is in the system's alwaysFail); with `dropsKeys` the system
  // also refuses each event (KeysRefused), as a short SendInput does.
  bool focusElevated = false;
  bool dropsKeys = false;
  std::uint64_t deliveryMicros = 0;
  int deliveredWaits = 0;
  // Virtual time each injection costs, and when each one happened.
  std::uint64_t costMicros = 0;
  std::vector<std::uint64_t> atMicros;
  // When set, each key sent with a scan code also moves that key on this
  // keyboard at once, as the real systems show injected keys to readers.
  FakeKeyboard* echoTo = nullptr;
  // How much later the keyboard shows it (a reader gets an injected key a
  // moment after it was sent).
  double echoLagMs = 0;

 private:
  FakeSystem& system_;
  FakeClock& clock_;
  // By physical key, as the target's system sees it: the scan code with
  // its E0 bit (keypad Enter and Enter share a virtual key), or 256 plus
  // the virtual key for a key sent without one; and the virtual key of each.
  std::array<bool, 512> down_{};
  std::array<std::uint8_t, 512> virtualKeyOf_{};
};

}  // namespace brondel
