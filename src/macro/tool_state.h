#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/key_tables.h"
#include "platform/virtual_keys.h"

namespace brondel {

inline constexpr int kSlotCount = 12;
static_assert(kPlayKeyCount == kSlotCount);

// The shortest time a played key is held, and kept up before it is pressed
// again, in ticks: two frames at 60 Hz, so that a game reading its keys once
// per frame sees every tap. 0 plays the recorded timing as it stands.
inline constexpr std::int32_t kDefaultMinKeyTime = 40;
inline constexpr std::int32_t kMaxMinKeyTime = 1000;

// How a slot plays on its key: once per press; again and again while the
// key stays down (Repeat); or again and again from one press of the key to
// its next (Toggle). A pass always plays whole; right Shift ends at once.
enum class PlayMode : std::uint8_t { Once, Repeat, Toggle };
using PlayModes = std::array<PlayMode, kSlotCount>;

// The state the macro procedures share, owned by the main window.
struct ToolState {
  std::string EmulatorPath;
  // EmulatorPath is a program file found in this program's folder, started
  // by itself, rather than a command line (the registry's).
  bool EmulatorPathIsFile = false;
  // Slot i belongs to the function key kFirstFunctionKey + i (F1 + i).
  std::array<std::string, kSlotCount> Macros;
  // Each slot's play mode, by the same index.
  PlayModes Modes{};
  // Latches: the dispatcher indexes them by the function keys' virtual-key
  // codes (kFirstFunctionKey..kLastFunctionKey), the recorder by scan code,
  // but for a scan code in that range (F24's, 118), whose latch is the
  // last entry, 256, which no scan code has (RecorderLatch).
  // -1 set, 0 clear; indices 0..256, both bounds included (hence 257).
  std::array<std::int16_t, 257> KeyWasDown{};
  std::int16_t CurrentKey = 0;
  // The tick read after the last pass that wrote text; empty before the
  // first one. (A reading of 0 is a tick like any other, so no sentinel.)
  std::optional<std::uint32_t> LastEventTick;
  // Counts the recordings that have ended, so that the window can keep the
  // slots after each one.
  std::uint32_t RecordingsEnded = 0;
  // Why the last playback ended early on an error, for the window to say;
  // the window empties it once said.
  std::string PlaybackError;
  std::string DownMark;
  std::string UpMark;
  // The scan codes the keyboard module refreshes and the recorder walks, in
  // order: the recorded keys with the record modifier and the play keys
  // (WatchedKeysFor, given Hotkeys).
  std::vector<std::int16_t> WatchedKeys;
  // The keys that play and record the slots (slot i: Hotkeys.play[i]), and
  // the abort key: F1..F12, left Shift, right Shift unless settings.ini
  // moves them. The latches of KeyWasDown stay indexed by the slots' names.
  HotkeySet Hotkeys = kDefaultHotkeys;
  // Counts the playbacks that have ended, and tells whether the last one
  // found its keys refused (the focused program runs with higher rights),
  // so that the window can say so once the tick is over.
  std::uint32_t PlaybacksEnded = 0;
  bool LastPlaybackRefused = false;
  // Read by the player at the start of each playback; 0..kMaxMinKeyTime.
  std::int32_t MinKeyTime = kDefaultMinKeyTime;

  // The latch the recorder keeps for a scan code: see KeyWasDown.
  static constexpr std::size_t RecorderLatch(std::int16_t scanCode) {
    return IsFunctionKey(scanCode) ? 256 : static_cast<std::size_t>(scanCode);
  }

  std::string& Slot(std::int16_t functionKey) {
    return Macros.at(static_cast<std::size_t>(functionKey - kFirstFunctionKey));
  }
  PlayMode& Mode(std::int16_t functionKey) {
    return Modes.at(static_cast<std::size_t>(functionKey - kFirstFunctionKey));
  }
};

}  // namespace brondel
