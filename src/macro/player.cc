#include "macro/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <optional>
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

// The play key of a loop, as the reads the loop makes anyway see it:
// whether the loop goes on after the pass it is in. A slot that plays once
// looks at nothing.
class LoopWatch {
 public:
  LoopWatch(PlayMode mode, std::int16_t scanCode)
      : mode_(mode), scan_(static_cast<std::size_t>(scanCode)) {}

  bool Loops() const { return mode_ != PlayMode::Once; }

  // After each read of the keyboard. A toggle ends at the key's next
  // press: the press that started it must have been seen let go first.
  // NOTE: a slot that presses its own play key ends its toggle as the
  // user's press would: the device shows the two as one key, so that while
  // the slot held it a tap of the user's would go unseen, and a single tap
  // to stop might never end the loop. (Its play key pressed by the slot
  // starts nothing once the loop is over: the dispatcher reads it hidden.)
  void Note(const DInput& input) {
    if (mode_ != PlayMode::Toggle) return;
    if (!input.DeviceShowsDown(static_cast<std::int16_t>(scan_)))
      released_ = true;
    else if (released_)
      pressedAgain_ = true;
  }

  // Between the injections of an event, which take their time (under Wine
  // a few milliseconds each, a pass of keys alone mostly injections) and
  // make no read of their own: a toggle's stopping tap, or a tap of the
  // abort key, may begin and end within them, and would be missed, the
  // loop running on. One read serves both, and only once a tick has
  // passed since the event began or the last such read: a tap lasts tens
  // of ticks, and where injections cost next to nothing (Windows, X11)
  // the event goes out whole, as a slot that plays once sends it. Whether
  // the abort key is down: the loop then ends at once.
  void Began(MacroContext& context) { lookedAt_ = context.clock.Now(); }
  bool Look(MacroContext& context) {
    if (mode_ == PlayMode::Once) return false;
    const std::uint32_t now = context.clock.Now();
    if (now == lookedAt_) return false;
    lookedAt_ = now;
    const bool abortKey = context.input.IsKeyDown(context.state.Hotkeys.abort) != 0;
    Note(context.input);
    return abortKey;
  }

  // At the end of a pass, just after a read: whether another one follows.
  bool Again(const DInput& input) const {
    switch (mode_) {
      case PlayMode::Repeat:
        return input.KeyboardState[scan_] != 0;
      case PlayMode::Toggle:
        return !pressedAgain_;
      case PlayMode::Once:
        break;
    }
    return false;
  }

 private:
  PlayMode mode_;
  std::size_t scan_;
  bool released_ = false;
  bool pressedAgain_ = false;
  std::uint32_t lookedAt_ = 0;  // the tick the event began, or Look last read
};

// Right Shift held, the program asked to end from outside, or the session
// switched away: each ends the playback at once, its held keys released.
// The request is looked at first: it needs no read of the device, which may
// be the thing failing.
bool EndNow(MacroContext& context, LoopWatch& watch) {
  if (context.MustEnd()) return true;
  const bool abortKey = context.input.IsKeyDown(context.state.Hotkeys.abort) != 0;
  watch.Note(context.input);
  return abortKey;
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
  Wait Before(MacroContext& context, LoopWatch& watch, std::uint8_t key, bool release) {
    if (!Active()) return Wait::Done;
    const Since& opposite = release ? entries_[key].press : entries_[key].release;
    if (!opposite.seen) return Wait::Done;
    const auto min = static_cast<std::uint32_t>(min_);
    // The time since, unsigned: right however the counter wrapped, as long
    // as it is below 2^32 ticks, which Forget() sees to.
    while (context.clock.Now() - opposite.tick < min) {
      if (EndNow(context, watch)) return Wait::Abort;
      WaitForKeys(context, opposite.tick + min);
    }
    return Wait::Done;
  }

  // After a wait of at least the minimum key time every key's last event is
  // older than that: none needs waiting for. NOTE: without this, a key last
  // played before a few delays of some weeks each would be taken, the
  // counter having wrapped, for one played a moment ago.
  void Forget() { entries_ = {}; }
  std::int32_t Min() const { return min_; }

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

// A hotkey the playback presses (a slot that plays F17 while F17 plays a
// slot, or the abort key) is the program's own key, not the user's: the
// reads leave it out from its press until it is seen let go (DInput::NoteSent),
// so that it neither starts a recording or playback nor ends this one.
// Called before a press goes out and after a release went out.
void NoteSentHotkey(MacroContext& context, std::uint8_t keyCode, bool release) {
  const KeyInfo* key = KeyOfCode(keyCode);
  if (key != nullptr && context.state.Hotkeys.Has(key->scan))
    context.input.NoteSent(key->scan, release);
}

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

  // The first key still held, in the order they were pressed.
  std::optional<std::uint8_t> First() const {
    for (std::size_t i = 0; i < count_; ++i)
      if (held_[order_[i]]) return order_[i];
    return std::nullopt;
  }

  // Releases every key still held, each with all its injections even when
  // some of them fail: one that gets through is enough for the target.
  // With `times` each release first waits out the key's minimum time (the
  // macro ended normally); right Shift or an error during such a wait lets
  // the rest follow at once. Returns the first error, if any.
  std::exception_ptr ReleaseAll(MacroContext& context, LoopWatch& watch, KeyTimes* times) {
    std::exception_ptr first;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint8_t key = order_[i];
      if (!held_[key]) continue;
      held_[key] = false;
      if (times != nullptr) {
        try {
          if (times->Before(context, watch, key, true) == Wait::Abort) times = nullptr;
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
      NoteSentHotkey(context, key, true);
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

Wait WaitOut(MacroContext& context, LoopWatch& watch, std::uint32_t t0,
             std::int64_t ticks) {
  // Right Shift is looked at once even when there is nothing to wait.
  for (;;) {
    const std::uint32_t now = context.clock.Now();
    if (EndNow(context, watch)) return Wait::Abort;
    if (static_cast<std::int64_t>(now - t0) >= ticks) return Wait::Done;
    // Asleep until a key moves (right Shift, maybe) or shortly before the
    // end; the last stretch is polled. `ticks` is below 2^31 here.
    WaitForKeys(context, t0 + static_cast<std::uint32_t>(ticks));
  }
}

// One event, its time noted after its first injection. Wait::Abort when a
// loop saw the abort key between its injections: the rest of them are left
// out (the first one went out, which is what the target needs).
Wait SendTimedEvent(MacroContext& context, KeyTimes& times, LoopWatch& watch,
                    std::uint8_t key, bool release) {
  if (!release) NoteSentHotkey(context, key, false);
  SendInjection(context.injector, key, release);
  times.After(context, key, release);
  watch.Began(context);
  Wait result = Wait::Done;
  for (int i = 1; i < kInjectionsPerEvent; ++i) {
    if (watch.Look(context)) {
      result = Wait::Abort;
      break;
    }
    SendInjection(context.injector, key, release);
  }
  if (release) NoteSentHotkey(context, key, true);
  return result;
}

// Plays the macro once; Wait::Abort when right Shift cut it short.
// `sentKeys` counts the events sent.
Wait Play(MacroContext& context, std::string_view macro, std::int16_t adjust,
          HeldKeys& held, KeyTimes& times, LoopWatch& watch, std::uint64_t& sentKeys) {
  MacroReader reader(macro, MarkOf(context.state.DownMark),
                     MarkOf(context.state.UpMark));
  for (;;) {
    // Between two waits a long run of events may follow: a request to end
    // from outside, or a switch of the session, is looked at before each.
    if (context.MustEnd()) return Wait::Abort;
    const MacroElement element = reader.Next();
    switch (element.kind) {
      case MacroElement::Kind::End:
        return Wait::Done;
      case MacroElement::Kind::Press:
        if (times.Before(context, watch, element.key, false) == Wait::Abort)
          return Wait::Abort;
        held.Add(element.key);
        ++sentKeys;
        if (SendTimedEvent(context, times, watch, element.key, false) == Wait::Abort)
          return Wait::Abort;
        break;
      case MacroElement::Kind::Release: {
        if (times.Before(context, watch, element.key, true) == Wait::Abort)
          return Wait::Abort;
        ++sentKeys;
        const Wait sent = SendTimedEvent(context, times, watch, element.key, true);
        held.Remove(element.key);
        if (sent == Wait::Abort) return Wait::Abort;
        break;
      }
      case MacroElement::Kind::Delay: {
        const std::uint32_t t0 = context.clock.Now();
        const std::int64_t ticks = WaitTicks(element.delay, t0, adjust);
        if (WaitOut(context, watch, t0, ticks) == Wait::Abort) return Wait::Abort;
        if (ticks >= times.Min()) times.Forget();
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

// Between two passes of a loop: the keys the pass left down go up, each
// after its minimum time and noted, so that the next pass presses it again
// no sooner than that time after; then one read for right Shift and the
// play key, and the window answers the system (a loop of keys alone may
// never wait). `again`: whether another pass follows.
Wait Seam(MacroContext& context, HeldKeys& held, KeyTimes& times, LoopWatch& watch,
          bool& again) {
  while (const std::optional<std::uint8_t> key = held.First()) {
    if (times.Before(context, watch, *key, true) == Wait::Abort) return Wait::Abort;
    const Wait sent = SendTimedEvent(context, times, watch, *key, true);
    held.Remove(*key);
    if (sent == Wait::Abort) return Wait::Abort;
  }
  SkipOnError([&] { context.view.AnswerSystem(); });
  if (EndNow(context, watch)) return Wait::Abort;
  again = watch.Again(context.input);
  return Wait::Done;
}

void PlaySlot(MacroContext& context, std::int16_t triggerKey) {
  SetScrollLock(context.keyStates, 0);
  const std::int16_t adjust = context.view.SliderValue();
  if (!IsFunctionKey(triggerKey))
    throw std::out_of_range("not a function key");
  const std::string_view macro = context.state.Slot(triggerKey);

  KeyTimes times(std::clamp(context.state.MinKeyTime, 0, kMaxMinKeyTime));
  HeldKeys held;
  LoopWatch watch(context.state.Mode(triggerKey),
                  context.state.Hotkeys.play[static_cast<std::size_t>(
                      triggerKey - kFirstFunctionKey)]);
  Wait ending = Wait::Abort;
  try {
    for (;;) {
      std::uint64_t sentKeys = 0;
      ending = Play(context, macro, adjust, held, times, watch, sentKeys);
      // A pass that sends no key would loop to no effect, and maybe
      // without a pause: a slot of delays alone, or none, plays once.
      if (ending == Wait::Abort || !watch.Loops() || sentKeys == 0) break;
      bool again = false;
      ending = Seam(context, held, times, watch, again);
      if (ending == Wait::Abort || !again) break;
    }
  } catch (...) {
    // The error wins; the releases are still owed to the target window, at
    // once.
    (void)held.ReleaseAll(context, watch, nullptr);
    throw;
  }
  // A normal end keeps each key down for its minimum time; after right
  // Shift the releases follow at once.
  if (std::exception_ptr error = held.ReleaseAll(
          context, watch, ending == Wait::Done ? &times : nullptr))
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
