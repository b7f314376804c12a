// The window's per-user files: settings.ini and the macros file, read at
// start-up, written when they change; and the right-click menu over them.
#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/form_brondel.h"
#include "macro/macros_file.h"
#include "platform/skip_on_error.h"
#include "platform/system_error.h"
#include "platform/virtual_keys.h"

namespace brondel {

namespace {

std::string ReasonOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs `step`; on failure, the system's reason.
template <typename Step>
std::optional<std::string> Try(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (...) {
    return ReasonOf(std::current_exception());
  }
}

// The system's reason for `path`, without the path when the reason starts
// with it: the message names the file already.
std::string ReasonFor(const std::string& path, const std::string& reason) {
  if (reason.size() > path.size() + 2 && reason.compare(0, path.size(), path) == 0 &&
      reason.compare(path.size(), 2, ": ") == 0)
    return reason.substr(path.size() + 2);
  return reason;
}

std::string LineMessage(const std::string& path, int line, const std::string& reason) {
  return path + ", line " + std::to_string(line) + ": " + reason + "; the line is skipped.";
}

// How many lines of one file a message box and standard error name; the
// rest are counted.
constexpr std::size_t kLinesNamed = 5;

std::string MoreLinesMessage(const std::string& path, std::size_t more) {
  return path + ": " + std::to_string(more) + " more line" + (more == 1 ? "" : "s") +
         " skipped as well.";
}

}  // namespace

bool FormBrondel::TakeConfigFolder() {
  if (folderTaken_) return !folderBusy_;
  folderTaken_ = true;
  if (options_.noSave) return true;
  const auto noFolder = Try([&] { folder_ = platform_.userFiles.ConfigFolder(); });
  if (noFolder) {
    folder_.clear();
    folderMessages_.push_back("No folder for Brondel's settings (" + *noFolder +
                              "); nothing is kept after this run.");
    return true;
  }
  bool mine = false;
  const auto noLock = Try([&] {
    platform_.userFiles.MakeFolder(folder_);
    mine = platform_.userFiles.LockFolder(folder_);
  });
  if (noLock) {
    // A folder that is there but takes no file (read-only, or on a
    // read-only disk) still holds the user's settings and macros: they are
    // read, and nothing is written over them.
    PathKind kind = PathKind::Missing;
    SkipOnError([&] { kind = platform_.userFiles.Kind(folder_); });
    folderReadOnly_ = kind == PathKind::Folder;
    folderMessages_.push_back(
        folderReadOnly_
            ? folder_ + " cannot be written (" + *noLock +
                  "); the settings and macros in it are read, but nothing is saved in "
                  "this run."
            : folder_ + " cannot be used (" + *noLock + "); nothing is kept in it after this run.");
    return true;
  }
  folderLocked_ = mine;
  folderBusy_ = !mine;
  return mine;
}

void FormBrondel::LoadUserFiles() {
  state_.MinKeyTime = options_.minKeyTime.value_or(kDefaultMinKeyTime);
  if (options_.noSave) return;  // exactly the start of a program without files
  macrosLayout_ = DefaultMacrosFileLayout();
  std::vector<std::string> messages;
  if (!TakeConfigFolder())
    folderMessages_.push_back("Another Brondel keeps its files in " + folder_ +
                              "; nothing is kept after this run.");
  messages = folderMessages_;
  if (folderLocked_ || folderReadOnly_) {
    settingsPath_ = platform_.files.JoinPath(folder_, kSettingsFileName);
    settingsUsable_ = folderLocked_;
    LoadSettings(messages);
  }
  // A file named on the command line is used whatever the setting says.
  if (options_.macrosFile) {
    macrosPath_ = *options_.macrosFile;
    keepMacros_ = true;
  } else if (folderLocked_ || folderReadOnly_) {
    macrosPath_ = platform_.files.JoinPath(folder_, kMacrosFileName);
    keepMacros_ = settings_.keepMacros;
  }
  // What a write that a crash stopped left behind: this run is the only
  // writer in the locked folder now. A temporary file elsewhere (beside a
  // --macros file, or beside a link's target) may be anyone's: left, and a
  // save then says what is in its way.
  if (folderLocked_) {
    for (const std::string* path : {&settingsPath_, &macrosPath_}) {
      if (path->empty() || (path == &macrosPath_ && (!keepMacros_ || options_.macrosFile)))
        continue;
      SkipOnError([&] {
        if (platform_.userFiles.Resolve(*path) == *path)
          platform_.userFiles.Remove(TemporaryNameOf(*path));
      });
    }
  }
  if (keepMacros_) LoadMacros(messages, false);
  // Read, never written: the message above said so once.
  if (!options_.macrosFile && folderReadOnly_) keepMacros_ = macrosUnread_ = false;
  recordingsSaved_ = state_.RecordingsEnded;
  Report(messages, true);
}

void FormBrondel::LoadSettings(std::vector<std::string>& messages) {
  std::optional<std::string> text;
  if (const auto error = Try([&] {
        text = platform_.userFiles.Read(settingsPath_, kSettingsFileMaxBytes);
      })) {
    // Written over, it would lose what it holds: left for the user.
    settingsUsable_ = false;
    messages.push_back(settingsPath_ + " cannot be read (" + ReasonFor(settingsPath_, *error) +
                       "); it is left as it is, the defaults are used and no "
                       "setting is saved in this run.");
  } else if (text) {
    std::vector<ConfigProblem> problems;
    settings_ = ParseSettings(*text, problems);
    settingsText_ = std::move(*text);
    for (std::size_t i = 0; i < problems.size() && i < kLinesNamed; ++i)
      messages.push_back(settingsPath_ + ", line " + std::to_string(problems[i].line) +
                         ": " + problems[i].reason + "; " +
                         (problems[i].fallback.empty() ? "the default is used"
                                                       : problems[i].fallback) +
                         ".");
    if (problems.size() > kLinesNamed)
      messages.push_back(settingsPath_ + ": " + std::to_string(problems.size() - kLinesNamed) +
                         " more bad values; their defaults are used.");
  }
  if (!options_.minKeyTime) state_.MinKeyTime = settings_.minKeyTime;
  state_.Hotkeys = settings_.hotkeys;
  state_.WatchedKeys = WatchedKeysFor(settings_.recordKeys, settings_.hotkeys);
  ShowHotkeys();
  if (settings_.adjustTiming != view_.SliderValue()) {
    SkipOnError([&] { view_.SetSliderValue(settings_.adjustTiming); });
    HScroll1_Change();
  }
}

void FormBrondel::SaveSettings() {
  if (!settingsUsable_) return;
  settings_.adjustTiming = view_.SliderValue();
  // The file as it is now: edited since this run read or wrote it, its
  // text and its values stay, and only what changed in this run is set.
  std::optional<std::string> onDisk;
  if (const auto error = Try([&] {
        onDisk = platform_.userFiles.Read(settingsPath_, kSettingsFileMaxBytes);
      })) {
    Report({"Cannot write " + settingsPath_ + ": it cannot be read now (" + ReasonFor(settingsPath_, *error) +
            "), so it is not written over."},
           false);
    return;
  }
  Settings settings = settings_;
  std::string_view base = settingsText_;
  bool edited = false;
  if (onDisk && *onDisk != settingsText_) {
    std::vector<ConfigProblem> problems;
    const Settings before = ParseSettings(settingsText_, problems);
    const Settings now = ParseSettings(*onDisk, problems);
    if (settings.minKeyTime == before.minKeyTime) settings.minKeyTime = now.minKeyTime;
    if (settings.keepMacros == before.keepMacros) settings.keepMacros = now.keepMacros;
    if (settings.adjustTiming == before.adjustTiming) settings.adjustTiming = now.adjustTiming;
    // The keys go together: RecordKeys never names a hotkey.
    if (settings.recordKeys == before.recordKeys && settings.hotkeys == before.hotkeys) {
      settings.recordKeys = now.recordKeys;
      settings.hotkeys = now.hotkeys;
    }
    if (settings.waylandNoticeShown == before.waylandNoticeShown)
      settings.waylandNoticeShown = now.waylandNoticeShown;
    base = *onDisk;
    edited = true;
  }
  const std::string text = FormatSettings(settings, base);
  if (text.size() > kSettingsFileMaxBytes) {
    Report({"Cannot write " + settingsPath_ + ": it would hold more than " +
            std::to_string(kSettingsFileMaxBytes) + " bytes, more than Brondel reads."},
           false);
    return;
  }
  const auto error = Try([&] {
    platform_.userFiles.MakeFolder(folder_);
    AtomicWrite(platform_.userFiles, settingsPath_, text);
  });
  if (error) {
    Report({"Cannot write " + settingsPath_ + ": " + *error + "."}, true);
    return;
  }
  settings_ = settings;
  settingsText_ = text;
  if (edited) {
    const std::string note = Printable(settingsPath_ + " was changed outside Brondel: its "
                                                        "edits were kept.");
    platform_.userFiles.LogError("brondel: " + note);
    ShowStatus(note);
  }
}

std::string FormBrondel::KeepAside(const std::string& target) {
  std::optional<std::string> firstError;
  for (int number = 1; number <= 1000; ++number) {
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
    // "." + std::to_string(number).
    std::string aside = target;
    aside += ".bad";
    if (number > 1) {
      aside += '.';
      aside += std::to_string(number);
    }
    // An older file kept aside is the user's too: never written over. The
    // move itself refuses a name in use (a link to nothing included, which
    // Kind calls missing): then the next number is tried.
    if (platform_.userFiles.Kind(aside) != PathKind::Missing) continue;
    try {
      platform_.userFiles.RenameNoReplace(target, aside);
      return aside;
    } catch (const std::exception& error) {
      if (!firstError) firstError = error.what();
    }
  }
  throw SystemError(firstError ? *firstError : "no free name beside it");
}

FormBrondel::MacrosRead FormBrondel::LoadMacros(std::vector<std::string>& messages,
                                                bool reload) {
  const std::string outcome = reload ? "the macros stay as they are" : "the macros start empty";
  std::optional<std::string> text;
  const auto error =
      Try([&] { text = platform_.userFiles.Read(macrosPath_, kMacrosFileMaxBytes); });
  if (!error && !text) {
    macrosLayout_ = DefaultMacrosFileLayout();
    macrosText_.reset();
    fileMacros_ = syncedMacros_ = state_.Macros;  // a new file holds what this run holds
    fileModes_ = syncedModes_ = state_.Modes;
    renewed_ = {};
    return MacrosRead::Missing;
  }
  if (error) {
    // Not its content's fault: the file may be whole, so nothing may be
    // written over it until it has been read, and it stays where it is.
    macrosUnread_ = macrosUnread_ || keepMacros_;
    keepMacros_ = false;
    messages.push_back(macrosPath_ + " cannot be read (" + ReasonFor(macrosPath_, *error) +
                       "); it is left as it is, " + outcome +
                       ", and no macro is saved in this run.");
    return MacrosRead::LeftAlone;
  }
  ParsedMacrosFile parsed = ParseMacrosFile(*text);
  if (!parsed.recognised) {
    const std::string reason =
        "its first line is not \"" + std::string(kMacrosFileVersionLine) + "\"";
    // Kept aside, so that the next recording does not write over what the
    // user may still want from it; in a folder this run does not write in,
    // or with the macros not kept (a reload then only reads), nothing will
    // be written over it: it stays.
    std::string aside;
    const bool readOnly = (folderReadOnly_ && !options_.macrosFile) || !keepMacros_;
    const auto asideError = readOnly ? std::nullopt : Try([&] {
      aside = KeepAside(platform_.userFiles.Resolve(macrosPath_));
    });
    if (readOnly) {
      messages.push_back(macrosPath_ + " cannot be read (" + reason + "); it is left as it is and " +
                         outcome + ".");
    } else if (asideError) {
      macrosUnread_ = macrosUnread_ || keepMacros_;
      keepMacros_ = false;
      messages.push_back(macrosPath_ + " cannot be read (" + reason + ") nor kept aside (" +
                         *asideError + "); it is left as it is, " + outcome +
                         ", and no macro is saved in this run.");
    } else {
      messages.push_back(macrosPath_ + " cannot be read (" + reason + "); it was kept as " +
                         aside + " and " + outcome + ".");
    }
    macrosLayout_ = DefaultMacrosFileLayout();
    macrosText_.reset();
    fileMacros_ = syncedMacros_ = state_.Macros;  // a new file holds what this run holds
    fileModes_ = syncedModes_ = state_.Modes;
    renewed_ = {};
    return asideError || readOnly ? MacrosRead::LeftAlone : MacrosRead::KeptAside;
  }
  for (std::size_t i = 0; i < parsed.problems.size() && i < kLinesNamed; ++i)
    messages.push_back(LineMessage(macrosPath_, parsed.problems[i].line,
                                   parsed.problems[i].reason));
  if (parsed.problemCount > kLinesNamed)
    messages.push_back(MoreLinesMessage(macrosPath_, parsed.problemCount - kLinesNamed));
  state_.Macros = std::move(parsed.macros);
  state_.Modes = parsed.modes;
  fileMacros_ = syncedMacros_ = state_.Macros;
  fileModes_ = syncedModes_ = state_.Modes;
  macrosLayout_ = std::move(parsed.layout);
  macrosText_ = std::move(text);
  renewed_ = {};
  if (macrosUnread_) {
    // Read now, so a save no longer writes over a file it never read.
    macrosUnread_ = false;
    keepMacros_ = true;
    messages.push_back(macrosPath_ + " was read; the macros are saved to it again.");
  }
  return MacrosRead::Loaded;
}

void FormBrondel::SaveMacros() {
  if (!keepMacros_) return;
  macrosSaveFailed_ = true;  // until the file is written
  // The file as it is now: the user may have edited it since this run read
  // or wrote it (the menu opens it in an editor). Those edits are the base
  // of the save; only the slots recorded or cleared in this run replace
  // their lines.
  std::optional<std::string> onDisk;
  if (const auto error = Try([&] {
        onDisk = platform_.userFiles.Read(macrosPath_, kMacrosFileMaxBytes);
      })) {
    Report({"Cannot save the macros to " + macrosPath_ + ": it cannot be read now (" +
            ReasonFor(macrosPath_, *error) +
            "), so it is not written over. It keeps what it holds."},
           false);
    return;
  }
  // What this run changed: the slots recorded or cleared, and any other
  // that is not what it was when the file was last read or written.
  std::array<bool, kSlotCount> changed = renewed_;
  for (std::size_t i = 0; i < changed.size(); ++i)
    changed[i] = changed[i] || state_.Macros[i] != syncedMacros_[i] ||
                 state_.Modes[i] != syncedModes_[i];
  std::string note;
  if (onDisk && onDisk != macrosText_) {
    ParsedMacrosFile parsed = ParseMacrosFile(*onDisk);
    if (parsed.recognised) {
      macrosLayout_ = std::move(parsed.layout);
      fileMacros_ = std::move(parsed.macros);
      fileModes_ = parsed.modes;
      note = macrosPath_ + " was changed outside Brondel: its edits were kept, and only the "
                           "slots changed in this run were written.";
    } else {
      // As at a start: kept aside, and this run's slots make a new file.
      std::string aside;
      if (const auto error =
              Try([&] { aside = KeepAside(platform_.userFiles.Resolve(macrosPath_)); })) {
        Report({"Cannot save the macros to " + macrosPath_ +
                ": it was changed outside Brondel and is no macros file now, and it cannot "
                "be kept aside (" + *error + "). It keeps what it holds."},
               false);
        return;
      }
      macrosLayout_ = DefaultMacrosFileLayout();
      fileMacros_ = state_.Macros;
      fileModes_ = state_.Modes;
      note = macrosPath_ + " was changed outside Brondel and is no macros file now: it was "
                           "kept as " + aside + " and the macros were saved anew.";
    }
  }
  std::array<std::string, kSlotCount> slots;
  PlayModes modes{};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i] = changed[i] ? state_.Macros[i] : fileMacros_[i];
    modes[i] = changed[i] ? state_.Modes[i] : fileModes_[i];
  }
  std::vector<MacrosFileLine> layout;
  const std::string text = FormatMacrosFile(slots, modes, macrosLayout_, changed, &layout);
  // Never more than a start reads back.
  if (text.size() > kMacrosFileMaxBytes) {
    Report({"Cannot save the macros to " + macrosPath_ + ": the file would hold more than " +
            std::to_string(kMacrosFileMaxBytes) +
            " bytes, more than Brondel reads. It keeps what it holds; the new macros last "
            "until Brondel ends."},
           false);
    return;
  }
  const auto error = Try([&] {
    if (!options_.macrosFile) platform_.userFiles.MakeFolder(folder_);
    AtomicWrite(platform_.userFiles, macrosPath_, text);
  });
  if (error) {
    Report({"Cannot save the macros to " + macrosPath_ + ": " + *error +
            (onDisk ? ". The file keeps what it held before." : ".")},
           true);
    return;
  }
  // What the file holds now is what the next save starts from.
  macrosLayout_ = std::move(layout);
  fileMacros_ = std::move(slots);
  fileModes_ = modes;
  syncedMacros_ = state_.Macros;
  syncedModes_ = state_.Modes;
  macrosText_ = text;
  renewed_ = {};
  macrosSaveFailed_ = false;
  if (!note.empty()) {
    note = Printable(note);
    platform_.userFiles.LogError("brondel: " + note);
    ShowStatus(note);
  }
}

void FormBrondel::SaveMacrosAfterRecording() {
  recordingsSaved_ = state_.RecordingsEnded;
  // The recording replaces whatever the file said for that key, a line
  // that did not read included.
  const int slot = state_.CurrentKey - kFirstFunctionKey;
  if (slot >= 0 && slot < kSlotCount) renewed_[static_cast<std::size_t>(slot)] = true;
  SaveMacros();
}

namespace {

// A word of a box's line (a path, most often) at most this long, in bytes
// of UTF-8: a longer one is cut in its middle, so that the box keeps to the
// screen. Standard error has the whole line.
constexpr std::size_t kBoxWordMax = 100;

std::string CutInTheMiddle(std::string_view word) {
  const auto isContinuation = [&](std::size_t at) {
    return (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80;
  };
  std::size_t head = kBoxWordMax / 2;
  while (head > 0 && isContinuation(head)) --head;
  std::size_t tail = word.size() - kBoxWordMax / 2;
  while (tail < word.size() && isContinuation(tail)) ++tail;
  return std::string(word.substr(0, head)) + "\xE2\x80\xA6" +
         std::string(word.substr(tail));
}

std::string BoxLine(std::string_view message) {
  std::string line;
  while (!message.empty()) {
    const std::size_t end = std::min(message.find(' '), message.size());
    const std::string_view word = message.substr(0, end);
    line += word.size() > kBoxWordMax ? CutInTheMiddle(word) : std::string(word);
    if (end < message.size()) line += ' ';
    message.remove_prefix(std::min(end + 1, message.size()));
  }
  return line;
}

}  // namespace

void FormBrondel::Report(const std::vector<std::string>& messages, bool boxOnce) {
  if (messages.empty()) return;
  std::string text;
  for (const std::string& line : messages) {
    // Paths and lines from a file may carry control characters: shown,
    // never acted on by a terminal.
    const std::string message = Printable(line);
    platform_.userFiles.LogError("brondel: " + message);
    if (!text.empty()) text += "\r\n";
    text += BoxLine(message);
  }
  // No box as the window goes: the session may be ending.
  if (unloading_ || (boxOnce && reportedInBox_)) return;
  reportedInBox_ = reportedInBox_ || boxOnce;
  SkipOnError([&] { platform_.dialogs.Show(text, kMessageExclamation, view_.Caption()); });
}

std::vector<MenuEntry> FormBrondel::ContextMenu() {
  const auto command = [](int id, std::string text, bool enabled = true) {
    MenuEntry entry;
    entry.command = id;
    entry.text = std::move(text);
    entry.enabled = enabled;
    return entry;
  };
  const auto checkable = [&](int id, std::string text, bool checked, bool enabled) {
    MenuEntry entry = command(id, std::move(text), enabled);
    entry.checkable = true;
    entry.checked = checked;
    return entry;
  };
  MenuEntry separator;
  separator.kind = MenuEntry::Kind::Separator;

  MenuEntry minKeyTime;
  minKeyTime.kind = MenuEntry::Kind::Submenu;
  minKeyTime.text = "Minimum key time";
  for (const std::int32_t ms : kMinKeyTimeChoices)
    minKeyTime.entries.push_back(checkable(kMenuMinKeyTimeBase + ms,
                                           std::to_string(ms) + " ms",
                                           state_.MinKeyTime == ms, true));
  // One submenu per slot, its mode shown beside its key.
  MenuEntry playMode;
  playMode.kind = MenuEntry::Kind::Submenu;
  playMode.text = "Play mode";
  constexpr std::pair<PlayMode, const char*> kModes[] = {
      {PlayMode::Once, "Once"},
      {PlayMode::Repeat, "Repeat while held"},
      {PlayMode::Toggle, "Toggle: press to start, press to stop"}};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const PlayMode current = state_.Modes[static_cast<std::size_t>(slot)];
    MenuEntry key;
    key.kind = MenuEntry::Kind::Submenu;
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
    // "F" + std::to_string(...).
    key.text = "F";
    key.text += std::to_string(slot + 1);
    if (current != PlayMode::Once) {
      key.text += " (";
      key.text += PlayModeName(current);
      key.text += ')';
    }
    for (const auto& [mode, text] : kModes)
      key.entries.push_back(checkable(
          kMenuPlayModeBase + 10 * slot + static_cast<int>(mode), text, current == mode, true));
    playMode.entries.push_back(std::move(key));
  }
  // The common sets of play keys; one set in settings.ini by hand checks
  // none.
  MenuEntry hotkeys;
  hotkeys.kind = MenuEntry::Kind::Submenu;
  hotkeys.text = "Hotkeys";
  for (std::size_t i = 0; i < std::size(kPlayKeyChoices); ++i)
    hotkeys.entries.push_back(checkable(kMenuHotkeysBase + static_cast<int>(i),
                                        std::string(kPlayKeyChoices[i].text),
                                        state_.Hotkeys.play == kPlayKeyChoices[i].keys, true));
  const bool files = !macrosPath_.empty();
  // (Play mode and Hotkeys come after the entries that were there before
  // them, so that a hand used to walking the menu by keys finds them where
  // they were.)
  return {minKeyTime,
          checkable(kMenuKeepMacros, "Keep macros between runs", settings_.keepMacros,
                    settingsUsable_),
          separator,
          command(kMenuOpenMacros, "Open macros file", files),
          command(kMenuReloadMacros, "Reload macros file", files),
          separator,
          playMode,
          hotkeys,
          separator,
          command(kMenuClearMacros, "Clear all macros")};
}

void FormBrondel::ContextMenu_Click(int command) {
  if (command >= kMenuHotkeysBase) {
    const auto choice = static_cast<std::size_t>(command - kMenuHotkeysBase);
    if (choice < std::size(kPlayKeyChoices)) ChoosePlayKeys(kPlayKeyChoices[choice].keys);
    return;
  }
  if (command >= kMenuPlayModeBase) {
    const int slot = (command - kMenuPlayModeBase) / 10;
    const int mode = (command - kMenuPlayModeBase) % 10;
    if (slot < kSlotCount && mode <= static_cast<int>(PlayMode::Toggle))
      ChoosePlayMode(slot, static_cast<PlayMode>(mode));
    return;
  }
  if (command >= kMenuMinKeyTimeBase) {
    ChooseMinKeyTime(command - kMenuMinKeyTimeBase);
    return;
  }
  switch (command) {
    case kMenuKeepMacros:
      // Takes effect at the next start: this run goes on as it began, so
      // that switching it on never writes this run's slots over a file
      // that was not read.
      if (!settingsUsable_) return;
      settings_.keepMacros = !settings_.keepMacros;
      SaveSettings();
      return;
    case kMenuOpenMacros:
      OpenMacrosFile();
      return;
    case kMenuReloadMacros:
      ReloadMacrosFile();
      return;
    case kMenuClearMacros:
      ClearAllMacros();
      return;
    default:
      return;
  }
}

void FormBrondel::ChooseMinKeyTime(std::int32_t ms) {
  if (std::find(std::begin(kMinKeyTimeChoices), std::end(kMinKeyTimeChoices), ms) ==
      std::end(kMinKeyTimeChoices))
    return;
  state_.MinKeyTime = ms;
  settings_.minKeyTime = ms;  // chosen in the window: kept
  SaveSettings();
}

void FormBrondel::ChoosePlayMode(int slot, PlayMode mode) {
  PlayMode& current = state_.Modes.at(static_cast<std::size_t>(slot));
  if (current == mode) return;
  current = mode;
  SaveMacros();
}

void FormBrondel::ChoosePlayKeys(const PlayKeyScans& play) {
  HotkeySet hotkeys = state_.Hotkeys;
  hotkeys.play = play;
  if (hotkeys == state_.Hotkeys) return;
  std::string cannot = "The play keys cannot be ";
  cannot += PlayKeysText(play);
  cannot += ": ";
  if (const std::string clash = HotkeysClash(hotkeys); !clash.empty()) {
    Report({cannot + clash + " (settings.ini, RecordModifier and AbortKey)."}, false);
    return;
  }
  // A list of recorded keys that names one of them is the user's to mend:
  // dropping the key would change the recordings behind their back.
  // "default" and "all" leave the hotkeys out, whichever they are.
  const std::string recorded = RecordKeysText(settings_.recordKeys, state_.Hotkeys);
  RecordKeysValue keys = ParseRecordKeys(recorded, hotkeys);
  if (!keys.refusal.empty()) {
    std::string named;
    for (const std::int16_t scan : settings_.recordKeys)
      if (hotkeys.Has(scan)) {
        named += ' ';
        named += KeyName(scan);
      }
    Report({cannot + "RecordKeys in settings.ini records" + named +
            "; take them out of that line first."},
           false);
    return;
  }
  // The keys that change sides start with their latches clear: a key that
  // was a hotkey is recorded from its next press on, and the other way round.
  for (const HotkeySet* set : {&state_.Hotkeys, &hotkeys})
    for (const std::int16_t scan : set->play) state_.KeyWasDown.at(ToolState::RecorderLatch(scan)) = 0;
  state_.Hotkeys = hotkeys;
  state_.WatchedKeys = WatchedKeysFor(keys.keys, hotkeys);
  settings_.hotkeys = hotkeys;  // chosen in the window: kept
  settings_.recordKeys = std::move(keys.keys);
  ShowHotkeys();
  SaveSettings();
}

void FormBrondel::ShowHotkeys() {
  const std::array<std::string, 3> labels = HotkeyLabels(state_.Hotkeys);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] == hotkeyLabels_[i]) continue;
    hotkeyLabels_[i] = labels[i];
    SkipOnError([&] { view_.SetControlText(kHotkeyLabelNames[i], labels[i]); });
  }
}

void FormBrondel::OpenMacrosFile() {
  if (macrosPath_.empty()) return;
  std::optional<std::string> text;
  const auto readError =
      Try([&] { text = platform_.userFiles.Read(macrosPath_, kMacrosFileMaxBytes); });
  if (readError) {
    // It is there: only a missing file is made, never one that did not read.
    Report({"Brondel cannot read " + macrosPath_ + " (" + ReasonFor(macrosPath_, *readError) +
            "); it is left as it is."},
           false);
  } else if (!text && keepMacros_) {
    SaveMacros();  // something to open
  }
  const auto error = Try([&] { platform_.urls.OpenFile(view_.Handle(), macrosPath_); });
  if (error) Report({"Cannot open " + macrosPath_ + ": " + *error}, false);
}

void FormBrondel::ReloadMacrosFile() {
  if (macrosPath_.empty()) return;
  std::vector<std::string> messages;
  PathKind kind = PathKind::Regular;
  SkipOnError([&] { kind = platform_.userFiles.Kind(macrosPath_); });
  if (kind == PathKind::Missing) {
    messages.push_back("There is no " + macrosPath_ + " to read; the macros stay as they are.");
  } else {
    // Anything but a file that reads leaves the slots as they are.
    LoadMacros(messages, true);
  }
  Report(messages, false);
}

void FormBrondel::ClearAllMacros() {
  bool yes = false;
  SkipOnError([&] {
    yes = platform_.dialogs.Confirm("Clear all twelve macros?", view_.Caption());
  });
  if (!yes) return;
  for (std::string& slot : state_.Macros) slot.clear();
  state_.Modes.fill(PlayMode::Once);  // as a fresh start has them
  renewed_.fill(true);
  SaveMacros();
}

}  // namespace brondel
