#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brondel {

inline constexpr int kSlotCount = 12;
inline constexpr int kWatchedKeyCount = 38;
inline constexpr std::int16_t kFirstFunctionKey = 112;  // F1
inline constexpr std::int16_t kLastFunctionKey = 123;   // F12

// The shortest time a played key is held, and kept up before it is pressed
// again, in ticks: two frames at 60 Hz, so that a game reading its keys once
// per frame sees every tap. 0 plays the recorded timing as it stands.
inline constexpr std::int32_t kDefaultMinKeyTime = 40;
inline constexpr std::int32_t kMaxMinKeyTime = 1000;

// The state the macro procedures share, owned by the main window.
struct ToolState {
  std::string EmulatorPath;
  // Slot i belongs to the function key with virtual-key code 112 + i.
  std::array<std::string, kSlotCount> Macros;
  // Latches: the dispatcher indexes them by virtual-key code 112..123, the
  // recorder by scan code; no watched scan code lies in 112..123.
  std::array<std::int16_t, 257> KeyWasDown{};
  std::int16_t CurrentKey = 0;
  // The tick read after the last pass that wrote text; empty before the
  // first one. (A reading of 0 is a tick like any other, so no sentinel.)
  std::optional<std::uint32_t> LastEventTick;
  std::string DownMark;
  std::string UpMark;
  std::array<std::int16_t, kWatchedKeyCount> WatchedKeys{};
  // Read by the player at the start of each playback; 0..kMaxMinKeyTime.
  std::int32_t MinKeyTime = kDefaultMinKeyTime;

  std::string& Slot(std::int16_t functionKey) {
    return Macros.at(static_cast<std::size_t>(functionKey - kFirstFunctionKey));
  }
};

}  // namespace brondel
