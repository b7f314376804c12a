#include "app/user_config.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "macro/text_lines.h"
#include "platform/skip_on_error.h"
#include "platform/system_error.h"

namespace brondel {

namespace {

// What some Windows editors put before the first line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::optional<std::int32_t> ParseNumber(std::string_view text, std::int32_t max) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Whether `line` (trimmed, not empty) heads a section, and whether that
// section is ours. The lines before any section are ours too: a file
// written by hand often has no section at all. Other programs' sections,
// in a file shared with them, are neither read nor changed.
bool IsSectionLine(std::string_view line) { return line.front() == '['; }

bool IsOwnSection(std::string_view line) {
  line.remove_prefix(1);
  line = TrimBlanks(line.substr(0, line.find(']')));
  // As Windows reads section names: in any case.
  constexpr std::string_view kOwn = "brondel";
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return line.size() == kOwn.size() &&
         std::equal(line.begin(), line.end(), kOwn.begin(),
                    [&](char a, char b) { return lower(a) == b; });
}

bool IsComment(std::string_view line) { return line.front() == '#' || line.front() == ';'; }

// Whether the UTF-8 sequence `c` is one of the characters that change the
// direction text is shown in: U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069.
bool IsBidiControl(std::string_view c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(c[k]); };
  if (c.size() == 2) return byte(0) == 0xD8 && byte(1) == 0x9C;
  if (c.size() != 3 || byte(0) != 0xE2) return false;
  if (byte(1) == 0x80)
    return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
  return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

}  // namespace

std::array<std::string, 3> HotkeyLabels(const HotkeySet& hotkeys) {
  const std::string play = hotkeys.play == kPlayKeysF1       ? "Fn Key"
                           : hotkeys.play == kPlayKeysF13    ? "F13..F24"
                           : hotkeys.play == kPlayKeysNumpad ? "Numpad Key"
                                                             : "Play Key";
  const std::string modifier = hotkeys.recordModifier == kDefaultHotkeys.recordModifier
                                   ? std::string("Shift")
                                   : std::string(KeyName(hotkeys.recordModifier));
  // The first line is the narrowest (the Scroll Lock legend stands beside
  // it): names longer than the designed ones get a shorter lead, and then
  // lose their " Key", and then the lead ("NumpadSubtract + F13..F24"). Key
  // names are wider, letter for letter, than the designed line: three
  // letters fewer of them fit.
  constexpr std::size_t kLineFits = std::string_view("Start Recording: Shift + Fn Key").size();
  constexpr std::size_t kNamesFit = kLineFits - 3;
  std::string first = "Start Recording: " + modifier + " + " + play;
  if (first.size() > kLineFits) {
    const std::string shortPlay =
        play.ends_with(" Key") ? play.substr(0, play.size() - std::string_view(" Key").size())
                               : play;
    first = "Record: " + modifier + " + " + play;
    if (first.size() > kNamesFit) first = "Record: " + modifier + " + " + shortPlay;
    if (first.size() > kNamesFit) first = modifier + " + " + shortPlay;
  }
  return {first, "Stop Recording: " + play, "Play Keystrokes: " + play};
}

std::optional<InputBackend> ParseInputBackend(std::string_view text) {
  for (const InputBackend backend : {InputBackend::Auto, InputBackend::X11, InputBackend::Evdev}) {
    const std::string_view name = InputBackendName(backend);
    if (text.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < text.size() && same; ++i) {
      const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
      same = c == name[i];
    }
    if (same) return backend;
  }
  return std::nullopt;
}

std::string_view InputBackendName(InputBackend backend) {
  switch (backend) {
    case InputBackend::X11: return "x11";
    case InputBackend::Evdev: return "evdev";
    case InputBackend::Auto: break;
  }
  return "auto";
}

std::string FormatSettings(const Settings& settings, std::string_view previous) {
  // A byte order mark some Windows editors put first stays first.
  const bool bom = previous.starts_with(kUtf8Bom);
  if (bom) previous.remove_prefix(kUtf8Bom.size());
  const std::pair<std::string_view, std::string> values[] = {
      {"MinKeyTime", std::to_string(settings.minKeyTime)},
      {"KeepMacros", settings.keepMacros ? "1" : "0"},
      {"AdjustTiming", std::to_string(settings.adjustTiming)},
  };
  // RecordKeys and the hotkeys are set in the file (the play keys in the
  // menu too): a line of each is written back in Brondel's spelling (a bad
  // value as the default it stood for), and a file gets one of its own only
  // for keys other than the default.
  const HotkeySet& hotkeys = settings.hotkeys;
  const std::pair<std::string_view, std::string> keyValues[] = {
      {"RecordKeys", RecordKeysText(settings.recordKeys, hotkeys)},
      {"PlayKeys", PlayKeysText(hotkeys.play)},
      {"RecordModifier", std::string(KeyName(hotkeys.recordModifier))},
      {"AbortKey", std::string(KeyName(hotkeys.abort))},
      // WaylandNoticeShown likewise: a line only once the box was shown.
      {"WaylandNoticeShown", settings.waylandNoticeShown ? "1" : "0"},
      // Input likewise (a bad value as auto): a line only for a choice
      // other than auto.
      {"Input", std::string(InputBackendName(settings.input))},
  };
  const bool keyValueNeeded[] = {
      settings.recordKeys != DefaultRecordedKeys(hotkeys),
      hotkeys.play != kDefaultHotkeys.play,
      hotkeys.recordModifier != kDefaultHotkeys.recordModifier,
      hotkeys.abort != kDefaultHotkeys.abort,
      settings.waylandNoticeShown,
      settings.input != InputBackend::Auto,
  };
  if (TrimBlanks(previous).empty()) {
    std::string text =
        "# Brondel's settings, written when they change in the window.\n[Brondel]\n";
    for (const auto& [name, value] : values) text += std::string(name) + "=" + value + "\n";
    for (std::size_t i = 0; i < std::size(keyValues); ++i)
      if (keyValueNeeded[i])
        text += std::string(keyValues[i].first) + "=" + keyValues[i].second + "\n";
    return text;
  }
  bool keyValueSet[std::size(keyValues)] = {};
  std::string text(bom ? kUtf8Bom : std::string_view{});
  bool set[std::size(values)] = {};
  // Where names the file lacks go: after the last line that is no comment
  // nor blank in the last of our sections, so that they are read back as
  // ours and a comment heading the next section stays with it.
  std::size_t insertAt = std::string::npos;
  bool anySection = false;
  bool ours = true;
  TextLines lines(previous);
  std::string_view line;
  while (lines.Next(line)) {
    bool known = false;
    if (!line.empty() && IsSectionLine(line)) {
      anySection = true;
      ours = IsOwnSection(line);
    } else if (ours && !line.empty() && !IsComment(line)) {
      const std::size_t equals = line.find('=');
      const std::string_view name =
          TrimBlanks(line.substr(0, equals == std::string_view::npos ? 0 : equals));
      for (std::size_t i = 0; equals != std::string_view::npos && i < std::size(values); ++i) {
        if (name != values[i].first) continue;
        text += std::string(name) + "=" + values[i].second + "\n";
        set[i] = known = true;
      }
      for (std::size_t i = 0; equals != std::string_view::npos && i < std::size(keyValues);
           ++i) {
        if (name != keyValues[i].first) continue;
        text += std::string(name) + "=" + keyValues[i].second + "\n";
        keyValueSet[i] = known = true;
      }
    }
    if (!known) text += std::string(line) + "\n";
    if (ours && !line.empty() && !IsComment(line)) insertAt = text.size();
  }
  std::string missing;
  for (std::size_t i = 0; i < std::size(values); ++i)
    if (!set[i]) missing += std::string(values[i].first) + "=" + values[i].second + "\n";
  for (std::size_t i = 0; i < std::size(keyValues); ++i)
    if (!keyValueSet[i] && keyValueNeeded[i])
      missing += std::string(keyValues[i].first) + "=" + keyValues[i].second + "\n";
  if (missing.empty()) return text;
  if (insertAt == std::string::npos) {
    // Only comments before other programs' sections: a section of our own
    // at the end. A file without sections takes the names at its end.
    if (anySection) text += "[Brondel]\n";
    return text + missing;
  }
  text.insert(insertAt, missing);
  return text;
}

Settings ParseSettings(std::string_view text, std::vector<ConfigProblem>& problems) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  Settings settings;
  int number = 0;
  TextLines lines(text);
  std::string_view line;
  bool ours = true;
  // The keys are read once every line is: RecordKeys leaves out, or is
  // refused for, the hotkeys, whichever line sets them. The line of each,
  // 0 for none (or one refused on its own).
  std::vector<std::pair<int, std::string_view>> recordKeysLines;
  HotkeySet hotkeys = kDefaultHotkeys;
  int playLine = 0, modifierLine = 0, abortLine = 0;
  while (lines.Next(line)) {
    ++number;
    if (line.empty() || IsComment(line)) continue;
    if (IsSectionLine(line)) {
      ours = IsOwnSection(line);
      continue;
    }
    if (!ours) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    const std::string bad = "bad value \"" + std::string(value.substr(0, 20)) +
                            "\" for " + std::string(name) + ", ";
    if (name == "MinKeyTime") {
      if (const auto ms = ParseNumber(value, kMaxMinKeyTime))
        settings.minKeyTime = *ms;
      else
        problems.push_back({number, bad + "want 0 to " +
                                        std::to_string(kMaxMinKeyTime) + " ms", {}});
    } else if (name == "KeepMacros") {
      if (value == "0" || value == "1")
        settings.keepMacros = value == "1";
      else
        problems.push_back({number, bad + "want 0 or 1", {}});
    } else if (name == "RecordKeys") {
      recordKeysLines.emplace_back(number, value);
    } else if (name == "PlayKeys") {
      const PlayKeysValue keys = ParsePlayKeys(value);
      if (keys.refusal.empty()) {
        hotkeys.play = keys.keys;
        playLine = number;
      } else {
        hotkeys.play = kDefaultHotkeys.play;
        playLine = 0;
        problems.push_back({number, "bad value for PlayKeys: " + keys.refusal, {}});
      }
    } else if (name == "RecordModifier" || name == "AbortKey") {
      const bool modifier = name == "RecordModifier";
      const HotkeyValue key = ParseHotkey(value);
      std::int16_t& scan = modifier ? hotkeys.recordModifier : hotkeys.abort;
      int& at = modifier ? modifierLine : abortLine;
      if (key.refusal.empty()) {
        scan = key.key;
        at = number;
      } else {
        scan = modifier ? kDefaultHotkeys.recordModifier : kDefaultHotkeys.abort;
        at = 0;
        problems.push_back(
            {number, std::string("bad value for ") + std::string(name) + ": " + key.refusal, {}});
      }
    } else if (name == "Input") {
      if (const auto backend = ParseInputBackend(value))
        settings.input = *backend;
      else
        problems.push_back({number, bad + "want auto, x11 or evdev", {}});
    } else if (name == "WaylandNoticeShown") {
      if (value == "0" || value == "1")
        settings.waylandNoticeShown = value == "1";
      else
        problems.push_back({number, bad + "want 0 or 1", {}});
    } else if (name == "AdjustTiming") {
      if (const auto ticks = ParseNumber(value, kMaxAdjustTiming))
        settings.adjustTiming = static_cast<std::int16_t>(*ticks);
      else
        problems.push_back({number, bad + "want 0 to " +
                                        std::to_string(kMaxAdjustTiming) + " ticks", {}});
    }
  }
  // Keys that clash: the later of the lines that set them is refused, and
  // the three take their defaults, which never clash.
  if (const std::string clash = HotkeysClash(hotkeys); !clash.empty()) {
    int at = 0;
    std::string_view named;
    const std::pair<int, std::string_view> setBy[] = {
        {playLine, "PlayKeys"}, {modifierLine, "RecordModifier"}, {abortLine, "AbortKey"}};
    for (const auto& [where, setting] : setBy) {
      if (where <= at) continue;
      at = where;
      named = setting;
    }
    problems.push_back({at, std::string("bad value for ") + std::string(named) + ": " + clash,
                        std::string("the default hotkeys (") + HotkeysText(kDefaultHotkeys) +
                            ") are used"});
    hotkeys = kDefaultHotkeys;
  }
  settings.hotkeys = hotkeys;
  settings.recordKeys = DefaultRecordedKeys(hotkeys);
  for (const auto& [at, value] : recordKeysLines) {
    RecordKeysValue keys = ParseRecordKeys(value, hotkeys);
    if (keys.refusal.empty())
      settings.recordKeys = std::move(keys.keys);
    else
      problems.push_back({at, "bad value for RecordKeys: " + keys.refusal, {}});
  }
  // In the order of the lines, as a reader goes through the file.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  return settings;
}

std::string TemporaryNameOf(std::string_view target) { return std::string(target) + ".tmp"; }

void AtomicWrite(UserFiles& files, std::string_view path, std::string_view text) {
  // Through a link to the file it names: renaming over the link itself
  // would leave its target behind, never written again.
  const std::string target = files.Resolve(path);
  const std::string temporary = TemporaryNameOf(target);
  std::unique_ptr<FileWriter> writer;
  bool created = false;
  try {
    try {
      writer = files.Create(temporary);
    } catch (const SystemError& error) {
      // Most likely left by a save that a kill or a power cut ended: say
      // what to do, as every save of this file stops at it until it goes.
      if (files.Kind(temporary) != PathKind::Regular) throw;
      throw SystemError(std::string(error.what()) + " (left by a save that did not finish? " +
                        "Remove it if no other program is writing " + target + ")");
    }
    created = true;
    // The file it replaces keeps who may read and write it (a link's
    // target shared with a group, say); a new file stays private.
    writer->TakeAccessOf(target);
    writer->Write(text);
    writer->Flush();
    writer->Close();
    writer.reset();
    files.Rename(temporary, target);
  } catch (...) {
    // The old file is untouched until the rename; only our temporary goes,
    // never a file of that name that we did not make.
    if (writer) SkipOnError([&] { writer->Close(); });
    writer.reset();
    if (created) SkipOnError([&] { files.Remove(temporary); });
    throw;
  }
}

std::optional<std::string> RefuseMacrosFile(UserFiles& files, std::string_view path,
                                            std::string_view separators) {
  // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
  // "\"" + std::string.
  std::string shown(1, '"');
  shown += Printable(path);
  shown += '"';
  PathKind kind = PathKind::Missing;
  try {
    kind = files.Kind(path);
  } catch (const std::exception& error) {
    return "--macros " + shown + " cannot be used (" + Printable(error.what()) + ")";
  }
  switch (kind) {
    case PathKind::Regular:
      return std::nullopt;
    case PathKind::Folder:
      return "--macros " + shown + " is a folder; it needs a file";
    case PathKind::Other:
      return "--macros " + shown + " is not a regular file (a device, a pipe or a socket)";
    case PathKind::Missing:
      break;
  }
  const std::size_t cut = path.find_last_of(separators);
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  // "C:\\file": the folder is the drive's root, "C:\\", not "C:".
  const std::string_view folder = path.substr(0, path[cut - 1] == ':' ? cut + 1 : cut);
  PathKind folderKind = PathKind::Missing;
  try {
    folderKind = files.Kind(folder);
  } catch (const std::exception&) {
    return std::nullopt;  // it may still be usable; the read will tell
  }
  if (folderKind != PathKind::Folder)
    return "--macros " + shown + ": its folder does not exist";
  return std::nullopt;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // One whole UTF-8 sequence, or its first byte escaped. The C1
      // controls (U+0080..U+009F) are escaped too: some terminals act on them.
      std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool whole = length > 0 && i + length <= text.size();
      for (std::size_t k = 1; whole && k < length; ++k)
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (whole && length == 3) {
        const auto second = static_cast<unsigned char>(text[i + 1]);
        whole = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
      }
      if (whole && length == 4) {
        const auto second = static_cast<unsigned char>(text[i + 1]);
        whole = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
      }
      if (whole && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) whole = false;
      if (!whole) {
        escape(c);
        ++i;
        continue;
      }
      if (IsBidiControl(text.substr(i, length))) {
        // Byte by byte, as a control character: shown, never reordering
        // the rest of the line (a name that reads backwards, a line that
        // hides its end).
        for (std::size_t k = 0; k < length; ++k) escape(static_cast<unsigned char>(text[i + k]));
        i += length;
        continue;
      }
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace brondel
