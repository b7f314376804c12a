// Record and playback fidelity, hotkey-free: the window logic runs in this
// process on the real X11 keyboard, injector and clock, against a real X
// server, while a driver thread types a scripted session with XTest and a
// stand-in window stamps what a playback delivers.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/form_brondel.h"
#include "bench.h"
#include "macro/macro_format.h"
#include "platform/polling_keyboard_source.h"
#include "real_x11.h"
#include "script.h"
#include "x_helpers.h"

namespace bench {

namespace {

using brondel::MacroElement;

// Counts reads and waits, and stamps the reads that see a key move.
class CountingSource : public brondel::KeyboardSource {
 public:
  explicit CountingSource(brondel::KeyboardSource& inner) : inner_(inner) {
    changes.reserve(4096);
    overshoots.reserve(4096);
  }
  void Open(brondel::NativeWindow window) override { inner_.Open(window); }
  void Read(brondel::ScanCodeState& state) override {
    ++reads;
    inner_.Read(state);
    if (state != last_ && changes.size() < changes.capacity())
      changes.push_back(NowMicros());
    last_ = state;
  }
  brondel::WaitEnd WaitForChange(std::uint32_t timeoutMs) override {
    ++waits;
    const std::int64_t start = NowMicros();
    const brondel::WaitEnd end = inner_.WaitForChange(timeoutMs);
    if (end == brondel::WaitEnd::TimedOut && overshoots.size() < overshoots.capacity())
      overshoots.push_back(static_cast<double>(NowMicros() - start) / 1000.0 - timeoutMs);
    return end;
  }
  void Release() override { inner_.Release(); }
  unsigned long long reads = 0;
  unsigned long long waits = 0;
  std::vector<std::int64_t> changes;  // when a read saw the keys move
  // How far past its timeout each wait that timed out returned, ms.
  std::vector<double> overshoots;

 private:
  brondel::KeyboardSource& inner_;
  brondel::ScanCodeState last_{};
};

struct RecordedEvent {
  unsigned char virtualKey;
  bool press;
  bool hasDelay;
  double delay;
};

struct Timed {
  double seconds;
  double xCpuSeconds;  // what the X server used meanwhile
};

// Records into the slot of `functionKey` while `typing` runs on a thread of
// its own; `typing` must end the recording with a function key.
template <typename Typing>
Timed RecordWhile(brondel::FormBrondel& form, std::int16_t functionKey,
                  int xPid, Typing&& typing) {
  const double xBefore = CpuSeconds(xPid);
  const std::int64_t start = NowMicros();
  std::thread typist(std::forward<Typing>(typing));
  form.State().CurrentKey = functionKey;
  form.RecordKeys();
  typist.join();
  return {static_cast<double>(NowMicros() - start) / 1e6, CpuSeconds(xPid) - xBefore};
}

std::vector<RecordedEvent> Parse(const std::string& slot) {
  brondel::MacroReader reader(slot, 1, 2);
  std::vector<RecordedEvent> events;
  double pending = -1;
  for (;;) {
    const MacroElement element = reader.Next();
    if (element.kind == MacroElement::Kind::End) break;
    if (element.kind == MacroElement::Kind::Delay) pending = element.delay;
    if (element.kind == MacroElement::Kind::Press ||
        element.kind == MacroElement::Kind::Release) {
      events.push_back({element.key, element.kind == MacroElement::Kind::Press,
                        pending >= 0, std::max(0.0, pending)});
      pending = -1;
    }
  }
  return events;
}

}  // namespace

int RunFidelity(Report& report, int events, bool polling) {
  const int xPid = XServerPid();
  if (xPid == 0) return 1;
  RealX11 x11;
  if (!x11.session.IsOpen()) {
    std::fprintf(stderr, "fidelity: no X display\n");
    return 1;
  }
  brondel::PollingKeyboardSource pollingSource(x11.keyboard);
  CountingSource keyboard(polling ? static_cast<brondel::KeyboardSource&>(pollingSource)
                                  : x11.keyboard);
  brondel::FormBrondel form(x11.PlatformWith(keyboard), x11.fake.view);
  form.Form_Load();
  if (!x11.fake.dialogs.shown.empty()) {
    std::fprintf(stderr, "fidelity: %s\n", x11.fake.dialogs.shown[0].text.c_str());
    return 1;
  }
  StandIn standIn;
  Driver driver;

  // --- record: the driver types the script while RecordKeys polls ---
  const std::vector<ScriptEvent> script = HumanScript(events, 7);
  std::vector<std::int64_t> injectedAt(script.size());
  std::vector<std::int64_t> sentAt(script.size());
  keyboard.changes.clear();
  const Timed recording = RecordWhile(form, 116, xPid, [&] {
    const std::int64_t start = NowMicros() + 300000;
    for (std::size_t i = 0; i < script.size(); ++i) {
      SleepUntilMicros(start + static_cast<std::int64_t>(script[i].atMs * 1000));
      sentAt[i] = NowMicros();
      injectedAt[i] = driver.Key(script[i].keysym, script[i].press);
    }
    SleepUntilMicros(NowMicros() + 200000);
    // Held a moment: a press and release that arrive together would fold
    // into one read that shows the key up.
    driver.Key(XK_F5, true);
    SleepUntilMicros(NowMicros() + 30000);
    driver.Key(XK_F5, false);
  });
  const double xCpuPerSecond = recording.xCpuSeconds / recording.seconds;

  const std::vector<RecordedEvent> recorded = Parse(form.State().Macros[4]);
  std::vector<bool> used(script.size(), false);
  std::vector<double> recordErrors;
  std::int64_t previousAt = 0;
  std::size_t matched = 0;
  for (const RecordedEvent& event : recorded) {
    std::size_t i = 0;
    while (i < script.size() && (used[i] || script[i].virtualKey != event.virtualKey ||
                                 script[i].press != event.press))
      ++i;
    if (i == script.size()) continue;
    used[i] = true;
    ++matched;
    if (event.hasDelay && previousAt != 0) {
      const double trueGap = static_cast<double>(injectedAt[i] - previousAt) / 1000.0;
      recordErrors.push_back(std::fabs(event.delay - trueGap));
    }
    previousAt = injectedAt[i];
  }
  report.Row("record: abs(recorded delay - true gap), ms", Summarize(recordErrors));
  report.Note("record: " + std::to_string(matched) + " of " +
              std::to_string(script.size()) + " scripted events recorded");
  report.Row("read cost: X server CPU while recording, % of a core",
             Single(100.0 * xCpuPerSecond));

  std::map<unsigned char, unsigned> keycodeOf;
  for (const ScriptEvent& event : script)
    keycodeOf[event.virtualKey] = driver.KeyCodeOf(event.keysym);

  // Wake latency: from the driver's request to the first read that shows
  // the key moved. Events that follow another within 5 ms (chords) are
  // left out: one read may show both.
  std::vector<double> wakeLatencies;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (i > 0 && sentAt[i] - sentAt[i - 1] < 5000) continue;
    if (i + 1 < script.size() && sentAt[i + 1] - sentAt[i] < 5000) continue;
    const auto seen = std::lower_bound(keyboard.changes.begin(),
                                       keyboard.changes.end(), sentAt[i]);
    if (seen == keyboard.changes.end()) continue;
    if (i + 1 < script.size() && *seen >= sentAt[i + 1]) continue;
    wakeLatencies.push_back(static_cast<double>(*seen - sentAt[i]) / 1000.0);
  }
  report.Row("wake latency: key event sent to the pass that sees it, ms",
             Summarize(wakeLatencies));

  // --- play back at two adjustments, with and without the minimum key
  // time; the stand-in stamps what arrives ---
  for (const std::int16_t adjust : {std::int16_t{0}, std::int16_t{300}}) {
    for (const std::int32_t minKeyTime : {0, brondel::kDefaultMinKeyTime}) {
      standIn.Focus();
      standIn.Clear();
      x11.fake.view.slider = adjust;
      form.State().MinKeyTime = minKeyTime;
      keyboard.overshoots.clear();
      form.PlayKeys(116);
      SleepUntilMicros(NowMicros() + 200000);
      std::vector<Received> received = standIn.Take();
      // Twenty identical injections reach a window as one event or as
      // twenty; keep the first of each run.
      std::vector<Received> distinct;
      for (const Received& r : received)
        if (distinct.empty() || distinct.back().keycode != r.keycode ||
            distinct.back().press != r.press)
          distinct.push_back(r);
      // Each recorded event's arrival: the next received event of its key
      // and kind, so that a stray one (a server's autorepeat) shifts nothing.
      std::vector<const Received*> arrivals(recorded.size(), nullptr);
      for (std::size_t j = 0, p = 0; j < recorded.size(); ++j) {
        const unsigned code = keycodeOf[recorded[j].virtualKey];
        std::size_t q = p;
        while (q < distinct.size() &&
               (distinct[q].keycode != code || distinct[q].press != recorded[j].press))
          ++q;
        if (q == distinct.size()) continue;
        arrivals[j] = &distinct[q];
        p = q + 1;
      }
      // The expected gaps: the recorded delay less the adjustment, or, where
      // the key's minimum time asks for more (a bound applies), that.
      std::vector<double> errors;
      std::vector<double> boundErrors;
      // The same gaps by the server's stamps: free of how late the
      // stand-in woke to read each event, but in whole milliseconds.
      std::vector<double> serverErrors;
      std::map<unsigned char, double> lastPress;
      std::map<unsigned char, double> lastRelease;
      double at = 0;
      for (std::size_t j = 0; j < recorded.size(); ++j) {
        const RecordedEvent& event = recorded[j];
        const double unbounded =
            at + (j > 0 && event.hasDelay ? std::max(0.0, event.delay - adjust) : 0.0);
        double bound = unbounded;
        auto& opposite = event.press ? lastRelease : lastPress;
        if (minKeyTime > 0 && opposite.count(event.virtualKey) != 0)
          bound = std::max(bound, opposite[event.virtualKey] + minKeyTime);
        const double expectedGap = bound - at;
        at = bound;
        (event.press ? lastPress : lastRelease)[event.virtualKey] = at;
        if (j == 0 || arrivals[j] == nullptr || arrivals[j - 1] == nullptr) continue;
        const double got =
            static_cast<double>(arrivals[j]->atMicros - arrivals[j - 1]->atMicros) / 1000.0;
        (bound > unbounded ? boundErrors : errors).push_back(std::fabs(got - expectedGap));
        if (bound == unbounded) {
          const double byServer = static_cast<double>(arrivals[j]->serverMs) -
                                  static_cast<double>(arrivals[j - 1]->serverMs);
          serverErrors.push_back(std::fabs(byServer - expectedGap));
        }
      }
      const std::string name = "playback at " + std::to_string(adjust) +
                               ", min key time " + std::to_string(minKeyTime);
      report.Row(name + ": abs(received gap - max(0, recorded - adjustment)), ms" +
                     (minKeyTime > 0 ? ", where no bound applies" : ""),
                 Summarize(errors));
      report.Row(name + ": the same by the X server's stamps (whole ms), ms",
                 Summarize(serverErrors));
      // Each delay's sleep ends two ticks early and the rest is polled: a
      // sleep later than that makes its event late. (Polling, a wait
      // returns at once: nothing to show.)
      if (!polling && !keyboard.overshoots.empty())
        report.Row(name + ": sleeps that ran to their timeout, ms past it",
                   Summarize(keyboard.overshoots));
      if (!boundErrors.empty())
        report.Row(name + ": abs(received gap - bound gap), ms, where a bound applies",
                   Summarize(boundErrors));
      report.Note(name + ": " + std::to_string(distinct.size()) + " events received of " +
                  std::to_string(recorded.size()) + " expected; a bound applied to " +
                  std::to_string(boundErrors.size()));
    }
  }

  // --- device reads: a recording with nothing typed, ended after 5 s by
  // another function key (its own is latched when the recording starts) ---
  keyboard.reads = 0;
  keyboard.waits = 0;
  const Timed idle = RecordWhile(form, 117, xPid, [&] {
    SleepUntilMicros(NowMicros() + 5000000);
    // Held a moment: a press and release that arrive together would fold
    // into one read that shows the key up.
    driver.Key(XK_F7, true);
    SleepUntilMicros(NowMicros() + 30000);
    driver.Key(XK_F7, false);
  });
  const double seconds = idle.seconds;
  const double readsPerSecond = static_cast<double>(keyboard.reads) / seconds;
  const double xPerSecond = idle.xCpuSeconds / seconds;
  report.Row("idle recording: wake-ups (waits that returned) per second",
             Single(static_cast<double>(keyboard.waits) / seconds));
  report.Row("idle recording: device reads per second", Single(readsPerSecond));
  // /proc counts CPU time in 10 ms steps: below that, give the bound.
  const double xSeconds = std::max(xPerSecond * seconds, 0.01);
  // Only meaningful where reads are many: the polling reference.
  if (polling)
    report.Row("X server CPU per device read, ns (at most)",
               Single(1e9 * xSeconds / static_cast<double>(keyboard.reads)));
  report.Row("X server CPU in an idle recording, % of a core", Single(100.0 * xPerSecond));

  // For comparison: what a round trip per read (XQueryKeymap) costs.
  Display* probe = XOpenDisplay(nullptr);
  const double qBefore = CpuSeconds(xPid);
  const std::int64_t qStart = NowMicros();
  unsigned long long queries = 0;
  char keys[32];
  while (NowMicros() - qStart < 2000000) {
    XQueryKeymap(probe, keys);
    ++queries;
  }
  const double qSeconds = static_cast<double>(NowMicros() - qStart) / 1e6;
  report.Row("reference: XQueryKeymap calls per second", Single(static_cast<double>(queries) / qSeconds));
  report.Row("reference: X server CPU in an XQueryKeymap loop, % of a core",
             Single(100.0 * (CpuSeconds(xPid) - qBefore) / qSeconds));
  XCloseDisplay(probe);
  form.Form_Unload();
  return 0;
}

}  // namespace bench
