#include "script.h"

#include <X11/keysym.h>

#include <algorithm>
#include <random>

namespace bench {

namespace {

struct Key {
  unsigned long keysym;
  unsigned char virtualKey;
};

constexpr Key kKeys[] = {
    {XK_a, 65},     {XK_s, 83},    {XK_d, 68},     {XK_w, 87},    {XK_j, 74},
    {XK_k, 75},     {XK_l, 76},    {XK_i, 73},     {XK_b, 66},    {XK_n, 78},
    {XK_1, 49},     {XK_2, 50},    {XK_9, 57},     {XK_0, 48},    {XK_Up, 38},
    {XK_Down, 40},  {XK_Left, 37}, {XK_Right, 39}, {XK_Return, 13},
};

}  // namespace

std::vector<ScriptEvent> HumanScript(int events, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto between = [&](double low, double high) {
    return low + (high - low) * unit(random);
  };
  std::vector<ScriptEvent> script;
  double now = 0;
  while (static_cast<int>(script.size()) + 2 <= events) {
    // The gap before this tap: mostly quick, sometimes a pause.
    const double pick = unit(random);
    now += pick < 0.7 ? between(20, 200) : pick < 0.92 ? between(200, 700)
                                                        : between(700, 2000);
    const bool chord = static_cast<int>(script.size()) + 4 <= events &&
                       unit(random) < 0.12;
    const std::size_t first = static_cast<std::size_t>(random() % std::size(kKeys));
    std::size_t second = (first + 1 + random() % (std::size(kKeys) - 1)) % std::size(kKeys);
    const double hold = between(30, 250);
    script.push_back({kKeys[first].keysym, kKeys[first].virtualKey, true, now});
    if (chord) script.push_back({kKeys[second].keysym, kKeys[second].virtualKey, true, now});
    script.push_back({kKeys[first].keysym, kKeys[first].virtualKey, false, now + hold});
    if (chord) script.push_back({kKeys[second].keysym, kKeys[second].virtualKey, false, now + hold});
    now += hold;
  }
  std::stable_sort(script.begin(), script.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.atMs < b.atMs; });
  return script;
}

std::vector<ScriptEvent> TapScript(int taps, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto between = [&](double low, double high) {
    return low + (high - low) * unit(random);
  };
  constexpr std::size_t kLetters = 6;  // a s d w j k
  std::vector<ScriptEvent> script;
  double now = 0;
  std::size_t key = 0;
  for (int i = 0; i < taps; ++i) {
    now += between(120, 600);
    if (unit(random) > 0.25) key = static_cast<std::size_t>(random() % kLetters);
    const double hold = between(40, 140);
    script.push_back({kKeys[key].keysym, kKeys[key].virtualKey, true, now});
    script.push_back({kKeys[key].keysym, kKeys[key].virtualKey, false, now + hold});
    now += hold;
  }
  return script;
}

}  // namespace bench
