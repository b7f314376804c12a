#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "macro/tool_state.h"

namespace brondel::fuzz {

// How the fuzz target reads its bytes. The first byte picks the mode; each
// mode has a fixed header, and whatever follows is its body.
//
// Playback (mode byte even):
//   [0] bit 1: the adjustment is the raw 16-bit value (negative ones too);
//       otherwise it is taken modulo 5001, the slider's range
//       bits 2-3: the minimum key time, see MinKeyTimeOf()
//       bits 4-5: how the slot plays, see PlayModeOf(): once, or looped;
//       a looped input's body begins with a byte that says when F5 ends
//       the loop: at (byte + 1) 16ths of the least time a pass takes, F5
//       (held from the start) is let go for a repeat, or (tapped to start)
//       tapped again for a toggle
//   [1..2] adjustment, little-endian
//   [3] right Shift goes down at this 256th of the playback's time bound
//       (0: never)
//   [4] ...and is held for this many device reads, plus one
//   [5] read failure pattern (0: reads never fail), see ReadFails()
//   [6..7] fail this fallible platform call (1-based; 0: none), little-endian
//   body: the slot's bytes
//
// Recording (mode byte odd):
//   [1] the function key recorded into, modulo 12 (0 is F1)
//   [2] the cost of one device read, see ReadCostMicros()
//   [3] read failure pattern, as above
//   body: pairs (time step, key), up to 10 s of virtual time: the key's
//       state flips after the step; a step below 250 is that many quarter
//       milliseconds, 250..255 are pauses of (step - 249) * 20 ms. (The
//       idle limit's 50 000 passes would cost more than they find.)
inline constexpr std::size_t kPlaybackHeader = 8;
inline constexpr std::size_t kRecordingHeader = 4;

// Reads fail in runs: `pattern` low nibble + 1 is the run length, the high
// nibble + 2 the number of runs in one cycle; the second run of each cycle
// fails.
inline bool ReadFails(std::uint8_t pattern, std::uint64_t readNumber) {
  if (pattern == 0) return false;
  const std::uint64_t run = (pattern & 0x0Fu) + 1u;
  const std::uint64_t cycle = (pattern >> 4) + 2u;
  return (readNumber / run) % cycle == 1;
}

// The first read from `readNumber` on for which ReadFails() answers
// `fails`; ~0 when none does (a pattern of 0 never fails).
inline std::uint64_t NextReadThatFails(std::uint8_t pattern, std::uint64_t readNumber,
                                       bool fails) {
  if (ReadFails(pattern, readNumber) == fails) return readNumber;
  if (pattern == 0) return ~std::uint64_t{0};
  const std::uint64_t run = (pattern & 0x0Fu) + 1u;
  const std::uint64_t cycle = (pattern >> 4) + 2u;
  const std::uint64_t block = readNumber / run;
  // Failing now: the run after this one passes. Passing: the cycle's second
  // run fails.
  const std::uint64_t position = block % cycle;
  const std::uint64_t next =
      fails ? block + (position == 0 ? 1 : cycle - position + 1) : block + 1;
  return next * run;
}

// The default first, so that the seeds play as the program does.
inline std::int32_t MinKeyTimeOf(std::uint8_t modeByte) {
  constexpr std::int32_t kTimes[] = {kDefaultMinKeyTime, 0, 17,
                                     kMaxMinKeyTime};
  return kTimes[(modeByte >> 2) & 3];
}

// Bits 4-5: 2 repeats, 3 toggles, the rest play once.
inline PlayMode PlayModeOf(std::uint8_t modeByte) {
  switch ((modeByte >> 4) & 3) {
    case 2:
      return PlayMode::Repeat;
    case 3:
      return PlayMode::Toggle;
    default:
      return PlayMode::Once;
  }
}

inline std::uint64_t ReadCostMicros(std::uint8_t selector) {
  constexpr std::uint64_t kCosts[] = {1000, 400, 500, 2000};
  return kCosts[selector % 4];
}

inline std::string PlaybackInput(std::uint16_t adjust, const std::string& slot) {
  std::string bytes(kPlaybackHeader, '\0');
  bytes[1] = static_cast<char>(adjust & 0xFF);
  bytes[2] = static_cast<char>(adjust >> 8);
  return bytes + slot;
}

}  // namespace brondel::fuzz
