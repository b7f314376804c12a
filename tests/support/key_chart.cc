#include "support/key_chart.h"

namespace brondel {

namespace {

// The recordable keys first, in the order the program watches them.
constexpr ChartKey kWatched[] = {
    {"A", scan::A, 'A', true},
    {"S", scan::S, 'S', true},
    {"D", scan::D, 'D', true},
    {"W", scan::W, 'W', true},
    {"J", scan::J, 'J', true},
    {"K", scan::K, 'K', true},
    {"L", scan::L, 'L', true},
    {"I", scan::I, 'I', true},
    {"B", scan::B, 'B', true},
    {"N", scan::N, 'N', true},
    {"1", scan::One, '1', true},
    {"2", scan::Two, '2', true},
    {"9", scan::Nine, '9', true},
    {"0", scan::Zero, '0', true},
    {"Up", scan::Up, 38, true},
    {"Down", scan::Down, 40, true},
    {"Left", scan::Left, 37, true},
    {"Right", scan::Right, 39, true},
    {"Enter", scan::Enter, 13, true},
    {"Insert", scan::Insert, 45, true},
    {"Home", scan::Home, 36, true},
    {"PageUp", scan::PageUp, 33, true},
    {"PageDown", scan::PageDown, 34, true},
    {"Delete", scan::Delete, 46, true},
    {"End", scan::End, 35, true},
    {"Shift", scan::Shift, 16, false},
    {"F1", scan::F1, 112, false},
    {"F2", scan::F2, 113, false},
    {"F3", scan::F3, 114, false},
    {"F4", scan::F4, 115, false},
    {"F5", scan::F5, 116, false},
    {"F6", scan::F6, 117, false},
    {"F7", scan::F7, 118, false},
    {"F8", scan::F8, 119, false},
    {"F9", scan::F9, 120, false},
    {"F10", scan::F10, 121, false},
    {"F11", scan::F11, 122, false},
    {"F12", scan::F12, 123, false},
};
constexpr std::size_t kRecordable = 25;

}  // namespace

std::span<const ChartKey> WatchedChartKeys() { return kWatched; }

std::span<const ChartKey> RecordableChartKeys() {
  return std::span<const ChartKey>(kWatched).first(kRecordable);
}

const ChartKey* ChartKeyNamed(std::string_view name) {
  for (const ChartKey& key : kWatched)
    if (key.name == name) return &key;
  return nullptr;
}

const ChartKey* ChartKeyOf(std::uint8_t virtualKey) {
  for (const ChartKey& key : kWatched)
    if (key.virtualKey == virtualKey) return &key;
  return nullptr;
}

}  // namespace brondel
