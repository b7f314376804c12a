#include "macro/macros_file.h"

#include <utility>

#include "macro/macro_format.h"
#include "macro/text_lines.h"

namespace brondel {

namespace {

constexpr std::string_view kFunctionKeyNames[kSlotCount] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Quoted(std::string_view text) {
  // A whole line of junk would make an unreadable message.
  constexpr std::size_t kShown = 40;
  std::string quoted = "\"";
  quoted += text.substr(0, kShown);
  if (text.size() > kShown) quoted += "...";
  return quoted + "\"";
}

// "|N|" with N 1 to 10 digits, at most kLongestDelay; nothing otherwise.
std::optional<std::uint32_t> ParseDelay(std::string_view token) {
  if (token.size() < 3 || token.front() != '|' || token.back() != '|')
    return std::nullopt;
  const std::string_view digits = token.substr(1, token.size() - 2);
  if (digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > kLongestDelay) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// One slot line's elements into `macro`; the reason when it does not parse.
std::optional<std::string> ParseElements(std::string_view rest, std::string& macro) {
  std::size_t pos = 0;
  while (pos < rest.size()) {
    if (IsBlank(rest[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view token = rest.substr(pos, end - pos);
    pos = end;
    if (token.front() == '+' || token.front() == '-') {
      const std::optional<std::uint8_t> key = KeyByName(token.substr(1));
      if (!key) return "unknown key " + Quoted(token.substr(1));
      AppendEvent(macro, token.front() == '+' ? kDownMarkCode : kUpMarkCode, *key);
    } else if (token.front() == '|') {
      const std::optional<std::uint32_t> delay = ParseDelay(token);
      if (!delay) return "bad delay " + Quoted(token) + " (want |N|, N from 0 to " +
             std::to_string(kLongestDelay) + " ticks)";
      AppendDelayField(macro, *delay);
    } else {
      return "cannot read " + Quoted(token) + " (want +Key, -Key or |N|)";
    }
    if (macro.size() > kLongestRecordedSlot)
      return "longer than any recording can be (more than " +
             std::to_string(kLongestRecordedSlot) + " characters)";
  }
  return std::nullopt;
}

int SlotOfName(std::string_view name) {
  for (int i = 0; i < kSlotCount; ++i)
    if (SameIgnoringCase(name, kFunctionKeyNames[i])) return i;
  return -1;
}

constexpr std::string_view kPlayModeNames[] = {"once", "repeat", "toggle"};

}  // namespace

std::string_view PlayModeName(PlayMode mode) {
  return kPlayModeNames[static_cast<std::size_t>(mode)];
}

std::optional<PlayMode> PlayModeByName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kPlayModeNames); ++i)
    if (SameIgnoringCase(name, kPlayModeNames[i])) return static_cast<PlayMode>(i);
  return std::nullopt;
}

std::string_view KeyName(std::uint8_t virtualKey) {
  const KeyInfo* key = KeyOfCode(virtualKey);
  return key == nullptr ? std::string_view{} : key->name;
}

std::optional<std::uint8_t> KeyByName(std::string_view name) {
  const KeyInfo* key = KeyNamed(name);
  if (key == nullptr) return std::nullopt;
  return key->code;
}

std::string FormatMacroLine(int slotIndex, std::string_view macro, PlayMode mode) {
  std::string line(kFunctionKeyNames[slotIndex]);
  if (mode != PlayMode::Once) {
    line += ' ';
    line += PlayModeName(mode);
  }
  line += ':';
  MacroReader reader(macro, kDownMarkCode, kUpMarkCode);
  for (;;) {
    const MacroElement element = reader.Next();
    switch (element.kind) {
      case MacroElement::Kind::Press:
      case MacroElement::Kind::Release: {
        const std::string_view name = KeyName(element.key);
        if (name.empty()) continue;  // never recorded
        line += element.kind == MacroElement::Kind::Press ? " +" : " -";
        line += name;
        continue;
      }
      case MacroElement::Kind::Delay:
        line += ' ';
        // The recorder writes whole ticks of a 32-bit counter.
        AppendDelayField(line, element.delay >= 4294967295.0
                                   ? 0xFFFFFFFFu
                                   : static_cast<std::uint32_t>(element.delay));
        continue;
      default:
        return line;  // the end, or where a playback would stop
    }
  }
}

std::vector<MacrosFileLine> DefaultMacrosFileLayout() {
  std::vector<MacrosFileLine> layout;
  for (const char* comment :
       {"# Brondel's recorded keys, one line per function key. +Key is a press,",
        "# -Key a release, |N| a wait of N ms before the next key. Keys: A..Z,",
        "# 0..9, F1..F24, Up Down Left Right Enter Space and the others brondel",
        "# --help lists. Written after each recording; lines that do not",
        "# read are skipped with a message, and kept until that key is recorded."})
    layout.push_back({MacrosFileLine::Kind::Text, -1, comment});
  return layout;
}

std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const std::vector<MacrosFileLine>& layout,
                             const std::array<bool, kSlotCount>& renewed,
                             std::vector<MacrosFileLine>* newLayout) {
  return FormatMacrosFile(macros, PlayModes{}, layout, renewed, newLayout);
}

std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const PlayModes& modes,
                             const std::vector<MacrosFileLine>& layout,
                             const std::array<bool, kSlotCount>& renewed,
                             std::vector<MacrosFileLine>* newLayout) {
  // A slot that plays once and holds nothing needs no line.
  const auto blank = [&](std::size_t i) {
    return macros[i].empty() && modes[i] == PlayMode::Once;
  };
  std::string text(kMacrosFileVersionLine);
  text += '\n';
  std::vector<MacrosFileLine> kept;
  std::array<bool, kSlotCount> written{};
  for (const MacrosFileLine& line : layout) {
    const bool validSlot = line.slot >= 0 && line.slot < kSlotCount;
    const auto index = static_cast<std::size_t>(validSlot ? line.slot : 0);
    switch (line.kind) {
      case MacrosFileLine::Kind::Text:
        text += line.text;
        break;
      case MacrosFileLine::Kind::Slot:
        // An empty slot keeps its line ("F5:") unless it was emptied anew, so
        // that a later line for the same key stays the duplicate it was.
        if (!validSlot || written[index] || (renewed[index] && blank(index)))
          continue;
        text += FormatMacroLine(line.slot, macros[index], modes[index]);
        written[index] = true;
        break;
      case MacrosFileLine::Kind::Skipped:
        if (validSlot && renewed[index]) continue;
        text += line.text;
        break;
    }
    text += '\n';
    if (newLayout) kept.push_back(line);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (written[index] || blank(index)) continue;
    text += FormatMacroLine(i, macros[index], modes[index]);
    text += '\n';
    if (newLayout) kept.push_back({MacrosFileLine::Kind::Slot, i, {}});
  }
  if (newLayout) *newLayout = std::move(kept);
  return text;
}

std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const PlayModes& modes) {
  return FormatMacrosFile(macros, modes, DefaultMacrosFileLayout(), {});
}

ParsedMacrosFile ParseMacrosFile(std::string_view text) {
  ParsedMacrosFile parsed;
  std::array<int, kSlotCount> lineOfSlot{};
  int number = 0;
  TextLines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    ++number;
    if (!parsed.recognised) {
      // The first line says what the file is; anything else is not ours.
      if (number == 1 && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") {
        // NOTE: some Windows editors put a UTF-8 byte order mark first.
        if (TrimBlanks(line.substr(3)) == kMacrosFileVersionLine) {
          parsed.recognised = true;
          continue;
        }
      }
      if (line != kMacrosFileVersionLine) return parsed;
      parsed.recognised = true;
      continue;
    }
    if (line.empty() || line.front() == '#') {
      parsed.layout.push_back({MacrosFileLine::Kind::Text, -1, std::string(line)});
      continue;
    }
    // A line that does not read is kept as it stood, for the user to mend.
    const auto skip = [&](int slot, auto&& reason) {
      parsed.layout.push_back({MacrosFileLine::Kind::Skipped, slot, std::string(line)});
      if (parsed.problemCount++ < kMacrosFileProblemsKept)
        parsed.problems.push_back({number, reason()});
    };
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      skip(-1, [] { return std::string("no function key before a colon"); });
      continue;
    }
    // "F5" or "F5 repeat": the key, then maybe how it plays.
    const std::string_view head = TrimBlanks(line.substr(0, colon));
    std::size_t nameEnd = 0;
    while (nameEnd < head.size() && !IsBlank(head[nameEnd])) ++nameEnd;
    const std::string_view keyName = head.substr(0, nameEnd);
    const std::string_view modeName = TrimBlanks(head.substr(nameEnd));
    const int slot = SlotOfName(keyName);
    if (slot < 0) {
      skip(-1, [&] { return "unknown function key " + Quoted(keyName) + " (want F1 to F12)"; });
      continue;
    }
    const std::optional<PlayMode> mode =
        modeName.empty() ? PlayMode::Once : PlayModeByName(modeName);
    if (!mode) {
      skip(slot, [&] {
        return "unknown play mode " + Quoted(modeName) + " (want once, repeat or toggle)";
      });
      continue;
    }
    const auto index = static_cast<std::size_t>(slot);
    if (parsed.given[index]) {
      skip(slot, [&] {
        return std::string(kFunctionKeyNames[slot]) + " was already given on line " +
               std::to_string(lineOfSlot[index]);
      });
      continue;
    }
    std::string macro;
    if (const auto reason = ParseElements(line.substr(colon + 1), macro)) {
      skip(slot, [&] { return *reason; });
      continue;
    }
    parsed.macros[index] = std::move(macro);
    parsed.modes[index] = *mode;
    parsed.given[index] = true;
    parsed.layout.push_back({MacrosFileLine::Kind::Slot, slot, {}});
    lineOfSlot[index] = number;
  }
  return parsed;
}

}  // namespace brondel
