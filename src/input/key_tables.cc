#include "input/key_tables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace brondel {

namespace {

// Each name, slot byte and scan code once; two keys with one code would
// record as one and play as the other.
constexpr bool KeysAreDistinct() {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    for (std::size_t j = i + 1; j < kKeyCount; ++j) {
      if (kKeys[i].code == kKeys[j].code || kKeys[i].scan == kKeys[j].scan) return false;
      const std::string_view a = kKeys[i].name, b = kKeys[j].name;
      if (a.size() != b.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < a.size() && same; ++k) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        same = lower(a[k]) == lower(b[k]);
      }
      if (same) return false;
    }
  }
  return true;
}
static_assert(KeysAreDistinct());
static_assert(kStandardKeyCount == 105);
static_assert(kDefaultRecordedKeyCount == 25);
static_assert(kHotkeyCount == 14);

// The menu's sets of play keys are keys of the table, twelve different ones.
constexpr bool PlayKeysAreKeys(const PlayKeyScans& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool found = false;
    for (const KeyInfo& key : kKeys) found = found || key.scan == keys[i];
    if (!found) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (keys[i] == keys[j]) return false;
  }
  return true;
}
static_assert(PlayKeysAreKeys(kPlayKeysF1) && PlayKeysAreKeys(kPlayKeysF13) &&
              PlayKeysAreKeys(kPlayKeysNumpad));
static_assert([] {
  for (std::size_t slot = 0; slot < kPlayKeyCount; ++slot)
    if (!IsFunctionKeyScan(kPlayKeysF1[slot])) return false;
  return true;
}());

// The slot marks (1, 2) are never a key's code: a key character after a
// mark may be anything, but the file's reader and writer stay simpler.
constexpr bool NoCodeIsAMark() {
  for (const KeyInfo& key : kKeys)
    if (key.code == 1 || key.code == 2 || key.scan <= 0 || key.scan > 255) return false;
  return true;
}
static_assert(NoCodeIsAMark());

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Row numbers by slot byte and by scan code, 0 for none (row + 1 otherwise).
// NOTE: looked up in tables, not searched: a playback asks for each of its
// injections, twenty per event.
struct Index {
  std::array<std::uint8_t, 256> byCode{};
  std::array<std::uint8_t, 256> byScan{};
};
constexpr Index MakeIndex() {
  static_assert(kKeyCount < 255);
  Index index;
  for (std::size_t row = 0; row < kKeyCount; ++row) {
    index.byCode[kKeys[row].code] = static_cast<std::uint8_t>(row + 1);
    index.byScan[static_cast<std::size_t>(kKeys[row].scan)] =
        static_cast<std::uint8_t>(row + 1);
  }
  return index;
}
constexpr Index kIndex = MakeIndex();

const KeyInfo* Row(std::uint8_t number) {
  return number == 0 ? nullptr : &kKeys[number - 1];
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

const KeyInfo* KeyOfCode(std::uint8_t code) { return Row(kIndex.byCode[code]); }

const KeyInfo* KeyOfScan(std::int16_t scanCode) {
  if (scanCode < 0 || scanCode > 255) return nullptr;
  return Row(kIndex.byScan[static_cast<std::size_t>(scanCode)]);
}

const KeyInfo* KeyNamed(std::string_view name) {
  for (const KeyInfo& key : kKeys)
    if (SameIgnoringCase(name, key.name)) return &key;
  return nullptr;
}

std::int16_t ScanToVirtualKey(std::int16_t scanCode) {
  const KeyInfo* key = KeyOfScan(scanCode);
  return key == nullptr ? 0 : key->code;
}

std::int16_t TriggerScanCode(std::int16_t functionKey) {
  if (!IsFunctionKey(functionKey)) return 0;
  // F1..F10 have scan codes 59..68 in a row; F11 and F12 come later.
  const int index = functionKey - kFirstFunctionKey;
  if (index < 10) return static_cast<std::int16_t>(59 + index);
  return static_cast<std::int16_t>(index == 10 ? 87 : 88);
}

RecordedKeys DefaultRecordedKeys(const HotkeySet& hotkeys) {
  RecordedKeys keys;
  for (const KeyInfo& key : kKeys)
    if (key.recordedByDefault && !hotkeys.Has(key.scan)) keys.push_back(key.scan);
  return keys;
}

RecordedKeys AllStandardRecordedKeys(const HotkeySet& hotkeys) {
  RecordedKeys keys;
  for (const KeyInfo& key : kKeys)
    if (key.standard && !hotkeys.Has(key.scan)) keys.push_back(key.scan);
  return keys;
}

std::string_view KeyName(std::int16_t scanCode) {
  const KeyInfo* key = KeyOfScan(scanCode);
  return key == nullptr ? std::string_view("?") : key->name;
}

std::string PlayKeysText(const PlayKeyScans& keys) {
  std::string text;
  for (const std::int16_t scan : keys) {
    if (!text.empty()) text += ' ';
    text += KeyName(scan);
  }
  return text;
}

std::string HotkeysText(const HotkeySet& hotkeys) {
  std::string text = hotkeys.play == kPlayKeysF1    ? std::string("F1..F12")
                     : hotkeys.play == kPlayKeysF13 ? std::string("F13..F24")
                                                    : PlayKeysText(hotkeys.play);
  text += ", ";
  text += KeyName(hotkeys.recordModifier);
  text += ", ";
  text += KeyName(hotkeys.abort);
  return text;
}

namespace {

// The names of `text`, separated by blanks or commas.
std::vector<std::string_view> Names(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (IsSeparator(text[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    names.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return names;
}

std::string UnknownKey(std::string_view name) {
  std::string text = "unknown key \"";
  text += name.substr(0, 20);
  text += '"';
  return text;
}

// Why `key` cannot be a hotkey; empty when it can.
std::string RefusedAsHotkey(const KeyInfo& key) {
  // NOTE: Windows lights Scroll Lock by pressing it for the program (while
  // recording): as a hotkey it would answer to that.
  if (key.scan == 70) return "ScrollLock cannot be a hotkey (Brondel uses its light)";
  // NOTE: a keyboard sends Pause's press and its release together, at the
  // press (Windows delivers it so from USB keyboards too): no read of the
  // keys' state ever finds it down, so as a hotkey it would never answer.
  if (key.scan == 197)
    return "Pause cannot be a hotkey (a keyboard sends its press and release together, "
           "too quick to be seen held)";
  return {};
}

}  // namespace

PlayKeysValue ParsePlayKeys(std::string_view text) {
  PlayKeysValue value;
  const std::vector<std::string_view> names = Names(text);
  if (names.size() != kPlayKeyCount) {
    value.refusal = "want 12 key names, one per slot F1..F12 (such as F13 F14 ... F24), not ";
    value.refusal += std::to_string(names.size());
    return value;
  }
  for (std::size_t slot = 0; slot < kPlayKeyCount; ++slot) {
    const KeyInfo* key = KeyNamed(names[slot]);
    if (key == nullptr) {
      value.refusal = UnknownKey(names[slot]);
      return value;
    }
    if (std::string why = RefusedAsHotkey(*key); !why.empty()) {
      value.refusal = std::move(why);
      return value;
    }
    for (std::size_t before = 0; before < slot; ++before) {
      if (value.keys[before] != key->scan) continue;
      value.refusal = std::string(key->name) + " is named twice";
      return value;
    }
    value.keys[slot] = key->scan;
  }
  return value;
}

HotkeyValue ParseHotkey(std::string_view text) {
  HotkeyValue value;
  const std::vector<std::string_view> names = Names(text);
  if (names.size() != 1) {
    value.refusal = "want one key name";
    return value;
  }
  const KeyInfo* key = KeyNamed(names[0]);
  if (key == nullptr) {
    value.refusal = UnknownKey(names[0]);
    return value;
  }
  value.refusal = RefusedAsHotkey(*key);
  if (value.refusal.empty()) value.key = key->scan;
  return value;
}

std::string HotkeysClash(const HotkeySet& hotkeys) {
  const std::string_view modifier = KeyName(hotkeys.recordModifier);
  if (hotkeys.recordModifier == hotkeys.abort)
    return std::string(modifier) + " is both the record modifier and the abort key";
  if (hotkeys.IsPlayKey(hotkeys.recordModifier))
    return std::string(modifier) + " is both a play key and the record modifier";
  if (hotkeys.IsPlayKey(hotkeys.abort))
    return std::string(KeyName(hotkeys.abort)) + " is both a play key and the abort key";
  return {};
}

RecordKeysValue ParseRecordKeys(std::string_view text, const HotkeySet& hotkeys) {
  RecordKeysValue value;
  if (SameIgnoringCase(text, "default")) {
    value.keys = DefaultRecordedKeys(hotkeys);
    return value;
  }
  if (SameIgnoringCase(text, "all")) {
    value.keys = AllStandardRecordedKeys(hotkeys);
    return value;
  }
  std::array<bool, kKeyCount> chosen{};
  bool any = false;
  for (const std::string_view name : Names(text)) {
    const KeyInfo* key = KeyNamed(name);
    if (key == nullptr) {
      value.refusal = "unknown key \"" + std::string(name.substr(0, 20)) +
                      "\" (want default, all, or key names such as Z X Space)";
      return value;
    }
    if (hotkeys.Has(key->scan)) {
      value.refusal = std::string(key->name) + " is one of Brondel's own keys (" +
                      HotkeysText(hotkeys) + ") and cannot be recorded";
      return value;
    }
    chosen[static_cast<std::size_t>(key - kKeys)] = true;
    any = true;
  }
  if (!any) {
    value.refusal = "no keys (want default, all, or key names such as Z X Space)";
    return value;
  }
  for (std::size_t row = 0; row < kKeyCount; ++row)
    if (chosen[row]) value.keys.push_back(kKeys[row].scan);
  return value;
}

std::string RecordKeysText(const RecordedKeys& keys, const HotkeySet& hotkeys) {
  if (keys == DefaultRecordedKeys(hotkeys)) return "default";
  if (keys == AllStandardRecordedKeys(hotkeys)) return "all";
  std::string text;
  for (const std::int16_t scan : keys) {
    const KeyInfo* key = KeyOfScan(scan);
    if (key == nullptr) continue;
    if (!text.empty()) text += ' ';
    text += key->name;
  }
  return text.empty() ? "default" : text;
}

std::vector<std::int16_t> WatchedKeysFor(const RecordedKeys& recorded,
                                         const HotkeySet& hotkeys) {
  std::vector<std::int16_t> watched;
  for (const KeyInfo& key : kKeys) {
    const bool asked =
        std::find(recorded.begin(), recorded.end(), key.scan) != recorded.end();
    // The abort key is looked at on its own, by the player, when it waits.
    if ((asked && !hotkeys.Has(key.scan)) || hotkeys.IsPlayKey(key.scan) ||
        key.scan == hotkeys.recordModifier)
      watched.push_back(key.scan);
  }
  return watched;
}

}  // namespace brondel
