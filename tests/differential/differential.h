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
  std::string problem;             // non-empty: the run itself failed
};

struct OracleSettings {
  double injectionCostMicros = 0;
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

// The keysym name of a scan code for X, and back.
std::string KeysymOf(int scan);
int VirtualKeyOf(int scan);

struct Verdict {
  bool orderOk = true;
  double worstGapMs = 0;  // the largest gap difference
  std::string worstGap;   // which, for the report
  std::string report;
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
};
int RunAndJudge(Session session, const Options& options,
                const std::function<Observed(const Session&)>& runReal,
                const RunSettings& settings);

}  // namespace brondel::differential
