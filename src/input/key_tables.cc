#include "input/key_tables.h"

#include <cstddef>

namespace brondel {

const std::array<std::int16_t, 38> kWatchedKeyTable{
    30, 31, 32, 17, 36, 37, 38, 23, 48, 49,  // A S D W J K L I B N
    2,  3,  10, 11,                          // 1 2 9 0 (main row)
    42,                                      // left Shift
    60, 59, 61, 62, 63, 64, 65, 66, 67, 68,  // F2 F1 F3 .. F10
    87, 88,                                  // F11 F12
    200, 208, 203, 205,                      // Up Down Left Right
    28,                                      // Enter
    210, 199, 201, 209, 211, 207,  // Insert Home PageUp PageDown Delete End
};

namespace {

struct ScanRow {
  std::int16_t scan;
  std::int16_t vk;
};

// Rows that are not a plain run (2..10 and 59..68 are computed).
constexpr ScanRow kScanRows[] = {
    {1, 27},    {11, 48},   {14, 8},    {15, 9},    {16, 81},   {17, 87},
    {18, 69},   {19, 82},   {20, 84},   {21, 89},   {22, 85},   {23, 73},
    {24, 79},   {25, 80},   {28, 13},   {29, 17},   {30, 65},   {31, 83},
    {32, 68},   {33, 70},   {34, 71},   {35, 72},   {36, 74},   {37, 75},
    {38, 76},   {42, 16},   {44, 90},   {45, 88},   {46, 67},   {47, 86},
    {48, 66},   {49, 78},   {50, 77},   {54, 16},   {57, 32},   {58, 20},
    {69, 144},  {70, 145},   {71, 103},  {72, 104},  {73, 105},  {74, 109},
    {75, 100},  {76, 101},  {77, 102},  {78, 107},  {79, 97},   {80, 98},
    {81, 99},   {82, 96},   {83, 110},  {87, 122},  {88, 123},  {157, 17},
    {181, 111}, {199, 36},  {200, 38},  {201, 33},  {203, 37},  {205, 39},
    {207, 35},  {208, 40},  {209, 34},  {210, 45},  {211, 46},
};

// Every scan code's virtual key, by scan code (the codes go up to 255).
constexpr std::array<std::int16_t, 256> MakeVirtualKeys() {
  std::array<std::int16_t, 256> keys{};
  for (int scan = 2; scan <= 10; ++scan)
    keys[static_cast<std::size_t>(scan)] = static_cast<std::int16_t>(scan + 47);
  for (int scan = 59; scan <= 68; ++scan)
    keys[static_cast<std::size_t>(scan)] = static_cast<std::int16_t>(scan + 53);
  for (const ScanRow& row : kScanRows)
    keys[static_cast<std::size_t>(row.scan)] = row.vk;
  return keys;
}
constexpr std::array<std::int16_t, 256> kVirtualKeys = MakeVirtualKeys();

}  // namespace

// NOTE: looked up in tables, not searched: a playback asks for each of its
// injections, twenty per event.
std::int16_t ScanToVirtualKey(std::int16_t scanCode) {
  if (scanCode < 0 || scanCode >= static_cast<std::int16_t>(kVirtualKeys.size()))
    return 0;
  return kVirtualKeys[static_cast<std::size_t>(scanCode)];
}

std::int16_t TriggerScanCode(std::int16_t functionKey) {
  if (!IsFunctionKey(functionKey)) return 0;
  // F1..F10 have scan codes 59..68 in a row; F11 and F12 come later.
  const int index = functionKey - kFirstFunctionKey;
  if (index < 10) return static_cast<std::int16_t>(59 + index);
  return static_cast<std::int16_t>(index == 10 ? 87 : 88);
}

std::int16_t WatchedScanCodeOf(std::uint8_t virtualKey) {
  // The first watched scan code of each virtual key (left Shift's for 16).
  static const std::array<std::int16_t, 256> scans = [] {
    std::array<std::int16_t, 256> table{};
    for (auto scan = kWatchedKeyTable.rbegin(); scan != kWatchedKeyTable.rend(); ++scan)
      table[static_cast<std::uint8_t>(ScanToVirtualKey(*scan))] = *scan;
    return table;
  }();
  return scans[virtualKey];
}

}  // namespace brondel
