#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brondel {

// Scan codes by key name, as the key charts give them (E0 keys with their
// +128), for scripting the simulated keyboard: keyboard.Hold(scan::A, 100, 220).
namespace scan {
inline constexpr int Escape = 1, One = 2, Two = 3, Nine = 10, Zero = 11;
inline constexpr int W = 17, I = 23, Enter = 28, LeftCtrl = 29, A = 30, S = 31,
                     D = 32, J = 36, K = 37, L = 38, Shift = 42, Z = 44, X = 45,
                     B = 48, N = 49, RightShift = 54, LeftAlt = 56, Space = 57,
                     Numpad7 = 71, NumpadEnter = 156, RightCtrl = 157,
                     LeftWin = 219, F13 = 100, F24 = 118;
inline constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64,
                     F7 = 65, F8 = 66, F9 = 67, F10 = 68, F11 = 87, F12 = 88;
inline constexpr int Home = 199, Up = 200, PageUp = 201, Left = 203,
                     Right = 205, End = 207, Down = 208, PageDown = 209,
                     Insert = 210, Delete = 211;
}  // namespace scan

// Virtual-key codes of the function keys, which name the slots:
// rig.Slot(vk::F5), form.PlayKeys(vk::F5).
namespace vk {
inline constexpr std::uint8_t F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116,
                              F6 = 117, F7 = 118, F8 = 119, F9 = 120, F10 = 121,
                              F11 = 122, F12 = 123;
}  // namespace vk

// The F-key scan codes, F1 to F12.
inline constexpr int kFunctionKeyScans[12] = {
    scan::F1, scan::F2, scan::F3, scan::F4,  scan::F5,  scan::F6,
    scan::F7, scan::F8, scan::F9, scan::F10, scan::F11, scan::F12};

// One key of the charts: its readable name (the macros file's spelling),
// scan code and virtual-key code (the byte a slot keeps for it).
struct ChartKey {
  std::string_view name;
  int scan;
  std::uint8_t virtualKey;
  bool recordable;       // one of the 25 keys a recording holds by default
  bool standard = true;  // on a standard 105-key keyboard
  // The virtual key sent for it where that is not `virtualKey`: keypad
  // Enter is Enter (13) with the extended flag.
  std::uint8_t sentAs = 0;
};

// Every key, written from the key charts (PC set-1 scan codes, Windows
// virtual-key codes) rather than the program's tables, keyboard row by row.
std::span<const ChartKey> ChartKeys();
// The 38 keys the program watches by default (the 25 recordable keys, left
// Shift and F1..F12), in the order it watches them.
std::span<const ChartKey> WatchedChartKeys();
// The 25 recordable keys among them, in the watched-key table's order.
std::span<const ChartKey> RecordableChartKeys();

// The key named `name` (exact spelling), or null.
const ChartKey* ChartKeyNamed(std::string_view name);
// The key with virtual-key code `virtualKey`, or null.
const ChartKey* ChartKeyOf(std::uint8_t virtualKey);
// The key that goes out as `virtualKey` with scan code `scan` (E0 keys with
// their +128), or null.
const ChartKey* ChartKeySent(std::uint8_t virtualKey, int scan);

}  // namespace brondel
