#include "input/key_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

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
      {42, 160},  {54, 161},  // left and right Shift, each its own code
      {29, 162},  {157, 163}, {56, 164}, {184, 165},  // Ctrl, Alt
      {156, 14},  // keypad Enter: a code of its own
      {1, 27},    {16, 81},  {25, 80},  {44, 90},  {50, 77},
      {71, 103},  {82, 96},  {83, 110}, {181, 111},
      {199, 36},  {200, 38}, {211, 46}, {70, 145},
      {100, 124}, {118, 135},  // F13, F24
      {0, 0},     {84, 0},   {255, 0},  {300, 0},  {-1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScanToVirtualKey(static_cast<std::int16_t>(c.scan)), c.vk)
        << "scan code " << c.scan;
}

// The program's table against the tests' chart, written apart from it:
// every key with the same name, scan code, extended flag, code and sent
// virtual key, the same keys recorded by default and on a standard keyboard.
TEST(KeyTablesTest, TheKeyTableIsTheTestsKeyChart) {
  ASSERT_EQ(kKeyCount, ChartKeys().size());
  for (const ChartKey& chart : ChartKeys()) {
    SCOPED_TRACE(std::string(chart.name));
    const KeyInfo* key = KeyNamed(chart.name);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, chart.name);
    EXPECT_EQ(key->scan, chart.scan);
    EXPECT_EQ(key->Extended(), chart.scan >= 0x80);
    EXPECT_EQ(key->MakeCode(), chart.scan & 0x7F);
    EXPECT_EQ(key->code, chart.virtualKey);
    EXPECT_EQ(key->SentVirtualKey(), chart.sentAs != 0 ? chart.sentAs : chart.virtualKey);
    EXPECT_EQ(key->recordedByDefault, chart.recordable);
    EXPECT_EQ(key->standard, chart.standard);
    EXPECT_EQ(KeyOfCode(chart.virtualKey), key);
    EXPECT_EQ(KeyOfScan(static_cast<std::int16_t>(chart.scan)), key);
  }
  EXPECT_EQ(kStandardKeyCount, 105u);
  EXPECT_EQ(kDefaultRecordedKeyCount, RecordableChartKeys().size());
}

TEST(KeyTablesTest, NamesAreFoundInAnyCaseAndNothingElse) {
  EXPECT_EQ(KeyNamed("numpadenter")->scan, 156);
  EXPECT_EQ(KeyNamed("PAGEUP")->code, 33);
  EXPECT_EQ(KeyNamed("z")->code, 'Z');
  for (const char* name : {"", "Shift", "F25", "Num 1", "A ", "Ctrl"})
    EXPECT_EQ(KeyNamed(name), nullptr) << name;
  EXPECT_EQ(KeyOfCode(16), nullptr) << "Shift's shared code is no key of its own";
  EXPECT_EQ(KeyOfScan(256), nullptr);
}

// With the default keys the program watches the 38 keys it always did, in
// the same order: the chart's watched keys.
TEST(KeyTablesTest, TheDefaultWatchesTheChartsWatchedKeys) {
  std::vector<std::int16_t> chart;
  for (const ChartKey& key : WatchedChartKeys())
    chart.push_back(static_cast<std::int16_t>(key.scan));
  EXPECT_EQ(WatchedKeysFor(DefaultRecordedKeys()), chart);
  std::vector<std::int16_t> recordable;
  for (const ChartKey& key : RecordableChartKeys())
    recordable.push_back(static_cast<std::int16_t>(key.scan));
  EXPECT_EQ(DefaultRecordedKeys(), recordable);
}

TEST(KeyTablesTest, AllIsEveryStandardKeyButTheHotkeys) {
  const RecordedKeys all = AllStandardRecordedKeys();
  std::set<int> want;
  for (const ChartKey& key : ChartKeys())
    if (key.standard) want.insert(key.scan);
  for (const int hotkey : {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5, scan::F6,
                           scan::F7, scan::F8, scan::F9, scan::F10, scan::F11, scan::F12,
                           scan::Shift, scan::RightShift})
    want.erase(hotkey);
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), want);
  EXPECT_EQ(all.size(), 91u);
  // Watched: those, left Shift and F1..F12; right Shift is read on its own.
  const std::vector<std::int16_t> watched = WatchedKeysFor(all);
  EXPECT_EQ(watched.size(), 91u + 13u);
  EXPECT_EQ(std::count(watched.begin(), watched.end(), scan::RightShift), 0);
  EXPECT_EQ(std::count(watched.begin(), watched.end(), scan::Shift), 1);
}

TEST(KeyTablesTest, RecordKeysValues) {
  struct Case {
    const char* text;
    std::vector<std::int16_t> keys;  // empty: refused
    const char* refusal = "";
  };
  const Case cases[] = {
      {"default", DefaultRecordedKeys()},
      {"DEFAULT", DefaultRecordedKeys()},
      {"all", AllStandardRecordedKeys()},
      {"All", AllStandardRecordedKeys()},
      // A list in any case and order, blanks or commas between; kept in the
      // table's order, each key once.
      {"Space z X", {scan::Z, scan::X, scan::Space}},
      {"x,z, space,,X", {scan::Z, scan::X, scan::Space}},
      {"F24 NumpadEnter LeftWin", {scan::LeftWin, scan::NumpadEnter, scan::F24}},
      {"A Up", {scan::A, scan::Up}},
      {"Z Foo", {}, "unknown key \"Foo\" (want default, all, or key names such as Z X Space)"},
      {"Shift", {}, "unknown key \"Shift\" (want default, all, or key names such as Z X Space)"},
      {"Z F5", {}, "F5 is one of Brondel's own keys (F1..F12, LeftShift, RightShift) and cannot be recorded"},
      {"leftshift", {}, "LeftShift is one of Brondel's own keys (F1..F12, LeftShift, RightShift) and cannot be recorded"},
      {"RightShift", {}, "RightShift is one of Brondel's own keys (F1..F12, LeftShift, RightShift) and cannot be recorded"},
      {"", {}, "no keys (want default, all, or key names such as Z X Space)"},
      {" , ", {}, "no keys (want default, all, or key names such as Z X Space)"},
      {"all Z", {}, "unknown key \"all\" (want default, all, or key names such as Z X Space)"},
  };
  for (const Case& c : cases) {
    const RecordKeysValue value = ParseRecordKeys(c.text);
    EXPECT_EQ(value.keys, c.keys) << c.text;
    EXPECT_EQ(value.refusal, c.refusal) << c.text;
    // What a save writes reads back the same.
    if (!c.keys.empty()) {
      EXPECT_EQ(ParseRecordKeys(RecordKeysText(value.keys)).keys, c.keys) << c.text;
    }
  }
  EXPECT_EQ(RecordKeysText(ParseRecordKeys("x z space").keys), "Z X Space");
  EXPECT_EQ(RecordKeysText(AllStandardRecordedKeys()), "all");
}

TEST(KeyTablesTest, TriggerScanCodesAndHotkeys) {
  for (std::int16_t vk = 112; vk <= 123; ++vk) {
    EXPECT_EQ(ScanToVirtualKey(TriggerScanCode(vk)), vk);
    EXPECT_TRUE(IsFunctionKeyScan(TriggerScanCode(vk)));
  }
  EXPECT_EQ(TriggerScanCode(111), 0);
  EXPECT_EQ(TriggerScanCode(124), 0);
  // The keypad's scan codes lie between F10's and F11's: no function keys.
  for (int scan = 69; scan <= 86; ++scan)
    EXPECT_FALSE(IsHotkeyScan(static_cast<std::int16_t>(scan))) << scan;
  EXPECT_TRUE(IsHotkeyScan(scan::Shift));
  EXPECT_TRUE(IsHotkeyScan(scan::RightShift));
  EXPECT_EQ(kHotkeyCount, 14u);
}

// The menu's sets of play keys, checked against the chart by name; the
// slots keep their order F1..F12 whatever keys play them.
TEST(KeyTablesTest, PlayKeySetsByTheChart) {
  const std::pair<const PlayKeyScans*, std::vector<const char*>> sets[] = {
      {&kPlayKeysF1, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}},
      {&kPlayKeysF13,
       {"F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"}},
      {&kPlayKeysNumpad,
       {"Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8",
        "Numpad9", "Numpad0", "NumpadDecimal", "NumpadEnter"}},
  };
  for (const auto& [keys, names] : sets) {
    ASSERT_EQ(names.size(), keys->size());
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
      const ChartKey* chart = ChartKeyNamed(names[slot]);
      ASSERT_NE(chart, nullptr) << names[slot];
      EXPECT_EQ((*keys)[slot], chart->scan) << names[slot];
    }
    // What a save writes reads back as the same keys.
    EXPECT_EQ(ParsePlayKeys(PlayKeysText(*keys)).keys, *keys);
  }
  for (std::int16_t vk = 112; vk <= 123; ++vk)
    EXPECT_EQ(kDefaultHotkeys.play[static_cast<std::size_t>(vk - 112)], TriggerScanCode(vk));
}

// Hotkeys moved: the watched keys follow them, in the table's order, and
// keep the default's 38 in their order for the default keys.
TEST(KeyTablesTest, WatchedKeysFollowTheHotkeys) {
  const HotkeySet moved = {kPlayKeysF13, scan::LeftCtrl, scan::Escape};
  const std::vector<std::int16_t> watched = WatchedKeysFor(DefaultRecordedKeys(moved), moved);
  std::set<int> want;
  for (const std::int16_t key : DefaultRecordedKeys()) want.insert(key);
  want.insert(scan::LeftCtrl);
  for (const std::int16_t key : kPlayKeysF13) want.insert(key);
  EXPECT_EQ(std::set<int>(watched.begin(), watched.end()), want);
  EXPECT_EQ(watched.size(), want.size());
  EXPECT_TRUE(std::is_sorted(watched.begin(), watched.end(), [](std::int16_t a, std::int16_t b) {
    return KeyOfScan(a) < KeyOfScan(b);
  })) << "in the table's order";
  EXPECT_EQ(WatchedKeysFor(DefaultRecordedKeys(), kDefaultHotkeys),
            WatchedKeysFor(DefaultRecordedKeys()));
}

}  // namespace
}  // namespace brondel
