#include "input/key_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "support/key_chart.h"

namespace brondel {
namespace {

TEST(KeyTablesTest, ScanToVirtualKeyRows) {
  struct Case {
    int scan;
    int vk;
  };
  const Case cases[] = {
      {2, 49},    {10, 57},  {11, 48},   // the main-row digits
      {59, 112},  {68, 121}, {87, 122}, {88, 123},  // F1, F10, F11, F12
      {42, 16},   {54, 16},   // both Shift keys share one code
      {29, 17},   {157, 17},  // both Ctrl keys too
      {1, 27},    {16, 81},  {25, 80},  {44, 90},  {50, 77},
      {71, 103},  {82, 96},  {83, 110}, {181, 111},
      {199, 36},  {200, 38}, {211, 46}, {70, 145},
      {56, 0},    {156, 0},   // left Alt and keypad Enter are not mapped
      {0, 0},     {255, 0},  {300, 0},  {-1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScanToVirtualKey(static_cast<std::int16_t>(c.scan)), c.vk)
        << "scan code " << c.scan;
}

TEST(KeyTablesTest, WatchedKeysAreMappedAndInFlagRange) {
  std::set<std::int16_t> vks;
  for (std::int16_t scan : kWatchedKeyTable) {
    EXPECT_GE(scan, 0);
    EXPECT_LE(scan, 211);
    EXPECT_NE(ScanToVirtualKey(scan), 0) << scan;
    // None of them lies where the dispatcher keeps its latches.
    EXPECT_FALSE(scan >= 112 && scan <= 123) << scan;
    vks.insert(ScanToVirtualKey(scan));
  }
  EXPECT_EQ(vks.size(), kWatchedKeyTable.size()) << "virtual keys are unique";
  EXPECT_EQ(kWatchedKeyTable[0], 30);
  EXPECT_EQ(kWatchedKeyTable[14], 42);
  EXPECT_EQ(kWatchedKeyTable[15], 60) << "F2 stands before F1";
  EXPECT_EQ(kWatchedKeyTable[16], 59);
  EXPECT_EQ(kWatchedKeyTable[37], 207);
}

TEST(KeyTablesTest, TriggerAndWatchedScanCodes) {
  for (std::int16_t vk = 112; vk <= 123; ++vk)
    EXPECT_EQ(ScanToVirtualKey(TriggerScanCode(vk)), vk);
  EXPECT_EQ(TriggerScanCode(111), 0);
  EXPECT_EQ(TriggerScanCode(124), 0);
  EXPECT_EQ(WatchedScanCodeOf(65), 30);
  EXPECT_EQ(WatchedScanCodeOf(38), 200);
  EXPECT_EQ(WatchedScanCodeOf(13), 28);
  EXPECT_EQ(WatchedScanCodeOf(90), 0) << "Z is not watched";
}

// The tests name keys by the key charts (support/key_chart.h); the program's
// table must hold the same keys with the same codes.
TEST(KeyTablesTest, TheTestsKeyChartIsTheWatchedTable) {
  std::set<int> chartScans;
  for (const ChartKey& key : WatchedChartKeys()) {
    chartScans.insert(key.scan);
    EXPECT_EQ(ScanToVirtualKey(static_cast<std::int16_t>(key.scan)), key.virtualKey)
        << key.name;
    EXPECT_EQ(WatchedScanCodeOf(key.virtualKey), key.scan) << key.name;
  }
  const std::set<int> watched(kWatchedKeyTable.begin(), kWatchedKeyTable.end());
  EXPECT_EQ(chartScans, watched);
}

}  // namespace
}  // namespace brondel
