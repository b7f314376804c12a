#include "backends/fake/fake_time.h"

#include <algorithm>

#include "platform/system_error.h"

namespace brondel {

bool FakeSystem::ShouldFail(std::string_view what) {
  ++calls;
  const bool fail = (failAt != 0 && calls == failAt) ||
                    std::find(alwaysFail.begin(), alwaysFail.end(), what) !=
                        alwaysFail.end();
  if (fail) {
    lastFailure = what;
    ++failures;
  }
  return fail;
}

void FakeSystem::Call(std::string_view what) {
  if (journaling) journal.emplace_back(what);
  if (ShouldFail(what)) throw SystemError(std::string(what) + " failed");
}

bool FakeSystem::Ok(std::string_view what) {
  if (journaling) journal.emplace_back(what);
  return !ShouldFail(what);
}

// --- keyboard ---

void FakeKeyboard::Open(NativeWindow window) {
  system_.Call("keyboard-open");
  if (!openError.empty()) throw SystemError(openError);
  open = true;
  boundTo = window;
}

void FakeKeyboard::Release() {
  system_.Call("keyboard-release");
  open = false;
}

void FakeKeyboard::Down(int scanCode, double atMs, std::uint8_t value) {
  script_.push_back({static_cast<std::uint64_t>(atMs * 1000), scanCode, value});
  sorted_ = false;
}

void FakeKeyboard::Up(int scanCode, double atMs) {
  Down(scanCode, atMs, 0);
}

void FakeKeyboard::Hold(int scanCode, double fromMs, double toMs) {
  Down(scanCode, fromMs);
  Up(scanCode, toMs);
}

void FakeKeyboard::Uncover(double atMs) {
  const auto at = static_cast<std::uint64_t>(atMs * 1000);
  exposures_.insert(std::upper_bound(exposures_.begin() +
                                         static_cast<std::ptrdiff_t>(nextExposure_),
                                     exposures_.end(), at),
                    at);
}

void FakeKeyboard::AbortAt(double atMs) {
  abortAtMicros_ = static_cast<std::uint64_t>(atMs * 1000);
}

bool FakeKeyboard::AbortDue() {
  if (!abortAtMicros_ || *abortAtMicros_ > clock_.micros) return false;
  abortAtMicros_.reset();
  if (abortRequest != nullptr) abortRequest->Raise();
  return true;
}

bool FakeKeyboard::SessionActive() {
  return !awayAtMicros_ || clock_.micros < *awayAtMicros_;
}

void FakeKeyboard::Sort() {
  if (sorted_) return;
  // Stable: changes scripted for one moment apply in the order given. A
  // script written in time order, as most are, is left as it is.
  const auto earlier = [](const Change& a, const Change& b) {
    return a.atMicros < b.atMicros;
  };
  const auto from = script_.begin() + static_cast<std::ptrdiff_t>(next_);
  if (!std::is_sorted(from, script_.end(), earlier))
    std::stable_sort(from, script_.end(), earlier);
  sorted_ = true;
}

bool FakeKeyboard::ChangeDue() const {
  return next_ < script_.size() && script_[next_].atMicros <= clock_.micros;
}

bool FakeKeyboard::ReadFails(std::uint64_t number) const {
  if (!open) return true;
  if (readFailures != nullptr) return readFailures->Fails(number);
  return readFails && readFails(number);
}

namespace {

// Whole steps of `step` from `now` on until the moment `at` has come.
std::uint64_t StepsUntil(std::uint64_t now, std::uint64_t at, std::uint64_t step) {
  return at <= now ? 0 : (at - now + step - 1) / step;
}

// Throws a copy of `error` when `fail`. Made once, the errors are thrown as
// copies, which share the text rather than make it anew: a fuzzed recording
// fails thousands of reads. Left out of AddressSanitizer's instrumentation
// (there is nothing here for it to check) and out of line: where a throw is
// instrumented, AddressSanitizer makes a system call before it, on top of
// the one its hook on the throw makes, and that call cost more than the
// rest of a failing read. Not marked as never returning, which would bring
// the call back at the caller.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((noinline, no_sanitize("address")))
#endif
void ThrowIf(bool fail, const SystemError& error) {
  if (fail) throw error;
}

const SystemError& NotAcquired() {
  static const SystemError error("keyboard not acquired");
  return error;
}
const SystemError& ReadFailed() {
  static const SystemError error("keyboard read failed");
  return error;
}

}  // namespace

std::uint64_t FakeKeyboard::QuietSteps(std::uint32_t timeoutMs,
                                       std::uint64_t step) const {
  const std::uint64_t now = clock_.micros;
  // The wait times out once `timeoutMs` more ticks have begun; at once when
  // the signed comparison of the tick counts takes the deadline as passed.
  const std::uint64_t ticks =
      static_cast<std::int32_t>(0u - timeoutMs) >= 0 ? 0 : timeoutMs;
  std::uint64_t steps = StepsUntil(now, (now / 1000 + ticks) * 1000, step);
  if (abortAtMicros_) steps = std::min(steps, StepsUntil(now, *abortAtMicros_, step));
  if (awayAtMicros_ && !awayTold_)
    steps = std::min(steps, StepsUntil(now, *awayAtMicros_, step));
  if (next_ < script_.size())
    steps = std::min(steps, StepsUntil(now, script_[next_].atMicros, step));
  if (nextExposure_ < exposures_.size())
    steps = std::min(steps, StepsUntil(now, exposures_[nextExposure_], step));
  return steps;
}

void FakeKeyboard::Apply() {
  Sort();
  while (next_ < script_.size() && script_[next_].atMicros <= clock_.micros) {
    const Change& change = script_[next_++];
    keys_[static_cast<std::size_t>(change.scanCode)] = change.value;
  }
}

bool FakeKeyboard::KeyDownOrPending() {
  for (const std::uint8_t key : keys_)
    if (key != 0) return true;
  Sort();
  return next_ < script_.size() && script_[next_].atMicros <= clock_.micros;
}

void FakeKeyboard::Read(ScanCodeState& state) {
  // Reads are far too many to journal; they are counted instead.
  const std::uint64_t number = ++reads;
  AbortDue();
  Apply();
  // Decided when the state is taken, before the read's cost: a wait looks
  // at the same moment.
  const bool opened = open;
  const bool fails = opened && ReadFails(number);
  const bool away = !SessionActive();
  clock_.micros += readCostMicros;
  lastReadFailed_ = !opened || fails;
  ThrowIf(!opened, NotAcquired());
  ThrowIf(fails, ReadFailed());
  state = keys_;
  if (away) state.fill(0);
}

WaitEnd FakeKeyboard::WaitForChange(std::uint32_t timeoutMs) {
  ++waits;
  if (polling) return WaitEnd::TimedOut;
  Sort();
  const std::uint32_t deadline = clock_.Now() + timeoutMs;
  // A read costing nothing would poll forever; step by a microsecond then.
  const std::uint64_t step = std::max<std::uint64_t>(readCostMicros, 1);
  // The reads before anything the wait watches is due, all answering as the
  // last one did, are skipped in one go when the failures are known ahead
  // (without failures, or with the device closed, they all answer alike).
  // Asked read by read, they are skipped one at a time below.
  if (const std::uint64_t quiet = QuietSteps(timeoutMs, step); quiet > 0) {
    std::uint64_t skip = 0;
    if (!open) {
      skip = lastReadFailed_ ? quiet : 0;
    } else if (readFailures != nullptr) {
      const std::uint64_t first = reads + 1;
      skip = std::min(quiet, readFailures->NextWith(first, !lastReadFailed_) - first);
    } else if (!readFails) {
      skip = lastReadFailed_ ? 0 : quiet;
    }
    reads += skip;
    skippedReads += skip;
    clock_.micros += skip * step;
  }
  for (;;) {
    if (AbortDue()) return WaitEnd::KeysMayHaveChanged;
    if (!awayTold_ && !SessionActive()) {
      awayTold_ = true;
      return WaitEnd::KeysMayHaveChanged;
    }
    if (ChangeDue()) return WaitEnd::KeysMayHaveChanged;
    if (nextExposure_ < exposures_.size() &&
        exposures_[nextExposure_] <= clock_.micros) {
      ++nextExposure_;
      return WaitEnd::WindowNeedsPaint;
    }
    if (static_cast<std::int32_t>(clock_.Now() - deadline) >= 0)
      return WaitEnd::TimedOut;
    if (ReadFails(reads + 1) != lastReadFailed_)
      return WaitEnd::KeysMayHaveChanged;
    // This read would tell nothing new: skip it.
    ++reads;
    ++skippedReads;
    clock_.micros += step;
  }
}

// --- injector ---

void FakeInjector::SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                           std::uint32_t flags) {
  // Not journaled: a playback sends thousands.
  if (system_.ShouldFail("inject")) throw SystemError("injection failed");
  if (dropsKeys) throw KeysRefused("Access is denied.");
  // A test that empties `events` empties the times with them.
  if (atMicros.size() > events.size()) atMicros.resize(events.size());
  events.push_back({virtualKey, scanCode, flags, clock_.ElapsedMs()});
  atMicros.push_back(clock_.micros);
  clock_.micros += costMicros;
  const std::size_t key =
      scanCode != 0 ? scanCode | ((flags & kKeyEventExtendedKey) != 0 ? 128u : 0u)
                    : 256u + virtualKey;
  down_[key] = (flags & kKeyEventKeyUp) == 0;
  virtualKeyOf_[key] = virtualKey;
  if (echoTo != nullptr && scanCode != 0) {
    const int scan = scanCode | ((flags & kKeyEventExtendedKey) != 0 ? 128 : 0);
    const double nowMs = static_cast<double>(clock_.micros) / 1000 + echoLagMs;
    if ((flags & kKeyEventKeyUp) != 0) {
      echoTo->Up(scan, nowMs);
    } else {
      echoTo->Down(scan, nowMs);
    }
  }
}

bool FakeInjector::FocusRefusesKeys() {
  // Neither counted nor journaled, so that the failAt numbering and the
  // journals of the tests that came before it hold: it fails only by name.
  const auto& fail = system_.alwaysFail;
  if (std::find(fail.begin(), fail.end(), "focus-check") != fail.end())
    throw SystemError("focus-check failed");
  return focusElevated;
}

void FakeInjector::WaitDelivered() {
  ++deliveredWaits;
  clock_.micros += deliveryMicros;
}

std::vector<std::uint8_t> FakeInjector::KeysDown() const {
  std::vector<std::uint8_t> keys;
  for (std::size_t key = 0; key < down_.size(); ++key)
    if (down_[key]) keys.push_back(virtualKeyOf_[key]);
  return keys;
}

}  // namespace brondel
