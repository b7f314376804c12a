// The differential run's own parts that its verdicts rest on: how a window's
// log is split into the user's keys and the program's, and what the oracle
// charges for an injection.
#include "differential.h"

#include <gtest/gtest.h>

#include <vector>

namespace brondel::differential {
namespace {

constexpr int kA = 30, kS = 31, kShiftLeft = 42, kF5 = 63;
constexpr int kVkA = 65, kVkS = 83;

Session SessionOf(std::vector<Step> steps) {
  Session session;
  session.steps = std::move(steps);
  return session;
}

// `count` injections of one key in one direction, `stepMs` apart.
void Burst(std::vector<WindowKey>& log, int scan, int vk, bool down, double fromMs, double stepMs,
           int count = 20) {
  for (int i = 0; i < count; ++i) log.push_back({scan, vk, down, fromMs + i * stepMs});
}

TEST(DifferentialSplitLog, TellsTheUsersKeysFromTheProgramsAndTimesBoth) {
  const Session session =
      SessionOf({{Step::kKeyDown, 0, kA}, {Step::kKeyUp, 50, kA}, {Step::kClickStart, 60, 0}});
  std::vector<WindowKey> log;
  log.push_back({kS, kVkS, true, 900});         // before the session: not the program's
  log.push_back({kA, kVkA, true, 1000});        // the user's A
  log.push_back({kA, kVkA, true, 1030});        // its repeat
  log.push_back({kA, kVkA, false, 1052});       // the user lets go, 52 ms on
  Burst(log, kS, kVkS, true, 1100, 2);          // a played press of S
  Burst(log, kS, kVkS, false, 1200, 3);         // and its release
  const Observed observed = SplitLog(session, log);

  EXPECT_EQ(observed.problem, "");
  ASSERT_EQ(observed.userSteps.size(), 2u);
  EXPECT_EQ(observed.userSteps[0].atMs, 0);
  EXPECT_EQ(observed.userSteps[1].atMs, 52);  // the stamp, not the plan
  const std::vector<Transition> want = {{kVkS, true, 100}, {kVkS, false, 200}};
  ASSERT_EQ(observed.output, want);
  EXPECT_DOUBLE_EQ(observed.output[0].atMs, 100);
  EXPECT_DOUBLE_EQ(observed.output[1].atMs, 200);
  // Each injection as its stamps show, the last of each event at the
  // event's mean; the median cost from the run of 20 presses.
  ASSERT_EQ(observed.injectionCostsMicros.size(), 40u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(observed.injectionCostsMicros[i], 2000);
  for (std::size_t i = 20; i < 40; ++i) EXPECT_DOUBLE_EQ(observed.injectionCostsMicros[i], 3000);
  EXPECT_DOUBLE_EQ(observed.injectionCostMicros, 2000);
}

TEST(DifferentialSplitLog, SaysWhenTheWindowMissedAUsersKey) {
  const Session session = SessionOf({{Step::kKeyDown, 0, kA}, {Step::kKeyUp, 50, kA}});
  const std::vector<WindowKey> log = {{kA, kVkA, true, 1000}};
  EXPECT_EQ(SplitLog(session, log).problem, "the window saw 1 of the user's 2 keys");
}

// Records a tap of A into F5 and plays it; returns the ms from the played
// press to its release.
double PlayedHold(const OracleSettings& settings) {
  const std::vector<Step> steps = {
      {Step::kKeyDown, 0, kShiftLeft}, {Step::kKeyDown, 40, kF5},  {Step::kKeyUp, 100, kF5},
      {Step::kKeyUp, 130, kShiftLeft}, {Step::kKeyDown, 300, kA},  {Step::kKeyUp, 350, kA},
      {Step::kKeyDown, 600, kF5},      {Step::kKeyUp, 650, kF5},   {Step::kKeyDown, 1200, kF5},
      {Step::kKeyUp, 1250, kF5},
  };
  const std::vector<Transition> out = RunOracle(steps, 3000, settings);
  EXPECT_EQ(out.size(), 2u);
  return out.size() == 2 ? out[1].atMs - out[0].atMs : -1;
}

TEST(DifferentialOracle, ChargesEachInjectionWhatItTook) {
  // A hold of 50 ms, under the adjustment of 300: released once the
  // minimum key time (40 ms) has passed, or once the press's 20 injections
  // are done where they take longer.
  OracleSettings settings;
  EXPECT_NEAR(PlayedHold(settings), 40, 2);
  settings.injectionCostsMicros.assign(20, 5000);  // the press: 100 ms in all
  EXPECT_NEAR(PlayedHold(settings), 100, 2);
  settings.injectionCostsMicros.clear();
  settings.injectionCostMicros = 1000;  // every injection
  EXPECT_NEAR(PlayedHold(settings), 40, 2);
}

}  // namespace
}  // namespace brondel::differential
