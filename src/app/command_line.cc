#include "app/command_line.h"

#include <string_view>
#include <utility>

#include "input/key_tables.h"
#include "macro/tool_state.h"

#ifndef BRONDEL_VERSION
#error "the build passes the project's version as BRONDEL_VERSION"
#endif

namespace brondel {

namespace {

constexpr std::string_view kHelp =
    "Usage: brondel [OPTION]...\n"
    "Records keystrokes on Shift+F1..F12 and plays them back on F1..F12 into\n"
    "the window that has the focus.\n"
    "\n"
    "  --min-key-time MS  hold every played key down, and keep it up before it\n"
    "                     is pressed again, for at least MS milliseconds\n"
    "                     (0 to 1000, default 40), so that games reading their\n"
    "                     keys once per frame see every tap; 0 plays the\n"
    "                     recorded timing as it stands\n"
    "  --macros FILE      keep the macros in FILE instead of macros.txt\n"
    "  --no-save          read and write no file: start with empty slots and\n"
    "                     the defaults, keep nothing after the run\n"
    "  --input WAY        on Linux, how keys are read and sent: x11 (through\n"
    "                     the X server: X11 and XWayland windows only), evdev\n"
    "                     (the kernel's keyboards and a uinput keyboard: any\n"
    "                     window, Wayland's too; needs the input group and\n"
    "                     /dev/uinput), or auto (the default: evdev in a\n"
    "                     Wayland session when it can be used, else x11)\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Files, read at start and written when they change:\n"
    "  macros.txt         the twelve slots, one line per function key, written\n"
    "                     after each recording; plain text you may edit\n"
    "  settings.ini       the window's settings: minimum key time, keep macros\n"
    "                     between runs, the timing slider, the play keys; and\n"
    "                     RecordKeys, the keys a recording holds:\n"
    "                     default (A S D W J K L I B N 1 2 9 0, the arrows,\n"
    "                     Enter, Insert, Delete, Home, End, PageUp, PageDown),\n"
    "                     all (every key of a 105-key keyboard but the\n"
    "                     hotkeys), or key names: RecordKeys=Z X Space Up\n"
    "                     The hotkeys, each a key name, all different:\n"
    "                     PlayKeys (12 keys for the slots F1..F12, default\n"
    "                     F1 F2 ... F12; the slots keep their names in\n"
    "                     macros.txt), RecordModifier (default LeftShift),\n"
    "                     AbortKey (default RightShift);\n"
    "                     Input=auto, x11 or evdev, as --input\n"
    "They live in $XDG_CONFIG_HOME/brondel (default ~/.config/brondel) on\n"
    "Linux and in %APPDATA%\\Brondel on Windows. Options given here win over\n"
    "settings.ini and are not saved; right-click the window for the settings.\n"
    "\n"
    "A bad option ends the program with exit code 2.";

// The key names, from the key table: A to Z, 0 to 9 and F1 to F24 in a
// word each, the others one by one, in lines of at most 78 characters.
std::string HelpText() {
  std::string text(kHelp);
  text += "\n\nKey names (macros.txt and settings.ini; any case): A to Z, 0 to 9, F1 to F24,";
  std::string line(1, ' ');
  const auto isRun = [](std::string_view name) {
    if (name.size() == 1) return true;  // a letter or a digit
    if (name.size() < 2 || name[0] != 'F') return false;
    for (const char c : name.substr(1))
      if (c < '0' || c > '9') return false;
    return true;
  };
  for (const KeyInfo& key : kKeys) {
    if (isRun(key.name)) continue;
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
    // "\n" + std::string.
    if (line.size() + 1 + key.name.size() > 78) {
      text += '\n';
      text += line;
      line.erase(1);  // the indent stays
    }
    line += " ";
    line += key.name;
  }
  text += '\n';
  text += line;
  return text;
}

CommandLine Fail(std::string text) {
  CommandLine result;
  result.action = CommandLineAction::Error;
  result.text = std::move(text);
  return result;
}

std::string Quoted(std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
  // "\"" + std::string(text).
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// A whole number of milliseconds in the allowed range, digits only.
std::optional<std::int32_t> ParseMilliseconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxMinKeyTime) return std::nullopt;  // also stops overflow
  }
  return value;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      if (const std::size_t equals = arg.find('='); equals != arg.npos) {
        name = arg.substr(0, equals);
        inlineValue = arg.substr(equals + 1);
      }
    }
    // The option's value: after "=", or else the next argument, unless
    // that is an option itself ("--macros --no-save" forgot the file).
    std::optional<std::string> valueError;
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 >= args.size()) return std::nullopt;
      if (args[i + 1].starts_with("--")) {
        valueError = std::string(name) + " needs a value, not the option " +
                     Quoted(args[i + 1]) + " (write " + std::string(name) + "=" +
                     args[i + 1] + " if that is the value)";
        return std::nullopt;
      }
      return std::string_view(args[++i]);
    };

    if (name == "--help" || name == "--version") {
      if (inlineValue) return Fail(std::string(name) + " takes no value");
      result.action = name == "--help" ? CommandLineAction::Help
                                       : CommandLineAction::Version;
      result.text = name == "--help" ? HelpText()
                                     : "Brondel " BRONDEL_VERSION;
      return result;
    }
    if (name == "--min-key-time") {
      const std::string range = "a whole number of milliseconds from 0 to " +
                                std::to_string(kMaxMinKeyTime);
      const std::optional<std::string_view> text = value();
      if (valueError) return Fail(*valueError);
      if (!text) return Fail("--min-key-time needs " + range);
      const std::optional<std::int32_t> ms = ParseMilliseconds(*text);
      if (!ms)
        return Fail("--min-key-time must be " + range + ", not " + Quoted(*text));
      result.options.minKeyTime = ms;
    } else if (name == "--macros") {
      const std::optional<std::string_view> file = value();
      if (valueError) return Fail(*valueError);
      if (!file || file->empty()) return Fail("--macros needs a file name");
      result.options.macrosFile = std::string(*file);
    } else if (name == "--input") {
      const std::optional<std::string_view> way = value();
      if (valueError) return Fail(*valueError);
      if (!way) return Fail("--input needs auto, x11 or evdev");
      const std::optional<InputBackend> backend = ParseInputBackend(*way);
      if (!backend) return Fail("--input must be auto, x11 or evdev, not " + Quoted(*way));
      result.options.input = backend;
    } else if (name == "--no-save") {
      if (inlineValue) return Fail("--no-save takes no value");
      result.options.noSave = true;
    } else if (arg.starts_with("-")) {
      return Fail("unknown option " + Quoted(arg) + " (see --help)");
    } else {
      return Fail("unexpected argument " + Quoted(arg) + " (see --help)");
    }
  }
  return result;
}

}  // namespace brondel
