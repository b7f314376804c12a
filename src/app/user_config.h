#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_tables.h"
#include "macro/tool_state.h"
#include "platform/user_files.h"

namespace brondel {

inline constexpr std::string_view kMacrosFileName = "macros.txt";
inline constexpr std::string_view kSettingsFileName = "settings.ini";
inline constexpr std::int16_t kDefaultAdjustTiming = 300;  // the slider's design value
inline constexpr std::int16_t kMaxAdjustTiming = 5000;

// What the command line asks of this run; it wins over settings.ini and is
// never written to it.
struct StartOptions {
  std::optional<std::int32_t> minKeyTime;
  std::optional<std::string> macrosFile;  // instead of the one in the folder
  bool noSave = false;                    // no file read or written
  // A Wayland session, with the keys read and sent through X11 (XWayland).
  bool waylandOnX11 = false;
};

// The sets of play keys the Hotkeys menu offers.
struct PlayKeyChoice {
  std::string_view text;
  PlayKeyScans keys;
};
inline constexpr PlayKeyChoice kPlayKeyChoices[] = {
    {"F1..F12", kPlayKeysF1},
    {"F13..F24", kPlayKeysF13},
    {"Numpad 1..9, 0, Decimal, Enter", kPlayKeysNumpad},
};

// The window's three lines that tell the hotkeys (Label3, Label4, Label5):
// as they were drawn for the default keys, and naming the keys otherwise,
// short enough for the lines' width.
inline constexpr std::array<std::string_view, 3> kHotkeyLabelNames = {"Label3", "Label4",
                                                                      "Label5"};
std::array<std::string, 3> HotkeyLabels(const HotkeySet& hotkeys);

// The choices the minimum key time menu offers, in ticks.
inline constexpr std::int32_t kMinKeyTimeChoices[] = {0, 17, 20, 34, 40, 50, 100};

// How the keyboard is read and keys are sent on Linux (--input, and
// settings.ini's Input): through the X server, through the kernel's
// devices, or the one that fits the session (Auto).
enum class InputBackend { Auto, X11, Evdev };
// "auto", "x11" or "evdev", in any case; nothing for any other text.
std::optional<InputBackend> ParseInputBackend(std::string_view text);
// The value's own spelling: "auto", "x11", "evdev".
std::string_view InputBackendName(InputBackend backend);

// settings.ini: what the user set in the window, kept between runs.
struct Settings {
  std::int32_t minKeyTime = kDefaultMinKeyTime;
  bool keepMacros = true;
  std::int16_t adjustTiming = kDefaultAdjustTiming;
  // RecordKeys: which keys a recording holds. Set only in the file, so a
  // save leaves its line as the user wrote it.
  RecordedKeys recordKeys = DefaultRecordedKeys();
  // PlayKeys, RecordModifier and AbortKey; recordKeys never holds one of
  // them. The play keys are also chosen in the menu.
  HotkeySet hotkeys = kDefaultHotkeys;
  // WaylandNoticeShown: the box about a Wayland session was shown once.
  bool waylandNoticeShown = false;
  // Input: set in the file only, read by the program's start (Linux).
  InputBackend input = InputBackend::Auto;
  bool operator==(const Settings&) const = default;
};

struct ConfigProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
  // What is used instead, when more than "the default" of that line.
  std::string fallback;
};

// The most settings.ini may hold; a larger file is not read.
inline constexpr std::size_t kSettingsFileMaxBytes = 64 * 1024;

// Brondel's names are those before any section and those under
// "[Brondel]" (in any case); other sections belong to other programs.
//
// settings.ini's text for `settings`. Given the file's `previous` text, it
// keeps that text's comments, sections, unknown names and order, and sets
// each of Brondel's names where it stands; names it lacks follow the last
// line of Brondel's last section (a new "[Brondel]" at the end when only
// other sections hold anything). Other sections are left as they are.
std::string FormatSettings(const Settings& settings, std::string_view previous = {});
// Reads Brondel's "Name=value" lines; a bad value keeps the default and is
// reported, unknown names, other sections, comments and blank lines are
// passed over.
Settings ParseSettings(std::string_view text, std::vector<ConfigProblem>& problems);

// Writes `text` to `path` so that the file holds either its old content or
// the whole new one, whatever fails or stops on the way: a temporary file
// beside it (beside the file a link at `path` names: the link stays),
// created afresh, written, flushed to disk, closed, then renamed over it.
// Throws SystemError; a temporary it made is removed on failure.
void AtomicWrite(UserFiles& files, std::string_view path, std::string_view text);
// Why the file `--macros` names cannot be used, before any window opens:
// it exists and is no regular file (a folder, a device, a pipe), or its
// folder does not exist. Nothing when it may be used. `separators` are the
// characters that end a folder's name in a path ("/" on POSIX).
std::optional<std::string> RefuseMacrosFile(UserFiles& files, std::string_view path,
                                            std::string_view separators);

// The temporary name AtomicWrite uses for `target` (a resolved name).
std::string TemporaryNameOf(std::string_view target);

// `text` fit to be shown on a terminal or in a box: control characters
// (the bidirectional marks and embeddings that reorder a line included),
// and bytes that are no UTF-8, as \xNN (a tab as \t); the rest as it is.
std::string Printable(std::string_view text);

}  // namespace brondel
