// libFuzzer target: arbitrary slots played back, and arbitrary keyboard
// timelines recorded, on the simulated platform. Any property broken aborts,
// which libFuzzer reports as a crash with the input that broke it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "fuzz_input.h"
#include "input/key_tables.h"
#include "macro/macro_format.h"
#include "macro/macros_file.h"
#include "macro/player.h"
#include "macro/recorder.h"

namespace brondel::fuzz {
namespace {

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

std::uint16_t Le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// --- playback ---

constexpr double kLongestWait = std::numeric_limits<std::int32_t>::max();

// What a playback of `slot` may cost at most: it waits at most a tick more
// than each delay field less the adjustment asks, and stops at the first
// field whose wait is out of range, at an unclosed field and at a mark
// without a key.
struct Budget {
  double waitTicks = 0;  // all waits, summed
  std::uint64_t delays = 0;
  std::uint64_t events = 0;  // presses and releases, the ending's included
  bool exact = true;  // false when a wait sits at the edge of the range
};

Budget BudgetOf(std::string_view slot, int adjust) {
  Budget budget;
  MacroReader reader(slot, kDownMarkCode, kUpMarkCode);
  for (;;) {
    const MacroElement element = reader.Next();
    if (element.kind != MacroElement::Kind::Delay) {
      if (element.kind == MacroElement::Kind::Press ||
          element.kind == MacroElement::Kind::Release) {
        ++budget.events;
        continue;
      }
      budget.events += 256;  // End, OpenDelay, MarkAtEnd: the playback
      return budget;         // stops here and releases what is down
    }
    const double wait = element.delay - adjust;
    if (wait - 1 > kLongestWait) {  // out of range: ends here
      budget.events += 256;
      return budget;
    }
    if (wait + 1 > kLongestWait) budget.exact = false;
    ++budget.delays;
    budget.waitTicks += std::max(0.0, std::ceil(wait) + 1);
  }
}

// The events the player owes for `slot` when nothing fails and nobody
// presses right Shift: each event of the reader's up to where the playback
// stops, then a release for each key left down.
std::vector<std::pair<std::uint8_t, bool>> ExpectedEvents(std::string_view slot,
                                                          int adjust) {
  std::vector<std::pair<std::uint8_t, bool>> events;
  MacroReader reader(slot, kDownMarkCode, kUpMarkCode);
  for (bool more = true; more;) {
    const MacroElement element = reader.Next();
    switch (element.kind) {
      case MacroElement::Kind::Press:
      case MacroElement::Kind::Release:
        events.emplace_back(element.key,
                            element.kind == MacroElement::Kind::Release);
        break;
      case MacroElement::Kind::Delay:
        more = element.delay - adjust - 1 <= kLongestWait;
        break;
      default:
        more = false;
    }
  }
  return events;
}

// The slot byte an injection stands for: keypad Enter goes out as Enter's
// virtual key, told apart by its scan code.
std::uint8_t SlotKeyOf(const InjectedKey& sent) {
  const KeyInfo* key = KeyOfScan(static_cast<std::int16_t>(
      sent.scanCode | ((sent.flags & kKeyEventExtendedKey) != 0 ? 128 : 0)));
  if (sent.scanCode != 0 && key != nullptr && key->SentVirtualKey() == sent.virtualKey)
    return key->code;
  return sent.virtualKey;
}

// Each key stays down, and then up, for at least `minKeyTime` ticks: an
// event starts (its first injection goes out) no sooner than that after the
// key's last opposite event started. The releases that follow right Shift
// or an error go at once, so they are checked only when `releasesToo`.
void CheckMinKeyTime(const std::vector<InjectedKey>& sent,
                     std::int32_t minKeyTime, bool releasesToo) {
  std::uint64_t lastStart[256][2];  // [key][release]
  bool seen[256][2] = {};
  std::size_t runLength = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::uint8_t key = SlotKeyOf(sent[i]);
    const bool release = (sent[i].flags & kKeyEventKeyUp) != 0;
    // An event is a run of up to 20 equal injections.
    const bool same = i > 0 && SlotKeyOf(sent[i - 1]) == key &&
                      ((sent[i - 1].flags & kKeyEventKeyUp) != 0) == release;
    runLength = same && runLength < kInjectionsPerEvent ? runLength + 1 : 1;
    if (runLength != 1) continue;
    if (seen[key][!release] && (release ? releasesToo : true))
      Check(sent[i].atMs >= lastStart[key][!release] +
                            static_cast<std::uint64_t>(minKeyTime),
            release ? "a key is held for the minimum key time"
                    : "a key stays up for the minimum key time");
    seen[key][release] = true;
    lastStart[key][release] = sent[i].atMs;
  }
}

// Vectors kept from run to run. A long slot sends some hundred thousand
// injections; mapping fresh pages for their record in every run cost more
// than the run itself.
template <typename T>
std::vector<std::vector<T>>& SparePool() {
  static std::vector<std::vector<T>> pool;
  return pool;
}
template <typename T>
std::vector<T> Spare() {
  auto& pool = SparePool<T>();
  if (pool.empty()) return {};
  std::vector<T> spare = std::move(pool.back());
  pool.pop_back();
  spare.clear();
  return spare;
}
template <typename T>
void Recycle(std::vector<T>&& used) {
  auto& pool = SparePool<T>();
  if (pool.size() < 4) pool.push_back(std::move(used));
}

// Gives the injector a kept record, with room for `events` events.
void LendRecord(FakeInjector& injector, std::size_t events) {
  injector.events = Spare<InjectedKey>();
  injector.atMicros = Spare<std::uint64_t>();
  const std::size_t injections = (events + 8) * kInjectionsPerEvent;
  injector.events.reserve(injections);
  injector.atMicros.reserve(injections);
}

// The input's read failures, told ahead so that a wait skips whole runs of
// reads at once. Every read made, and the first one after each skip, must
// stay within `bound` reads from `first`: checked as it happens, so that a
// run that would never end is caught at once rather than by libFuzzer's
// timeout. (The reads a wait skips are counted in the total checked at the
// end.)
class FailurePattern : public ReadFailures {
 public:
  FailurePattern(std::uint8_t pattern, std::uint64_t first, std::uint64_t bound,
                 const char* property)
      : pattern_(pattern), first_(first), bound_(bound), property_(property) {}
  bool Fails(std::uint64_t number) override {
    CheckWithin(number);
    return ReadFails(pattern_, number);
  }
  std::uint64_t NextWith(std::uint64_t number, bool fails) override {
    CheckWithin(number);
    return NextReadThatFails(pattern_, number, fails);
  }
  void CheckWithin(std::uint64_t number) const {
    Check(number - first_ <= bound_, property_);
  }

 private:
  std::uint8_t pattern_;
  std::uint64_t first_;
  std::uint64_t bound_;
  const char* property_;
};

// What a run left behind, compared between a loop that waits and one that
// polls without pause: they must not differ in anything the user could see.
struct Outcome {
  std::string slot;
  std::vector<InjectedKey> sent;
  std::uint64_t endMicros = 0;
  std::uint64_t reads = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome PlayOnce(const std::uint8_t* data, std::size_t size, bool polling) {
  const bool rawAdjust = (data[0] & 2) != 0;
  const std::uint16_t adjustBits = Le16(data + 1);
  const auto adjust = rawAdjust ? static_cast<std::int16_t>(adjustBits)
                                : static_cast<std::int16_t>(adjustBits % 5001);
  const std::uint8_t shiftAt = data[3];
  const std::uint8_t shiftReads = data[4];
  const std::uint8_t failPattern = data[5];
  const std::uint16_t failAt = Le16(data + 6);
  const std::int32_t minKeyTime = MinKeyTimeOf(data[0]);
  const PlayMode mode = PlayModeOf(data[0]);
  const bool looped = mode != PlayMode::Once;
  const std::size_t bodyAt =
      looped && size > kPlaybackHeader ? kPlaybackHeader + 1 : kPlaybackHeader;
  const std::uint8_t loopEnd = bodyAt > kPlaybackHeader ? data[kPlaybackHeader] : 0;
  const std::string slot(reinterpret_cast<const char*>(data + bodyAt), size - bodyAt);
  FakeRig rig;
  rig.fake.system.journaling = false;
  rig.Load();
  FakePlatform& fake = rig.fake;
  fake.keyboard.polling = polling;

  // A wait reads the clock, then the keyboard, so it ends at most two reads
  // past its target. One read costs so many whole ticks that no input needs
  // more than some 2000 reads of waiting, however long its delays (and the
  // counter passes 2^32 many times over). Each event may also wait up to the
  // minimum key time, again two reads past it at most.
  const Budget budget = BudgetOf(slot, adjust);
  const double boundWaitTicks =
      static_cast<double>(budget.events) * static_cast<double>(minKeyTime);
  const auto tickPerRead = static_cast<std::uint64_t>(
      std::max(1.0, std::ceil((budget.waitTicks + boundWaitTicks) / 2000)));
  fake.keyboard.readCostMicros = tickPerRead * 1000;
  // A loop may also read between the injections of each event, for the
  // abort key and the toggle's stopping tap: a whole read's ticks each.
  const std::uint64_t looksPerEvent =
      looped ? static_cast<std::uint64_t>(kInjectionsPerEvent - 1) : 0;
  const double boundTicks =
      budget.waitTicks + boundWaitTicks +
      static_cast<double>(budget.delays * (2 * tickPerRead + 2)) +
      static_cast<double>(budget.events * (2 + looksPerEvent) * tickPerRead) +
      static_cast<double>(tickPerRead);
  const std::uint64_t boundReads =
      static_cast<std::uint64_t>(std::ceil((budget.waitTicks + boundWaitTicks) /
                                           static_cast<double>(tickPerRead))) +
      3 * budget.delays + (2 + looksPerEvent) * budget.events + 2;

  // A loop: F5 started it, and it ends after the pass it is in when F5 is
  // let go (repeat) or tapped again (toggle), at `endAt`. Until then passes
  // follow one another, each seam letting go what the pass left down (each
  // up to the minimum key time, two reads past it at most) and reading
  // once; then the pass in progress plays out. Every read costs a whole
  // read's ticks, so the reads are bounded by the ticks.
  double runTicks = boundTicks;
  std::uint64_t runReads = boundReads;
  if (looped) {
    // A pass takes at least its waits (and a seam's read): ending the loop
    // within 16 of those keeps a slot of quick passes from running
    // thousands of them.
    const double leastPass = std::max(static_cast<double>(tickPerRead),
                                      budget.waitTicks - static_cast<double>(budget.delays));
    const double endAt = (loopEnd + 1.0) / 16.0 * leastPass;
    const double tap = static_cast<double>(2 * tickPerRead + 1);
    const std::int16_t playKey = TriggerScanCode(vk::F5);
    if (mode == PlayMode::Repeat) {
      fake.keyboard.Hold(playKey, 0, endAt);
    } else {
      fake.keyboard.Hold(playKey, 0, tap);
      fake.keyboard.Hold(playKey, std::max(endAt, 2 * tap), std::max(endAt, 2 * tap) + tap);
    }
    const double seamTicks =
        256.0 * (minKeyTime + static_cast<double>((2 + looksPerEvent) * tickPerRead)) +
        4.0 * static_cast<double>(tickPerRead);
    runTicks = std::max(endAt, 2 * tap) + tap + 2 * (boundTicks + seamTicks);
    runReads = static_cast<std::uint64_t>(std::ceil(runTicks / static_cast<double>(tickPerRead))) +
               boundReads + 2;
  }
  rig.form.State().Mode(vk::F5) = mode;

  if (shiftAt != 0) {
    const double from = runTicks * shiftAt / 256;
    fake.keyboard.Hold(kScanRightShift, from,
                       from + static_cast<double>((shiftReads + 1u) * tickPerRead));
  }
  FailurePattern failures(failPattern, fake.keyboard.reads, runReads,
                          "a playback ends within its reads");
  fake.keyboard.readFailures = &failures;
  fake.system.failAt = failAt == 0 ? 0 : fake.system.calls + failAt;
  fake.view.slider = adjust;
  rig.form.State().MinKeyTime = minKeyTime;
  rig.Slot(vk::F5) = slot;
  LendRecord(fake.injector, slot.size() / 2);
  const std::uint64_t startMs = fake.clock.ElapsedMs();

  bool failed = false;
  try {
    rig.form.PlayKeys(vk::F5);
  } catch (...) {
    // The player passes its errors on; the dispatcher drops them.
    failed = true;
  }

  failures.CheckWithin(fake.keyboard.reads);
  Check(static_cast<double>(fake.clock.ElapsedMs() - startMs) <= runTicks,
        "a playback ends within its ticks");
  const std::vector<std::uint8_t> down = fake.injector.KeysDown();
  Check(down.empty(), "a playback leaves no key down");
  // Presses never follow right Shift or an error, so their bound always
  // holds; the releases' only when nothing cut the playback short (an
  // error of the slot's own, a mark at its end or a wait out of range,
  // included).
  const bool uncut = !failed && fake.system.failures == 0 && failPattern == 0 &&
                     shiftAt == 0;
  CheckMinKeyTime(fake.injector.events, minKeyTime, uncut);

  // Nothing failed, nobody held right Shift, no wait at the edge of the
  // range: the events sent are exactly the slot's, 20 of each, and then the
  // releases of what was left down (a loop's first pass: the slot's).
  const bool clean = fake.system.failures == 0 && failPattern == 0 &&
                     shiftAt == 0 && budget.exact;
  if (clean) {
    const auto expected = ExpectedEvents(slot, adjust);
    const auto& sent = fake.injector.events;
    Check(sent.size() >= expected.size() * kInjectionsPerEvent,
          "every event of the slot is sent");
    for (std::size_t i = 0; i < expected.size() * kInjectionsPerEvent; ++i) {
      const auto& [key, release] = expected[i / kInjectionsPerEvent];
      Check(SlotKeyOf(sent[i]) == key &&
                ((sent[i].flags & kKeyEventKeyUp) != 0) == release,
            "the events sent are the slot's, in order");
    }
    if (!looped) {
      for (std::size_t i = expected.size() * kInjectionsPerEvent; i < sent.size(); ++i)
        Check((sent[i].flags & kKeyEventKeyUp) != 0, "the tail only releases");
    }
  }
  Recycle(std::move(fake.injector.atMicros));
  return {"", std::move(fake.injector.events), fake.clock.micros, fake.keyboard.reads};
}

void FuzzPlayback(const std::uint8_t* data, std::size_t size) {
  if (size < kPlaybackHeader) return;
  Outcome waiting = PlayOnce(data, size, false);
  Outcome polling = PlayOnce(data, size, true);
  Check(waiting == polling,
        "a playback that waits sends what one polling without pause sends, "
        "on the same ticks");
  Recycle(std::move(waiting.sent));
  Recycle(std::move(polling.sent));
}

// --- recording ---

// Keys a timeline can flip: every key of the table, the ones watched by
// default first.
constexpr std::array<std::int16_t, kKeyCount> TimelineKeys() {
  std::array<std::int16_t, kKeyCount> keys{};
  for (std::size_t i = 0; i < kKeyCount; ++i) keys[i] = kKeys[i].scan;
  return keys;
}
constexpr std::array<std::int16_t, kKeyCount> kTimelineKeys = TimelineKeys();

bool IsRecordable(const RecordedKeys& recorded, std::uint8_t virtualKey) {
  const KeyInfo* key = KeyOfCode(virtualKey);
  return key != nullptr &&
         std::find(recorded.begin(), recorded.end(), key->scan) != recorded.end();
}

struct RecordedEvent {
  std::uint8_t key;
  bool release;
};

// Parses a slot by the writer's form: an event first; a delay field ("|",
// 1 to 10 digits of a 32-bit number, "|") only between events; a key's
// events alternate from a press; only the keys `recorded`. Aborts otherwise.
std::vector<RecordedEvent> ParseWritten(const std::string& slot, const RecordedKeys& recorded) {
  std::vector<RecordedEvent> events;
  bool down[256] = {};
  std::size_t pos = 0;
  bool afterDelay = false;
  while (pos < slot.size()) {
    const char c = slot[pos];
    if (c == kDelayOpener) {
      Check(!events.empty() && !afterDelay, "a delay field stands between events");
      const std::size_t closer = slot.find(kDelayOpener, pos + 1);
      Check(closer != std::string::npos, "a delay field is closed");
      const std::string digits = slot.substr(pos + 1, closer - pos - 1);
      Check(!digits.empty() && digits.size() <= 10, "a delay has 1 to 10 digits");
      Check(digits.find_first_not_of("0123456789") == std::string::npos,
            "a delay is digits only");
      Check(std::stoull(digits) <= 0xFFFFFFFFull, "a delay fits 32 bits");
      pos = closer + 1;
      afterDelay = true;
      continue;
    }
    Check(c == kDownMarkCode || c == kUpMarkCode, "an element starts with a mark");
    Check(pos + 1 < slot.size(), "a mark has its key");
    const auto key = static_cast<std::uint8_t>(slot[pos + 1]);
    Check(IsRecordable(recorded, key), "only recordable keys are written");
    const bool release = c == kUpMarkCode;
    Check(down[key] == release, "a key's events alternate from a press");
    down[key] = !release;
    events.push_back({key, release});
    afterDelay = false;
    pos += 2;
  }
  Check(!afterDelay, "a delay field is followed by an event");
  return events;
}

// The function key recorded into.
std::int16_t TriggerOf(const std::uint8_t* data) {
  return static_cast<std::int16_t>(kFirstFunctionKey + data[1] % 12);
}

// RecordKeys: the default keys, or every key but the hotkeys.
RecordedKeys RecordedOf(const std::uint8_t* data) {
  return (data[1] / 12) % 2 == 0 ? DefaultRecordedKeys() : AllStandardRecordedKeys();
}

Outcome RecordOnce(const std::uint8_t* data, std::size_t size, bool polling) {
  const std::int16_t trigger = TriggerOf(data);
  const RecordedKeys recorded = RecordedOf(data);
  const std::uint64_t readCost = ReadCostMicros(data[2]);
  const std::uint8_t failPattern = data[3];

  FakeRig rig;
  rig.fake.system.journaling = false;
  rig.Load();
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.readCostMicros = readCost;
  keyboard.polling = polling;

  // The timeline's changes, the request's and the ending's.
  keyboard.ReserveScript((size - kRecordingHeader) / 2 + std::size(kTimelineKeys) + 8);
  // The request, Shift + the function key, held as the recording starts.
  const std::int16_t triggerScan = TriggerScanCode(trigger);
  bool isDown[256] = {};
  isDown[kScanLeftShift] = isDown[triggerScan] = true;
  keyboard.Down(kScanLeftShift, 0);
  keyboard.Down(triggerScan, 0);
  double at = 0;
  for (std::size_t i = kRecordingHeader; i + 1 < size; i += 2) {
    const std::uint8_t step = data[i];
    at += step < 250 ? step * 0.25 : (step - 249) * 20.0;
    if (at > 10000) break;  // ten seconds of typing say it all
    const std::int16_t scan =
        kTimelineKeys[data[i + 1] % std::size(kTimelineKeys)];
    const auto index = static_cast<std::size_t>(scan);
    isDown[index] = !isDown[index];
    if (isDown[index]) {
      keyboard.Down(scan, at);
    } else {
      keyboard.Up(scan, at);
    }
  }
  // The user ends it: every key let go, then a function key pressed anew.
  at += 1;
  for (std::size_t scan = 0; scan < 256; ++scan)
    if (isDown[scan]) keyboard.Up(static_cast<int>(scan), at);
  const std::int16_t stopScan = TriggerScanCode(
      static_cast<std::int16_t>(kFirstFunctionKey + (data[1] + 1) % 12));
  keyboard.Down(stopScan, at + 2);

  // Seen within a failing run after the press, or 1 s of failing reads.
  const std::uint64_t boundReads =
      static_cast<std::uint64_t>((at + 3 + 1001) * 1000) / readCost + 16 * 17 + 8;
  FailurePattern failures(failPattern, 0, boundReads, "a recording ends within its reads");
  keyboard.readFailures = &failures;
  rig.form.State().WatchedKeys = WatchedKeysFor(recorded);
  rig.form.State().CurrentKey = trigger;
  rig.form.RecordKeys();
  failures.CheckWithin(keyboard.reads);
  Check(!rig.fake.keyStates.ScrollLockEntryOn(), "Scroll Lock is off after a recording");

  return {rig.Slot(trigger), {}, rig.fake.clock.micros, keyboard.reads};
}

// What a recording wrote into `trigger`'s slot: the writer's form, the same
// slot after a trip through the macros file, and a playback of it sends the
// recorded events.
void CheckWritten(std::int16_t trigger, const RecordedKeys& recorded,
                  const std::string& slot) {
  Check(slot.size() <= LongestRecordedSlot(recorded.size()),
        "a slot holds at most the length limit and one pass of every recorded key");
  const std::vector<RecordedEvent> events = ParseWritten(slot, recorded);

  // Kept in the macros file and read back at the next start: the same slot.
  std::array<std::string, kSlotCount> macros;
  macros[static_cast<std::size_t>(trigger - kFirstFunctionKey)] = slot;
  const ParsedMacrosFile file = ParseMacrosFile(FormatMacrosFile(macros));
  Check(file.recognised && file.problems.empty() && file.macros == macros,
        "a recording reads back from the macros file as it was");

  // Played back on a fresh rig: the same events, 20 of each, in order.
  FakeRig player;
  player.fake.system.journaling = false;
  player.Load();
  player.fake.keyboard.readCostMicros = 50'000;  // waits need not be exact
  player.Slot(trigger) = slot;
  player.fake.view.slider = 0;
  LendRecord(player.fake.injector, events.size());
  player.form.PlayKeys(trigger);
  const auto& sent = player.fake.injector.events;
  Check(sent.size() >= events.size() * kInjectionsPerEvent,
        "a recording plays back every event");
  for (std::size_t i = 0; i < events.size() * kInjectionsPerEvent; ++i) {
    const RecordedEvent& event = events[i / kInjectionsPerEvent];
    Check(SlotKeyOf(sent[i]) == event.key &&
              ((sent[i].flags & kKeyEventKeyUp) != 0) == event.release,
          "a recording plays back as recorded");
  }
  Check(player.fake.injector.KeysDown().empty(), "a played recording leaves no key down");
  Recycle(std::move(player.fake.injector.events));
  Recycle(std::move(player.fake.injector.atMicros));
}

void FuzzRecording(const std::uint8_t* data, std::size_t size) {
  if (size < kRecordingHeader) return;
  const Outcome waiting = RecordOnce(data, size, false);
  const Outcome polling = RecordOnce(data, size, true);
  Check(waiting == polling,
        "a recording that waits writes what one polling without pause writes, "
        "and ends on the same tick");
  // The slots are the same: what either wrote is checked once.
  CheckWritten(TriggerOf(data), RecordedOf(data), waiting.slot);
}

}  // namespace
}  // namespace brondel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    brondel::fuzz::FuzzRecording(data, size);
  } else {
    brondel::fuzz::FuzzPlayback(data, size);
  }
  return 0;
}
