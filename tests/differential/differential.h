#pragma once

// The differential test's portable half: a seeded generator of user
// sessions, the oracle (the core on the simulated platform, fed the key
// times the real system stamped), the comparison and the shrinking loop.
// The drivers that type a session into the real program live beside each
// backend's tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brondel::differential {

// One thing the user does, at `atMs` from the session's start. Keys by
// DirectInput scan code (set 1, +128 for the E0 keys).
struct Step {
  enum Kind { kKeyDown, kKeyUp, kClickStart } kind;
  int atMs;
  int scan;  // keys only
};

// A piece of a session that makes sense on its own: a recording, a
// playback, a click. Times are relative to the segment's start.
struct Segment {
  std::string what;  // for the report: "record F5 ending by F5", ...
  std::vector<Step> steps;
  // Where right Shift goes down during the playback's longest wait, as a
  // share of that wait; negative: not at all.
  double rightShiftAt = -1;
  int pauseBeforeMs = 0;
  int lengthMs = 0;  // at least this long, steps or not (an idle ending)
};

struct Options {
  int seconds = 60;          // the session's length, about
  bool idleLimit = false;    // one recording ends by the 50 s idle limit
  bool startButton = false;  // clicks on the start button
  // How long the user leaves the keyboard alone after a click, while the
  // stand-in comes back.
  int clickLengthMs = 0;
  std::int16_t timingAdjust = 300;
  // What an injection is expected to cost on the target, to place the
  // user's keys clear of the program's (Wine is far slower than X11).
  double plannedInjectionMicros = 0;
};

struct Session {
  std::uint64_t seed = 0;
  std::vector<Segment> segments;
  std::vector<Step> steps;  // laid out: absolute times, sorted
};

// A key transition in the focused window: repeats folded.
struct Transition {
  int virtualKey;
  bool down;
  double atMs;  // from the session's start
  bool operator==(const Transition& other) const {
    return virtualKey == other.virtualKey && down == other.down;
  }
};

// What a run of the real program showed: the user's steps with the times
// the system stamped them (same order as the session's steps), and the
// transitions the program caused.
struct Observed {
  std::vector<Step> userSteps;
  std::vector<Transition> output;
  double injectionCostMicros = 0;  // measured in the run
  // Each of the program's injections, from the stamps of the injections of
  // one played event: the next one's stamp minus its own (the last of an
  // event gets the event's mean).
  std::vector<double> injectionCostsMicros;
  std::string problem;             // non-empty: the run itself failed
};

struct OracleSettings {
  double injectionCostMicros = 0;
  // What each injection took on the real system, in the order sent; those
  // past its end cost injectionCostMicros.
  std::vector<double> injectionCostsMicros;
  double readCostMicros = 20;
  std::int16_t timingAdjust = 300;
};

// The core on the simulated platform, fed `steps`, run until `untilMs`.
std::vector<Transition> RunOracle(const std::vector<Step>& steps, double untilMs,
                                  const OracleSettings& settings);

// Draws the segments of a session from `seed`.
Session Generate(std::uint64_t seed, const Options& options);
// Lays the segments out in time: each starts after the program has gone
// quiet (by the oracle) plus its pause, and no user step comes within
// 10 ms of a transition the program causes.
void LayOut(Session& session, const Options& options);

// The keysym name of a scan code for X, and back (-1: not a key sessions
// use).
std::string KeysymOf(int scan);
int ScanOfKeysym(const std::string& keysym);
int VirtualKeyOf(int scan);

// One key message as the focused window logged it, named the session's way.
struct WindowKey {
  int scan;        // as Step::scan; -1 for a key sessions do not use
  int virtualKey;  // -1 when unknown
  bool down;
  double stampMs;  // the time the system stamped on it
};
// Splits the focused window's log into what the user typed and what the
// program caused: the user's keys are matched in the session's order (by
// scan code and virtual key) and timed from the first one's stamp; a press
// of a key the user holds is its repeat; the rest is the program's, folded
// into transitions. The injection cost is taken from runs of one key's
// presses (each played event is 20 of them): the median run's, per press.
Observed SplitLog(const Session& session, const std::vector<WindowKey>& log);

// When the program should have gone quiet after `session`, by the oracle,
// with a margin: the driver's cue to close up.
int QuietAtMs(const Session& session, const Options& options);

struct Verdict {
  bool orderOk = true;
  double worstGapMs = 0;  // the largest gap difference
  std::string worstGap;   // which, for the report
  std::string report;
  double firstDifferenceMs = 0;  // where the order first differs
};
// Compares the transitions in order and type, and each gap from the
// previous transition (or from the session's start) to within
// `toleranceMs`.
Verdict Compare(const std::vector<Transition>& expected,
                const std::vector<Transition>& got, double toleranceMs);

std::string Describe(const Session& session);
std::string Describe(const std::vector<Transition>& transitions);

// Runs the session on the real program and judges it; shrinks a failing
// one by dropping segments while it still fails, for at most
// `shrinkSeconds`. Returns 0 when it passed.
struct RunSettings {
  double toleranceMs = 40;
  bool reportOnly = false;  // timing reported, not failed
  int shrinkSeconds = 60;
  std::string target;       // for the report
  // The oracle charges each injection what it took in the run, not the
  // median: for a system where an injection returns only once it has been
  // stamped and handed round (SendInput under Wine waits for every
  // low-level keyboard hook), so its stamps show what it cost the program.
  bool chargeEachInjection = false;
};
int RunAndJudge(Session session, const Options& options,
                const std::function<Observed(const Session&)>& runReal,
                const RunSettings& settings);

// A driver's command line:
//   [--seconds N] [--seed S] [--sessions K] [--tolerance MS] [--report-only]
//   [--shrink-seconds N] [--idle-limit] [--start-button | --no-start-button]
//   [--planned-injection-us US]
// The first seed comes from BRONDEL_DIFF_SEED, else from the clock.
// `extra` gets any other argument with a reader of its value and answers
// whether it knew it.
struct DriverArguments {
  Options options;
  RunSettings settings;
  std::uint64_t seed = 0;
  int sessions = 1;
};
bool ParseArguments(int argc, char** argv, DriverArguments& arguments,
                    const std::function<bool(const std::string& arg,
                                             const std::function<std::string()>& value)>& extra);
// Runs `sessions` sessions from consecutive seeds; the exit status.
int RunSessions(const DriverArguments& arguments,
                const std::function<Observed(const Session&)>& runReal);

}  // namespace brondel::differential
