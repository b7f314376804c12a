#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// One key event of a scripted session: the key (an X keysym and the
// Windows virtual-key code the recorder writes for it), press or release,
// and when, in ms from the session's start.
struct ScriptEvent {
  unsigned long keysym;
  unsigned char virtualKey;
  bool press;
  double atMs;
};

// A human-like session of `events` key events over the recordable keys:
// letters, digits, arrows and Enter; holds of 30-250 ms, gaps of 0-2000 ms
// (mostly short), and now and then two keys going down and up together.
std::vector<ScriptEvent> HumanScript(int events, unsigned seed);

// `taps` single taps as a player would tap buttons in a game: letters, held
// 40-140 ms, 120-600 ms apart, now and then the same key twice.
std::vector<ScriptEvent> TapScript(int taps, unsigned seed);

}  // namespace bench
