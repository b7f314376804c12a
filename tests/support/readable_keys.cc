#include "support/readable_keys.h"

#include <algorithm>
#include <vector>

#include "platform/key_injector.h"
#include "support/key_chart.h"

namespace brondel {

namespace {

constexpr char kDown = 1;  // the slot's press and release marks
constexpr char kUp = 2;
constexpr std::size_t kInjectionsOfOneEvent = 20;

// The virtual-key code of a key's readable name; false when there is none.
bool KeyOfText(std::string_view text, std::uint8_t& virtualKey) {
  if (const ChartKey* key = ChartKeyNamed(text)) {
    virtualKey = key->virtualKey;
    return true;
  }
  if (text.size() < 2 || text.size() > 4 || text[0] != '#') return false;
  int code = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  if (code > 255) return false;
  virtualKey = static_cast<std::uint8_t>(code);
  return true;
}

std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    tokens.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

// Built by appending: GCC 12 warns (-Wrestrict) at "<" + string.
std::string Wrapped(std::string_view before, const std::string& middle,
                    std::string_view after) {
  std::string text(before);
  text += middle;
  text += after;
  return text;
}

void AddToken(std::string& text, const std::string& token) {
  if (!text.empty()) text += ' ';
  text += token;
}

bool SameKey(const InjectedKey& a, const InjectedKey& b) {
  return a.virtualKey == b.virtualKey && a.scanCode == b.scanCode && a.flags == b.flags;
}

// One token per event; with `delays`, "|N|" before each event whose first
// injection came N ms after the one before it (or after `startMs`).
std::string Describe(const FakeInjector& injector, bool delays, std::uint64_t startMs) {
  std::string text;
  const auto& events = injector.events;
  std::uint64_t last = startMs;
  for (std::size_t i = 0; i < events.size();) {
    const InjectedKey& event = events[i];
    // A run longer than one event is the same event again.
    std::size_t take = 1;
    while (take < kInjectionsOfOneEvent && i + take < events.size() &&
           SameKey(events[i + take], event))
      ++take;
    if (delays && event.atMs != last) {
      const auto gap = static_cast<long long>(event.atMs - last);
      AddToken(text, Wrapped("|", std::to_string(gap), "|"));
    }
    last = event.atMs;
    std::string token = (event.flags & kKeyEventKeyUp) != 0 ? "-" : "+";
    // A key sent as another's virtual key (keypad Enter as Enter) is told
    // by its scan code.
    const int sentScan =
        event.scanCode + ((event.flags & kKeyEventExtendedKey) != 0 ? 0x80 : 0);
    const ChartKey* key = ChartKeySent(event.virtualKey, sentScan);
    if (key != nullptr)
      token += key->name;
    else
      token += ReadableKey(event.virtualKey);
    if (key == nullptr) key = ChartKeyOf(event.virtualKey);
    const int scan = key == nullptr ? 0 : key->scan;
    const auto wantScan = static_cast<std::uint8_t>(scan & 0x7F);
    const std::uint32_t wantFlags = (scan & 0x80) != 0 ? kKeyEventExtendedKey : 0;
    const std::uint32_t flags = event.flags & ~kKeyEventKeyUp;
    if (event.scanCode != wantScan || flags != wantFlags)
      token += Wrapped("(scan ", std::to_string(event.scanCode) + " flags " +
                                      std::to_string(flags), ")");
    // NOTE: with a minimum key time the player waits for delivery after
    // an event's first injection, so the other 19 may go out later.
    const std::uint64_t spread = events[i + take - 1].atMs - event.atMs;
    if (spread != 0) token += Wrapped("(over ", std::to_string(spread), " ms)");
    if (take != kInjectionsOfOneEvent) token += Wrapped("x", std::to_string(take), "");
    AddToken(text, token);
    i += take;
  }
  return text;
}

}  // namespace

std::string ReadableKey(std::uint8_t virtualKey) {
  if (const ChartKey* key = ChartKeyOf(virtualKey)) return std::string(key->name);
  return Wrapped("#", std::to_string(virtualKey), "");
}

std::string MacroOf(std::string_view readable) {
  std::string slot;
  for (const std::string_view token : Tokens(readable)) {
    std::uint8_t key = 0;
    if ((token[0] == '+' || token[0] == '-') && KeyOfText(token.substr(1), key)) {
      slot += token[0] == '+' ? kDown : kUp;
      slot += static_cast<char>(key);
    } else if (token.size() >= 2 && token.front() == '|' && token.back() == '|') {
      slot += token;
    } else {
      ADD_FAILURE() << "not a readable macro element: \"" << token << "\" in \""
                    << readable << "\"";
    }
  }
  return slot;
}

std::string ReadableMacro(std::string_view slot) {
  std::string text;
  for (std::size_t i = 0; i < slot.size(); ++i) {
    const char c = slot[i];
    if ((c == kDown || c == kUp) && i + 1 < slot.size()) {
      AddToken(text, Wrapped(c == kDown ? "+" : "-",
                             ReadableKey(static_cast<std::uint8_t>(slot[i + 1])), ""));
      ++i;
    } else if (c == '|' && slot.find('|', i + 1) != std::string_view::npos) {
      const std::size_t closer = slot.find('|', i + 1);
      AddToken(text, std::string(slot.substr(i, closer - i + 1)));
      i = closer;
    } else {
      AddToken(text, Wrapped("<", std::to_string(static_cast<unsigned char>(c)), ">"));
    }
  }
  return text;
}

std::string MacroKeys(std::string_view slot) {
  std::string text;
  for (std::size_t i = 0; i + 1 < slot.size(); ++i) {
    if (slot[i] != kDown && slot[i] != kUp) continue;
    AddToken(text, Wrapped(slot[i] == kDown ? "+" : "-",
                           ReadableKey(static_cast<std::uint8_t>(slot[i + 1])), ""));
    ++i;
  }
  return text;
}

::testing::AssertionResult IsMacro(std::string_view slot, std::string_view readable) {
  if (slot == MacroOf(readable)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the slot holds \"" << ReadableMacro(slot) << "\" (" << slot.size()
         << " bytes), want \"" << readable << "\"";
}

std::string Sent(const FakeInjector& injector, std::uint64_t startMs) {
  return Describe(injector, true, startMs);
}

std::string SentKeys(const FakeInjector& injector) {
  return Describe(injector, false, 0);
}

}  // namespace brondel
