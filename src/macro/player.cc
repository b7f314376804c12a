#include "macro/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "macro/key_wait.h"
#include "macro/macro_format.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

enum class Wait { Done, Abort };

// Right Shift held, or the program asked to end from outside: either ends
// the playback at once, its held keys released. The request is looked at
// first: it needs no read of the device, which may be the thing failing.
bool EndNow(MacroContext& context) {
  return context.abort.Raised() ||
         context.input.IsKeyDown(kScanRightShift) != 0;
}

// When each key's last press and release went out in this playback, so
// that every played key stays down, and then up, for at least the minimum
// key time: a game that samples its keyboard once per frame would miss a key
// held for less than a frame.
class KeyTimes {
 public:
  explicit KeyTimes(std::int32_t minKeyTime) : min_(minKeyTime) {}

  bool Active() const { return min_ > 0; }

  // Waits until an event of `key` may start: the minimum key time after
  // the key's last opposite event went out. Right Shift and a request to
  // end are watched as in any wait.
  Wait Before(MacroContext& context, std::uint8_t key, bool release) {
    if (!Active()) return Wait::Done;
    const Since& opposite = release ? entries_[key].press : entries_[key].release;
    if (!opposite.seen) return Wait::Done;
    const std::uint32_t bound = opposite.tick + static_cast<std::uint32_t>(min_);
    // Signed differences: the counter may pass 2^31 or 2^32 meanwhile.
    while (static_cast<std::int32_t>(context.clock.Now() - bound) < 0) {
      if (EndNow(context)) return Wait::Abort;
      WaitForKeys(context, bound);
    }
    return Wait::Done;
  }

  // Notes when an event of `key` went out: the tick read once the system
  // has taken its first injection. NOTE: a busy X server may take, and
  // stamp, a press some milliseconds after it was sent; counting from the
  // send would then give the game a shorter hold than the minimum. Counting
  // from the last injection would add the time all of them take (some
  // 25 ms under Wine) to every bounded hold.
  void After(MacroContext& context, std::uint8_t key, bool release) {
    if (!Active()) return;
    context.injector.WaitDelivered();
    Since& own = release ? entries_[key].release : entries_[key].press;
    own = {true, context.clock.Now()};
  }

 private:
  struct Since {
    bool seen = false;
    std::uint32_t tick = 0;
  };
  struct Entry {
    Since press;
    Since release;
  };
  std::int32_t min_;
  std::array<Entry, 256> entries_{};
};

// The keys a playback has pressed and not yet released, in the order they
// were first pressed.
class HeldKeys {
 public:
  void Add(std::uint8_t key) {
    held_[key] = true;
    if (listed_[key]) return;
    listed_[key] = true;
    order_[count_++] = key;
  }
  void Remove(std::uint8_t key) { held_[key] = false; }

  // Releases every key still held, each with all its injections even when
  // some of them fail: one that gets through is enough for the target.
  // With `times` each release first waits out the key's minimum time (the
  // macro ended normally); right Shift or an error during such a wait lets
  // the rest follow at once. Returns the first error, if any.
  std::exception_ptr ReleaseAll(MacroContext& context, KeyTimes* times) {
    std::exception_ptr first;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint8_t key = order_[i];
      if (!held_[key]) continue;
      held_[key] = false;
      if (times != nullptr) {
        try {
          if (times->Before(context, key, true) == Wait::Abort) times = nullptr;
        } catch (...) {
          if (!first) first = std::current_exception();
          times = nullptr;
        }
      }
      for (int n = 0; n < kInjectionsPerEvent; ++n) {
        try {
          SendInjection(context.injector, key, true);
        } catch (...) {
          if (!first) first = std::current_exception();
        }
      }
    }
    return first;
  }

 private:
  std::array<bool, 256> held_{};
  std::array<bool, 256> listed_{};  // each key enters order_ once
  std::array<std::uint8_t, 256> order_{};
  std::size_t count_ = 0;
};

int MarkOf(const std::string& mark) {
  return mark.empty() ? -1 : static_cast<unsigned char>(mark[0]);
}

// How long to wait at a delay field read at tick `t0`. The target tick is
// rounded to the nearest integer, halves to even, as a tick count and not as
// a difference, so its parity decides; the wait is then taken relative to
// `t0` so that no passage of the counter past 2^31 or 2^32 matters.
std::int64_t WaitTicks(double number, std::uint32_t t0, std::int16_t adjust) {
  const double target =
      std::nearbyint(number + static_cast<double>(t0) - adjust);
  const double wait = target - static_cast<double>(t0);
  if (wait > std::numeric_limits<std::int32_t>::max())
    throw std::overflow_error("delay too long");
  return static_cast<std::int64_t>(wait);
}

Wait WaitOut(MacroContext& context, std::uint32_t t0, std::int64_t ticks) {
  // Right Shift is looked at once even when there is nothing to wait.
  for (;;) {
    const std::uint32_t now = context.clock.Now();
    if (EndNow(context)) return Wait::Abort;
    if (static_cast<std::int64_t>(now - t0) >= ticks) return Wait::Done;
    // Asleep until a key moves (right Shift, maybe) or shortly before the
    // end; the last stretch is polled. `ticks` is below 2^31 here.
    WaitForKeys(context, t0 + static_cast<std::uint32_t>(ticks));
  }
}

// One event, its time noted after its first injection.
void SendTimedEvent(MacroContext& context, KeyTimes& times, std::uint8_t key,
                    bool release) {
  SendInjection(context.injector, key, release);
  times.After(context, key, release);
  for (int i = 1; i < kInjectionsPerEvent; ++i)
    SendInjection(context.injector, key, release);
}

// Plays the macro; Wait::Abort when right Shift cut it short.
Wait Play(MacroContext& context, std::string_view macro, std::int16_t adjust,
          HeldKeys& held, KeyTimes& times) {
  MacroReader reader(macro, MarkOf(context.state.DownMark),
                     MarkOf(context.state.UpMark));
  for (;;) {
    // Between two waits a long run of events may follow: a request to end
    // from outside is looked at before each.
    if (context.abort.Raised()) return Wait::Abort;
    const MacroElement element = reader.Next();
    switch (element.kind) {
      case MacroElement::Kind::End:
        return Wait::Done;
      case MacroElement::Kind::Press:
        if (times.Before(context, element.key, false) == Wait::Abort)
          return Wait::Abort;
        held.Add(element.key);
        SendTimedEvent(context, times, element.key, false);
        break;
      case MacroElement::Kind::Release:
        if (times.Before(context, element.key, true) == Wait::Abort)
          return Wait::Abort;
        SendTimedEvent(context, times, element.key, true);
        held.Remove(element.key);
        break;
      case MacroElement::Kind::Delay: {
        const std::uint32_t t0 = context.clock.Now();
        const std::int64_t ticks = WaitTicks(element.delay, t0, adjust);
        if (WaitOut(context, t0, ticks) == Wait::Abort) return Wait::Abort;
        break;
      }
      case MacroElement::Kind::OpenDelay:
        // A field nothing closes: the macro ends here rather than start over.
        return Wait::Done;
      case MacroElement::Kind::MarkAtEnd:
        throw std::out_of_range("macro ends with a mark and no key");
    }
  }
}

}  // namespace

void SendInjection(KeyInjector& injector, std::uint8_t keyCode, bool release) {
  // The key's real scan code, so that programs reading scan codes (as
  // DirectInput games do) see the same key, and see its release too. A
  // byte that is no key goes out as a virtual key alone.
  std::uint32_t flags = release ? kKeyEventKeyUp : 0;
  const KeyInfo* key = KeyOfCode(keyCode);
  if (key == nullptr) {
    injector.SendKey(keyCode, 0, flags);
    return;
  }
  if (key->Extended()) flags |= kKeyEventExtendedKey;
  injector.SendKey(key->SentVirtualKey(), key->MakeCode(), flags);
}

void SendKeyEvent(KeyInjector& injector, std::uint8_t keyCode, bool release) {
  for (int i = 0; i < kInjectionsPerEvent; ++i)
    SendInjection(injector, keyCode, release);
}

namespace {

void PlaySlot(MacroContext& context, std::int16_t triggerKey) {
  SetScrollLock(context.keyStates, 0);
  const std::int16_t adjust = context.view.SliderValue();
  if (!IsFunctionKey(triggerKey))
    throw std::out_of_range("not a function key");
  const std::string_view macro = context.state.Slot(triggerKey);

  KeyTimes times(std::clamp(context.state.MinKeyTime, 0, kMaxMinKeyTime));
  HeldKeys held;
  Wait ending = Wait::Abort;
  try {
    ending = Play(context, macro, adjust, held, times);
  } catch (...) {
    // The error wins; the releases are still owed to the target window, at
    // once.
    (void)held.ReleaseAll(context, nullptr);
    throw;
  }
  // A normal end keeps each key down for its minimum time; after right
  // Shift the releases follow at once.
  if (std::exception_ptr error = held.ReleaseAll(
          context, ending == Wait::Done ? &times : nullptr))
    std::rethrow_exception(error);
}

void NotePlayback(ToolState& state, bool refused) {
  ++state.PlaybacksEnded;
  state.LastPlaybackRefused = refused;
}

}  // namespace

void PlayKeys(MacroContext& context, std::int16_t triggerKey) {
  // Asked once, before the keys: the system may drop them silently, with
  // every send reported as a success.
  bool refused = false;
  SkipOnError([&] { refused = context.injector.FocusRefusesKeys(); });
  try {
    PlaySlot(context, triggerKey);
  } catch (const KeysRefused&) {
    NotePlayback(context.state, true);
    throw;
  } catch (...) {
    NotePlayback(context.state, refused);
    throw;
  }
  NotePlayback(context.state, refused);
}

}  // namespace brondel
