#include "macro/recorder.h"

#include <optional>
#include <string>

#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "macro/key_wait.h"
#include "macro/macro_format.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

class Recording {
 public:
  Recording(MacroContext& context, std::string& slot)
      : context_(context), state_(context.state), slot_(slot) {
    passText_.reserve(64);
  }

  // One pass: a read, then every watched key's edge. Returns false when the
  // recording has ended.
  bool Pass() {
    // Ended from outside, or the session switched away: the slot keeps
    // every whole event written so far, as when a function key ends the
    // recording.
    if (context_.abort.Raised()) return false;
    if (!context_.input.SessionActive()) {
      away_ = true;
      return false;
    }
    if (slot_.size() > kMaxMacroLength) return false;
    if (stop_) return false;
    passText_.clear();
    wrote_ = false;
    if (!ReadKeys()) return false;
    // A read that met the switch shows every key up: none of them was let
    // go by this user.
    if (!context_.input.SessionActive()) {
      away_ = true;
      return false;
    }
    for (const std::int16_t k : state_.WatchedKeys) Walk(k);
    if (!passText_.empty()) {
      slot_ += passText_;
      state_.LastEventTick = context_.clock.Now();
      wrote_ = true;
    } else if (state_.LastEventTick &&
               context_.clock.Now() - *state_.LastEventTick > kIdleLimitTicks) {
      return false;
    }
    return true;
  }

  // After a pass that wrote nothing, sleeps until a key may have moved; the
  // next pass then reads just as a pass polling without pause would have.
  // The idle limit and the failed-read limit bound the sleep, so that the
  // pass that ends the recording still comes on its tick.
  // Whether the session's switch ended the recording.
  bool EndedAway() const { return away_; }

  void WaitIfIdle() {
    if (wrote_ || stop_) return;
    std::optional<std::uint32_t> deadline;
    const auto earlier = [&](std::uint32_t tick) {
      if (!deadline ||
          static_cast<std::int32_t>(tick - context_.clock.Now()) <
              static_cast<std::int32_t>(*deadline - context_.clock.Now()))
        deadline = tick;
    };
    // The first tick on which an empty pass ends the recording.
    if (state_.LastEventTick) earlier(*state_.LastEventTick + kIdleLimitTicks + 1);
    if (failingSince_) earlier(*failingSince_ + kFailedReadLimitTicks);
    WaitForKeys(context_, deadline);
  }

 private:
  // Returns false once reads have failed without a break for the limit: a
  // keyboard that is gone would otherwise keep the loop, and the program's
  // only thread, busy for good.
  bool ReadKeys() {
    if (SkipOnError([&] { context_.input.ReadWatchedKeys(state_.WatchedKeys); })) {
      failingSince_.reset();
      return true;
    }
    const std::uint32_t now = context_.clock.Now();
    if (!failingSince_) failingSince_ = now;
    return now - *failingSince_ < kFailedReadLimitTicks;
  }

  void Walk(std::int16_t k) {
    const bool down = context_.input.KeyDown.at(static_cast<std::size_t>(k)) != 0;
    std::int16_t& latch = state_.KeyWasDown.at(ToolState::RecorderLatch(k));
    const HotkeySet& hotkeys = state_.Hotkeys;
    const bool recordable = !hotkeys.Has(k);
    if (down && latch == 0) {
      if (hotkeys.IsPlayKey(k)) {
        stop_ = true;
      } else if (recordable) {
        latch = -1;
        WriteEvent(kDownMarkCode, k);
      }
    } else if (!down && latch != 0) {
      latch = 0;
      if (recordable) WriteEvent(kUpMarkCode, k);
    }
  }

  void WriteEvent(char mark, std::int16_t k) {
    if (state_.LastEventTick) {
      AppendDelayField(passText_, context_.clock.Now() - *state_.LastEventTick);
      state_.LastEventTick.reset();
    }
    AppendEvent(passText_, mark, static_cast<std::uint8_t>(ScanToVirtualKey(k)));
  }

  MacroContext& context_;
  ToolState& state_;
  std::string& slot_;
  std::string passText_;
  bool stop_ = false;
  bool wrote_ = false;
  bool away_ = false;
  std::optional<std::uint32_t> failingSince_;
};

}  // namespace

void RecordKeys(MacroContext& context) {
  ToolState& state = context.state;
  const std::int16_t trigger = state.CurrentKey;
  // Only the dispatcher calls this, always with F1..F12 current.
  if (!IsFunctionKey(trigger)) return;
  std::string& slot = state.Slot(trigger);
  slot.clear();
  // The play key and the record modifier are still held from the request:
  // latched, they make no press edge and so neither ends the recording.
  const HotkeySet& hotkeys = state.Hotkeys;
  state.KeyWasDown.at(ToolState::RecorderLatch(
      hotkeys.play[static_cast<std::size_t>(trigger - kFirstFunctionKey)])) = -1;
  state.KeyWasDown.at(ToolState::RecorderLatch(hotkeys.recordModifier)) = -1;
  SkipOnError([&] { SetScrollLock(context.keyStates, -1); });
  state.LastEventTick.reset();

  Recording recording(context, slot);
  while (recording.Pass()) recording.WaitIfIdle();
  if (recording.EndedAway()) {
    // The keys held at the switch were let go in the other session, unseen:
    // the next recording must not begin with their releases.
    for (const std::int16_t k : state.WatchedKeys)
      if (!hotkeys.Has(k)) state.KeyWasDown.at(ToolState::RecorderLatch(k)) = 0;
  }
  SkipOnError([&] { SetScrollLock(context.keyStates, 0); });
  ++state.RecordingsEnded;
}

}  // namespace brondel
