#include "differential.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/form_brondel.h"
#include "input/key_tables.h"
#include "backends/fake/fake_platform.h"

namespace brondel::differential {

namespace {

constexpr int kShiftLeft = 42, kShiftRight = 54;
constexpr int kIdleLimitMs = 50'000;
// Keys kept at least this far from each other and from the program's own.
constexpr int kMarginMs = 10;

// The keys a recording holds: the program's default set (the generator
// draws from it in its order, so a seed gives the same session).
const RecordedKeys& Recordable() {
  static const RecordedKeys keys = DefaultRecordedKeys();
  return keys;
}

// The X keysyms of the keys whose name is not their keysym; a letter's is
// its lower case, the rest go by their names.
constexpr std::pair<std::string_view, std::string_view> kKeysyms[] = {
    {"Enter", "Return"},      {"PageUp", "Prior"},      {"PageDown", "Next"},
    {"LeftShift", "Shift_L"}, {"RightShift", "Shift_R"},
};
// F10 opens a window's menu on Windows, F1 its help: left out.
constexpr int kFunctionKeys[] = {60, 61, 62, 63, 64, 65, 66, 67, 87, 88};

std::string FunctionKeyName(int scan) { return KeysymOf(scan); }

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}
  int Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(engine_);
  }
  bool Chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(N) - 1))];
  }
  std::int16_t Pick(const RecordedKeys& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }
  // A duration that stays clear of the timing adjustment, where a recorded
  // delay stops giving a wait.
  int Duration(int low, int high, int adjust) {
    for (;;) {
      const int ms = Between(low, high);
      if (std::abs(ms - adjust) > 2 * kMarginMs) return ms;
    }
  }

 private:
  std::mt19937_64 engine_;
};

void Key(Segment& segment, int at, int scan, bool down) {
  segment.steps.push_back({down ? Step::kKeyDown : Step::kKeyUp, at, scan});
}

// What a recording holds: taps, holds and chords with pauses between,
// some of them longer than the timer's rest.
int RecordContent(Draw& draw, Segment& segment, int at, int adjust) {
  const int items = draw.Between(1, 5);
  for (int item = 0; item < items; ++item) {
    const int kind = draw.Between(0, 2);
    if (kind == 0) {  // a tap
      const int scan = draw.Pick(Recordable());
      const int hold = draw.Duration(25, 150, adjust);
      Key(segment, at, scan, true);
      Key(segment, at + hold, scan, false);
      at += hold;
    } else if (kind == 1) {  // a hold, long enough for a playback to wait
      const int scan = draw.Pick(Recordable());
      const int hold = draw.Duration(350, 1200, adjust);
      Key(segment, at, scan, true);
      Key(segment, at + hold, scan, false);
      at += hold;
    } else {  // a chord of two or three keys, down and up in some order
      std::vector<int> keys;
      const int count = draw.Between(2, 3);
      while (static_cast<int>(keys.size()) < count) {
        const int scan = draw.Pick(Recordable());
        if (std::find(keys.begin(), keys.end(), scan) == keys.end()) keys.push_back(scan);
      }
      for (const int scan : keys) {
        Key(segment, at, scan, true);
        at += draw.Between(kMarginMs + 5, 60);
      }
      at += draw.Duration(40, 700, adjust);
      if (draw.Chance(0.5)) std::reverse(keys.begin(), keys.end());
      for (const int scan : keys) {
        Key(segment, at, scan, false);
        at += draw.Between(kMarginMs + 5, 60);
      }
    }
    at += draw.Chance(0.4) ? draw.Duration(120, 900, adjust)
                           : draw.Duration(kMarginMs + 20, 110, adjust);
  }
  return at;
}

}  // namespace

std::string KeysymOf(int scan) {
  const KeyInfo* key = KeyOfScan(static_cast<std::int16_t>(scan));
  if (key == nullptr) return "?";
  for (const auto& [name, keysym] : kKeysyms)
    if (key->name == name) return std::string(keysym);
  if (key->name.size() == 1 && key->name[0] >= 'A' && key->name[0] <= 'Z')
    return std::string(1, static_cast<char>(key->name[0] - 'A' + 'a'));
  return std::string(key->name);
}

int ScanOfKeysym(const std::string& keysym) {
  for (const KeyInfo& key : kKeys)
    if (KeysymOf(key.scan) == keysym) return key.scan;
  return -1;
}

int VirtualKeyOf(int scan) { return ScanToVirtualKey(static_cast<std::int16_t>(scan)); }

Observed SplitLog(const Session& session, const std::vector<WindowKey>& log) {
  Observed observed;
  std::vector<Step> keySteps;
  for (const Step& step : session.steps)
    if (step.kind != Step::kClickStart) keySteps.push_back(step);
  std::size_t next = 0;
  bool haveOrigin = false;
  double origin = 0;
  std::map<int, bool> userDown, programDown;
  std::vector<double> spans;  // ms from the 1st to the 20th press of one event
  double runStart = 0;
  int runLength = 0;
  int runKey = -1;
  std::vector<WindowKey> injected;  // the program's, unfolded
  for (const WindowKey& key : log) {
    if (next < keySteps.size()) {
      const Step& want = keySteps[next];
      if (key.scan == want.scan && key.virtualKey == VirtualKeyOf(want.scan) &&
          key.down == (want.kind == Step::kKeyDown)) {
        if (!haveOrigin) {
          haveOrigin = true;
          origin = key.stampMs - want.atMs;
        }
        Step stamped = want;
        stamped.atMs = static_cast<int>(key.stampMs - origin);
        observed.userSteps.push_back(stamped);
        userDown[want.scan] = key.down;
        ++next;
        continue;
      }
    }
    if (!haveOrigin) continue;                           // before the session
    if (key.down && key.scan >= 0 && userDown[key.scan]) continue;  // the user's repeat
    injected.push_back(key);
    if (key.down && key.virtualKey == runKey) {
      if (++runLength == 20) spans.push_back(key.stampMs - runStart);
    } else {
      runKey = key.down ? key.virtualKey : -1;
      runStart = key.stampMs;
      runLength = 1;
    }
    if (programDown[key.virtualKey] == key.down) continue;  // folded
    programDown[key.virtualKey] = key.down;
    observed.output.push_back({key.virtualKey, key.down, key.stampMs - origin});
  }
  if (next != keySteps.size())
    observed.problem = "the window saw " + std::to_string(next) + " of the user's " +
                       std::to_string(keySteps.size()) + " keys";
  // The median run, as one playback that waited on its keys may be long.
  if (!spans.empty()) {
    std::sort(spans.begin(), spans.end());
    observed.injectionCostMicros = 1000.0 * spans[spans.size() / 2] / 19.0;
  }
  // Each injection by the stamps of its event's: one event's injections
  // are one key's, in one direction, sent back to back.
  for (std::size_t first = 0; first < injected.size();) {
    std::size_t end = first + 1;
    while (end < injected.size() && injected[end].virtualKey == injected[first].virtualKey &&
           injected[end].down == injected[first].down)
      ++end;
    const double mean = end - first > 1 ? 1000.0 * (injected[end - 1].stampMs - injected[first].stampMs) /
                                              static_cast<double>(end - first - 1)
                                        : observed.injectionCostMicros;
    for (std::size_t i = first; i < end; ++i)
      observed.injectionCostsMicros.push_back(
          i + 1 < end ? 1000.0 * (injected[i + 1].stampMs - injected[i].stampMs) : mean);
    first = end;
  }
  return observed;
}

int QuietAtMs(const Session& session, const Options& options) {
  OracleSettings planned;
  planned.timingAdjust = options.timingAdjust;
  planned.injectionCostMicros = options.plannedInjectionMicros;
  const int lastStep = session.steps.empty() ? 0 : session.steps.back().atMs;
  const std::vector<Transition> expected = RunOracle(session.steps, lastStep + 12'000.0, planned);
  return std::max(lastStep, expected.empty() ? 0 : static_cast<int>(expected.back().atMs)) + 1500;
}

Session Generate(std::uint64_t seed, const Options& options) {
  Draw draw(seed);
  Session session;
  session.seed = seed;
  const int adjust = options.timingAdjust;
  std::vector<int> recorded;  // function keys with a macro
  int total = 0;
  int lastKey = 0, playNext = 0;
  bool idleUsed = false;
  while (total < options.seconds * 1000 || playNext != 0) {
    Segment segment;
    segment.pauseBeforeMs = draw.Chance(0.5) ? draw.Between(80, 900)
                                             : draw.Between(kMarginMs + 20, 70);
    const int choice = playNext != 0 ? 5 : draw.Between(0, 9);
    if (recorded.empty() || choice < 4) {
      // A recording: Shift+Fn, the content, an ending.
      const int fkey = draw.Pick(kFunctionKeys);
      Key(segment, 0, kShiftLeft, true);
      const int fDown = draw.Between(25, 80);
      Key(segment, fDown, fkey, true);
      Key(segment, fDown + draw.Between(40, 110), fkey, false);
      int at = fDown + 150;
      Key(segment, at - draw.Between(15, 30), kShiftLeft, false);
      at += draw.Between(kMarginMs + 30, 200);
      at = RecordContent(draw, segment, at, adjust);
      const int ending = draw.Between(0, 9);
      std::string how = "its own key";
      int endKey = fkey;
      if (ending < 3) {
        endKey = draw.Pick(kFunctionKeys);
        how = endKey == fkey ? "its own key" : "another key, " + FunctionKeyName(endKey);
      }
      // Once a session, past its middle: the recording ends by the idle
      // limit, and the user plays it next.
      if (options.idleLimit && !idleUsed && total > options.seconds * 500) {
        idleUsed = true;
        how = "the idle limit";
        at += kIdleLimitMs + draw.Between(300, 2000);
        playNext = fkey;
      } else {
        Key(segment, at, endKey, true);
        Key(segment, at + draw.Between(30, 120), endKey, false);
      }
      segment.what = "record " + FunctionKeyName(fkey) + ", ended by " + how;
      segment.lengthMs = at;
      if (std::find(recorded.begin(), recorded.end(), fkey) == recorded.end())
        recorded.push_back(fkey);
      lastKey = fkey;
    } else if (options.startButton && choice == 9) {
      segment.steps.push_back({Step::kClickStart, 0, 0});
      segment.what = "click the start button";
      segment.lengthMs = options.clickLengthMs;
    } else {
      // Users press the key they just recorded or played again, often.
      int fkey = recorded[static_cast<std::size_t>(
          draw.Between(0, static_cast<int>(recorded.size()) - 1))];
      if (lastKey != 0 && draw.Chance(0.5)) fkey = lastKey;
      if (playNext != 0) fkey = playNext;
      playNext = 0;
      lastKey = fkey;
      const int hold = draw.Chance(0.3) ? draw.Between(300, 700) : draw.Between(30, 120);
      Key(segment, 0, fkey, true);
      Key(segment, hold, fkey, false);
      if (draw.Chance(0.3)) segment.rightShiftAt = draw.Between(20, 80) / 100.0;
      segment.what = "play " + FunctionKeyName(fkey) + ", held " + std::to_string(hold) +
                     " ms" + (segment.rightShiftAt >= 0 ? ", right Shift in its wait" : "");
    }
    std::sort(segment.steps.begin(), segment.steps.end(),
              [](const Step& a, const Step& b) { return a.atMs < b.atMs; });
    total += segment.pauseBeforeMs +
             std::max(segment.lengthMs, segment.steps.empty() ? 0 : segment.steps.back().atMs) + 400;
    session.segments.push_back(segment);
  }
  LayOut(session, options);
  return session;
}

namespace {

// Charges each injection what the real one took, where that is known.
class MeasuredInjector : public KeyInjector {
 public:
  MeasuredInjector(FakeInjector& inner, const OracleSettings& settings)
      : inner_(inner), settings_(settings) {}
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags) override {
    const std::size_t index = inner_.events.size();
    inner_.costMicros = static_cast<std::uint64_t>(
        index < settings_.injectionCostsMicros.size() ? settings_.injectionCostsMicros[index]
                                                     : settings_.injectionCostMicros);
    inner_.SendKey(virtualKey, scanCode, flags);
  }
  void WaitDelivered() override { inner_.WaitDelivered(); }

 private:
  FakeInjector& inner_;
  const OracleSettings& settings_;
};

Platform WithInjector(const Platform& p, KeyInjector& injector) {
  return Platform{p.keyboard, injector, p.clock,    p.keyStates,    p.beeper,
                  p.dialogs,  p.windows, p.programs, p.files,        p.registry,
                  p.urls,     p.instanceLock,        p.userFiles, p.abort};
}

}  // namespace

std::vector<Transition> RunOracle(const std::vector<Step>& steps, double untilMs,
                                  const OracleSettings& settings) {
  FakePlatform fake;
  MeasuredInjector injector(fake.injector, settings);
  FormBrondel form(WithInjector(fake.AsPlatform(), injector), fake.view);
  form.Form_Load();
  fake.view.slider = settings.timingAdjust;
  form.HScroll1_Change();
  fake.keyboard.readCostMicros = static_cast<std::uint64_t>(settings.readCostMicros);
  const std::uint64_t start = fake.clock.micros;
  const double startMs = static_cast<double>(start) / 1000.0;
  for (const Step& step : steps) {
    if (step.kind == Step::kKeyDown) fake.keyboard.Down(step.scan, startMs + step.atMs);
    if (step.kind == Step::kKeyUp) fake.keyboard.Up(step.scan, startMs + step.atMs);
  }
  // The clock starts at the session's start: key times are from there. The
  // timer as the window drives it: a tick every millisecond while it is on.
  const std::uint64_t until = fake.clock.ElapsedMs() + static_cast<std::uint64_t>(untilMs);
  while (fake.clock.ElapsedMs() < until) {
    fake.clock.AdvanceMs(1);
    if (fake.view.timerEnabled) form.Timer1_Timer();
  }
  std::vector<Transition> out;
  std::map<int, bool> down;
  for (std::size_t i = 0; i < fake.injector.events.size(); ++i) {
    const InjectedKey& key = fake.injector.events[i];
    const bool press = (key.flags & kKeyEventKeyUp) == 0;
    if (down[key.virtualKey] == press) continue;
    down[key.virtualKey] = press;
    out.push_back({key.virtualKey, press,
                   static_cast<double>(fake.injector.atMicros[i] - start) / 1000.0});
  }
  return out;
}

void LayOut(Session& session, const Options& options) {
  OracleSettings settings;
  settings.timingAdjust = options.timingAdjust;
  // Coarser than the judging oracle's, which is plenty to place the keys.
  settings.readCostMicros = 250;
  settings.injectionCostMicros = options.plannedInjectionMicros;
  session.steps.clear();
  int quietFrom = 0;
  for (Segment& segment : session.segments) {
    int start = quietFrom + segment.pauseBeforeMs;
    for (int attempt = 0; attempt < 40; ++attempt) {
      std::vector<Step> steps = session.steps;
      for (Step step : segment.steps) {
        step.atMs += start;
        steps.push_back(step);
      }
      const int end = steps.empty() ? 0 : steps.back().atMs;
      std::vector<Transition> out = RunOracle(steps, end + 12'000.0, settings);
      // Right Shift into the playback's longest wait.
      if (segment.rightShiftAt >= 0) {
        double gapStart = 0, gapLength = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
          if (out[i - 1].atMs >= start && out[i].atMs - out[i - 1].atMs > gapLength) {
            gapStart = out[i - 1].atMs;
            gapLength = out[i].atMs - out[i - 1].atMs;
          }
        if (gapLength > 80) {
          const int at = static_cast<int>(gapStart + kMarginMs + 5 +
                                          (gapLength - 60) * segment.rightShiftAt);
          // Held past two played events' injections: the player looks at
          // right Shift in its waits only, and where an event's injections
          // take long (under Wine, 20 times milliseconds) a short tap can
          // fall between two looks.
          const int hold = 40 + static_cast<int>(2 * 20 * options.plannedInjectionMicros / 1000);
          steps.push_back({Step::kKeyDown, at, kShiftRight});
          steps.push_back({Step::kKeyUp, at + hold, kShiftRight});
          std::sort(steps.begin(), steps.end(),
                    [](const Step& a, const Step& b) { return a.atMs < b.atMs; });
          out = RunOracle(steps, steps.back().atMs + 12'000.0, settings);
        }
      }
      // Every user step clear of the program's transitions. A step of
      // this segment after its first one moves (with those after it), as
      // its distance to a playback the segment started would not change
      // by moving the whole segment.
      int conflict = -1;
      for (const Step& step : steps)
        for (const Transition& t : out)
          if (std::abs(step.atMs - t.atMs) < kMarginMs + 2 && conflict < 0) conflict = step.atMs;
      if (conflict >= 0 && attempt + 1 < 40) {
        const int relative = conflict - start;
        if (!segment.steps.empty() && relative > segment.steps.front().atMs) {
          for (Step& step : segment.steps)
            if (step.atMs >= relative) step.atMs += 13;
          segment.lengthMs += 13;
        } else {
          start += 17;
        }
        continue;
      }
      session.steps = steps;
      quietFrom = std::max({steps.empty() ? 0 : steps.back().atMs, start + segment.lengthMs,
                            out.empty() ? 0 : static_cast<int>(std::ceil(out.back().atMs))});
      break;
    }
  }
}

Verdict Compare(const std::vector<Transition>& expected, const std::vector<Transition>& got,
                double toleranceMs) {
  Verdict verdict;
  std::ostringstream report;
  const std::size_t common = std::min(expected.size(), got.size());
  std::size_t firstDiff = common;
  for (std::size_t i = 0; i < common; ++i)
    if (!(expected[i] == got[i])) {
      firstDiff = i;
      break;
    }
  if (firstDiff < common || expected.size() != got.size()) {
    verdict.orderOk = false;
    verdict.firstDifferenceMs =
        std::min(firstDiff < expected.size() ? expected[firstDiff].atMs : 1e18,
                 firstDiff < got.size() ? got[firstDiff].atMs : 1e18);
    report << "transitions differ at #" << firstDiff << ": expected "
           << expected.size() << ", got " << got.size() << "\n";
    const std::size_t from = firstDiff > 3 ? firstDiff - 3 : 0;
    for (std::size_t i = from; i < std::max(expected.size(), got.size()) && i < firstDiff + 6; ++i) {
      char line[160];
      auto show = [](const std::vector<Transition>& list, std::size_t at) {
        if (at >= list.size()) return std::string("-");
        return std::string(list[at].down ? "down " : "up ") + std::to_string(list[at].virtualKey) +
               " @" + std::to_string(static_cast<long>(list[at].atMs));
      };
      std::snprintf(line, sizeof line, "  #%zu expected %-22s got %s\n", i,
                    show(expected, i).c_str(), show(got, i).c_str());
      report << line;
    }
  }
  for (std::size_t i = 0; i < common && i < firstDiff; ++i) {
    const double want = expected[i].atMs - (i > 0 ? expected[i - 1].atMs : 0);
    const double have = got[i].atMs - (i > 0 ? got[i - 1].atMs : 0);
    const double off = std::abs(want - have);
    if (off > verdict.worstGapMs) {
      verdict.worstGapMs = off;
      char line[160];
      std::snprintf(line, sizeof line, "#%zu (%s %d): expected %.1f ms, got %.1f ms", i,
                    got[i].down ? "down" : "up", got[i].virtualKey, want, have);
      verdict.worstGap = line;
    }
    if (off > toleranceMs) {
      char line[160];
      std::snprintf(line, sizeof line, "  gap before #%zu (%s %d): expected %.1f ms, got %.1f ms\n", i,
                    got[i].down ? "down" : "up", got[i].virtualKey, want, have);
      report << line;
    }
  }
  verdict.report = report.str();
  return verdict;
}

std::string Describe(const Session& session) {
  std::ostringstream out;
  out << "session of seed " << session.seed << ": " << session.segments.size() << " segments\n";
  for (const Segment& segment : session.segments) out << "  - " << segment.what << "\n";
  out << "  steps:";
  for (const Step& step : session.steps) {
    if (step.kind == Step::kClickStart)
      out << " " << step.atMs << ":click";
    else
      out << " " << step.atMs << ":" << (step.kind == Step::kKeyDown ? "down" : "up") << ":"
          << KeysymOf(step.scan);
  }
  out << "\n";
  return out.str();
}

std::string Describe(const std::vector<Transition>& transitions) {
  std::ostringstream out;
  for (const Transition& t : transitions)
    out << (t.down ? "down " : "up ") << t.virtualKey << " @" << static_cast<long>(t.atMs) << "\n";
  return out.str();
}

namespace {

struct Outcome {
  bool failed = false;
  Verdict verdict;
  Observed observed;
};

Outcome Judge(const Session& session, const Options& options,
              const std::function<Observed(const Session&)>& runReal,
              const RunSettings& settings) {
  Outcome outcome;
  outcome.observed = runReal(session);
  if (!outcome.observed.problem.empty()) {
    outcome.failed = true;
    outcome.verdict.report = "the run failed: " + outcome.observed.problem + "\n";
    return outcome;
  }
  OracleSettings oracle;
  oracle.timingAdjust = options.timingAdjust;
  oracle.injectionCostMicros = outcome.observed.injectionCostMicros;
  if (settings.chargeEachInjection) oracle.injectionCostsMicros = outcome.observed.injectionCostsMicros;
  const double end = (outcome.observed.userSteps.empty() ? 0 : outcome.observed.userSteps.back().atMs) +
                     60'000.0;
  const std::vector<Transition> expected = RunOracle(outcome.observed.userSteps, end, oracle);
  outcome.verdict = Compare(expected, outcome.observed.output, settings.toleranceMs);
  if (!outcome.verdict.orderOk) {
    // The user's keys as the system stamped them, up to where it differs.
    std::ostringstream keys;
    keys << "  the user's keys as stamped, in the 3 s before it:";
    for (const Step& step : outcome.observed.userSteps)
      if (step.atMs >= outcome.verdict.firstDifferenceMs - 3000 &&
          step.atMs <= outcome.verdict.firstDifferenceMs + 100)
        keys << " " << step.atMs << ":" << (step.kind == Step::kKeyDown ? "down" : "up") << ":"
             << KeysymOf(step.scan);
    outcome.verdict.report += keys.str() + "\n";
  }
  if (settings.chargeEachInjection) {
    // For the report: the same run judged by the median cost.
    oracle.injectionCostsMicros.clear();
    const Verdict median = Compare(RunOracle(outcome.observed.userSteps, end, oracle),
                                   outcome.observed.output, settings.toleranceMs);
    char line[200];
    std::snprintf(line, sizeof line,
                  "  by the median injection cost instead: order %s, worst gap difference %.2f ms\n",
                  median.orderOk ? "the same" : "differs", median.worstGapMs);
    outcome.verdict.report += line;
  }
  outcome.failed = !outcome.verdict.orderOk ||
                   (!settings.reportOnly && outcome.verdict.worstGapMs > settings.toleranceMs);
  return outcome;
}

}  // namespace

int RunAndJudge(Session session, const Options& options,
                const std::function<Observed(const Session&)>& runReal,
                const RunSettings& settings) {
  std::printf("[%s] seed %llu: %zu segments, running\n", settings.target.c_str(),
              static_cast<unsigned long long>(session.seed), session.segments.size());
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = Judge(session, options, runReal, settings);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto oneRun = std::chrono::steady_clock::now() - started;
  std::printf("[%s] seed %llu: %zu segments, %zu user steps, %zu transitions by the program, "
              "injection %.1f us, worst gap difference %.2f ms (tolerance %.0f ms), %.0f s: %s\n",
              settings.target.c_str(), static_cast<unsigned long long>(session.seed),
              session.segments.size(), session.steps.size(), outcome.observed.output.size(),
              outcome.observed.injectionCostMicros, outcome.verdict.worstGapMs,
              settings.toleranceMs, seconds, outcome.failed ? "FAILED" : "passed");
  if (!outcome.verdict.worstGap.empty())
    std::printf("  worst gap: %s\n", outcome.verdict.worstGap.c_str());
  if (!outcome.verdict.report.empty()) std::printf("%s", outcome.verdict.report.c_str());
  if (!outcome.failed) return 0;

  // Shrink: drop segments while the run still fails, for a while.
  const auto shrinkEnd = std::chrono::steady_clock::now() + std::chrono::seconds(settings.shrinkSeconds);
  Session smallest = session;
  std::size_t chunk = std::max<std::size_t>(1, smallest.segments.size() / 2);
  // A trial is started only if a run as long as the first still fits.
  auto timeLeft = [&] { return std::chrono::steady_clock::now() + oneRun < shrinkEnd; };
  while (chunk >= 1 && timeLeft()) {
    bool dropped = false;
    for (std::size_t from = 0; from < smallest.segments.size() && timeLeft();) {
      Session trial = smallest;
      const std::size_t to = std::min(trial.segments.size(), from + chunk);
      trial.segments.erase(trial.segments.begin() + static_cast<std::ptrdiff_t>(from),
                           trial.segments.begin() + static_cast<std::ptrdiff_t>(to));
      if (trial.segments.empty()) {
        from = to;
        continue;
      }
      LayOut(trial, options);
      const Outcome again = Judge(trial, options, runReal, settings);
      // The same kind of failure only (keys out of order, or a gap), so
      // that a stray timing slip does not lead the shrinking astray.
      if (again.failed && again.verdict.orderOk == outcome.verdict.orderOk) {
        smallest = trial;
        outcome = again;
        dropped = true;
      } else {
        from = to;
      }
    }
    if (!dropped) {
      if (chunk == 1) break;
      chunk /= 2;
    }
  }
  std::printf("FAILED [%s] seed %llu; shortened to %zu of %zu segments:\n%s%s",
              settings.target.c_str(), static_cast<unsigned long long>(session.seed),
              smallest.segments.size(), session.segments.size(), Describe(smallest).c_str(),
              outcome.verdict.report.c_str());
  return 1;
}

bool ParseArguments(int argc, char** argv, DriverArguments& arguments,
                    const std::function<bool(const std::string& arg,
                                             const std::function<std::string()>& value)>& extra) {
  arguments.seed = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);
  if (const char* fixed = std::getenv("BRONDEL_DIFF_SEED"); fixed != nullptr && *fixed != '\0')
    arguments.seed = std::strtoull(fixed, nullptr, 10);
  Options& options = arguments.options;
  RunSettings& settings = arguments.settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::function<std::string()> value = [&]() -> std::string {
      return i + 1 < argc ? argv[++i] : "";
    };
    if (arg == "--seconds")
      options.seconds = std::atoi(value().c_str());
    else if (arg == "--seed")
      arguments.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--sessions")
      arguments.sessions = std::atoi(value().c_str());
    else if (arg == "--tolerance")
      settings.toleranceMs = std::atof(value().c_str());
    else if (arg == "--report-only")
      settings.reportOnly = true;
    else if (arg == "--shrink-seconds")
      settings.shrinkSeconds = std::atoi(value().c_str());
    else if (arg == "--idle-limit")
      options.idleLimit = true;
    else if (arg == "--no-start-button")
      options.startButton = false;
    else if (arg == "--start-button")
      options.startButton = true;
    else if (arg == "--planned-injection-us")
      options.plannedInjectionMicros = std::atof(value().c_str());
    else if (!extra(arg, value)) {
      std::fprintf(stderr, "differential: unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

int RunSessions(const DriverArguments& arguments,
                const std::function<Observed(const Session&)>& runReal) {
  int failed = 0;
  for (int n = 0; n < arguments.sessions; ++n) {
    const Session session =
        Generate(arguments.seed + static_cast<std::uint64_t>(n), arguments.options);
    failed += RunAndJudge(session, arguments.options, runReal, arguments.settings);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace brondel::differential
