// The window's per-user files: settings.ini and the macros file, read at
// start-up, written when they change; and the right-click menu over them.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/form_brondel.h"
#include "macro/macros_file.h"
#include "platform/skip_on_error.h"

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

std::string LineMessage(const std::string& path, int line, const std::string& reason) {
  return path + ", line " + std::to_string(line) + ": " + reason + "; the line is skipped.";
}

}  // namespace

void FormBrondel::LoadUserFiles() {
  state_.MinKeyTime = options_.minKeyTime.value_or(kDefaultMinKeyTime);
  if (options_.noSave) return;  // exactly the start of a program without files
  std::vector<std::string> messages;
  const auto noFolder = Try([&] { folder_ = platform_.userFiles.ConfigFolder(); });
  if (noFolder) {
    folder_.clear();
    messages.push_back("No folder for Brondel's settings (" + *noFolder +
                       "); nothing is kept after this run.");
  } else {
    settingsPath_ = platform_.files.JoinPath(folder_, kSettingsFileName);
    settingsUsable_ = true;
    LoadSettings(messages);
  }
  // A file named on the command line is used whatever the setting says.
  if (options_.macrosFile) {
    macrosPath_ = *options_.macrosFile;
    keepMacros_ = true;
  } else if (!folder_.empty()) {
    macrosPath_ = platform_.files.JoinPath(folder_, kMacrosFileName);
    keepMacros_ = settings_.keepMacros;
  }
  if (keepMacros_) LoadMacros(messages);
  recordingsSaved_ = state_.RecordingsEnded;
  Report(messages, true);
}

void FormBrondel::LoadSettings(std::vector<std::string>& messages) {
  std::optional<std::string> text;
  if (const auto error = Try([&] { text = platform_.userFiles.Read(settingsPath_); })) {
    messages.push_back(settingsPath_ + " cannot be read (" + *error +
                       "); the defaults are used.");
  } else if (text) {
    std::vector<ConfigProblem> problems;
    settings_ = ParseSettings(*text, problems);
    for (const ConfigProblem& problem : problems)
      messages.push_back(settingsPath_ + ", line " + std::to_string(problem.line) +
                         ": " + problem.reason + "; the default is used.");
  }
  if (!options_.minKeyTime) state_.MinKeyTime = settings_.minKeyTime;
  if (settings_.adjustTiming != view_.SliderValue()) {
    SkipOnError([&] { view_.SetSliderValue(settings_.adjustTiming); });
    HScroll1_Change();
  }
}

void FormBrondel::SaveSettings() {
  if (!settingsUsable_) return;
  settings_.adjustTiming = view_.SliderValue();
  const auto error = Try([&] {
    platform_.userFiles.MakeFolder(folder_);
    AtomicWrite(platform_.userFiles, settingsPath_, FormatSettings(settings_));
  });
  if (error) Report({"Cannot write " + settingsPath_ + ": " + *error + "."}, true);
}

bool FormBrondel::LoadMacros(std::vector<std::string>& messages) {
  std::optional<std::string> text;
  auto error = Try([&] { text = platform_.userFiles.Read(macrosPath_); });
  if (!error && !text) return true;  // no file yet: empty slots
  ParsedMacrosFile parsed;
  if (!error) {
    parsed = ParseMacrosFile(*text);
    if (!parsed.recognised)
      error = "its first line is not \"" + std::string(kMacrosFileVersionLine) + "\"";
  }
  if (error) {
    // Kept aside, so that the next recording does not write over what the
    // user may still want from it.
    const std::string aside = macrosPath_ + ".bad";
    const auto renameError = Try([&] { platform_.userFiles.Rename(macrosPath_, aside); });
    if (renameError) {
      keepMacros_ = false;
      messages.push_back(macrosPath_ + " cannot be read (" + *error +
                         ") nor kept aside (" + *renameError +
                         "); the macros are not read or written in this run.");
    } else {
      messages.push_back(macrosPath_ + " cannot be read (" + *error +
                         "); it was kept as " + aside + " and the macros start empty.");
    }
    return false;
  }
  for (const MacrosFileProblem& problem : parsed.problems)
    messages.push_back(LineMessage(macrosPath_, problem.line, problem.reason));
  state_.Macros = std::move(parsed.macros);
  return true;
}

void FormBrondel::SaveMacros() {
  if (!keepMacros_) return;
  const auto error = Try([&] {
    if (!options_.macrosFile) platform_.userFiles.MakeFolder(folder_);
    AtomicWrite(platform_.userFiles, macrosPath_, FormatMacrosFile(state_.Macros));
  });
  if (error)
    Report({"Cannot save the macros to " + macrosPath_ + ": " + *error +
            ". The file keeps what it held before."},
           true);
}

void FormBrondel::SaveMacrosAfterRecording() {
  recordingsSaved_ = state_.RecordingsEnded;
  SaveMacros();
}

void FormBrondel::Report(const std::vector<std::string>& messages, bool boxOnce) {
  if (messages.empty()) return;
  std::string text;
  for (const std::string& message : messages) {
    platform_.userFiles.LogError("brondel: " + message);
    if (!text.empty()) text += "\r\n";
    text += message;
  }
  if (boxOnce && reportedInBox_) return;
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
  const bool files = !macrosPath_.empty();
  return {minKeyTime,
          checkable(kMenuKeepMacros, "Keep macros between runs", settings_.keepMacros,
                    settingsUsable_),
          separator,
          command(kMenuOpenMacros, "Open macros file", files),
          command(kMenuReloadMacros, "Reload macros file", files),
          separator,
          command(kMenuClearMacros, "Clear all macros")};
}

void FormBrondel::ContextMenu_Click(int command) {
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

void FormBrondel::OpenMacrosFile() {
  if (macrosPath_.empty()) return;
  std::optional<std::string> text;
  const bool exists = !Try([&] { text = platform_.userFiles.Read(macrosPath_); }) && text;
  if (!exists && keepMacros_) SaveMacros();  // something to open
  const auto error = Try([&] { platform_.urls.OpenFile(view_.Handle(), macrosPath_); });
  if (error) Report({"Cannot open " + macrosPath_ + ": " + *error}, false);
}

void FormBrondel::ReloadMacrosFile() {
  if (macrosPath_.empty()) return;
  std::vector<std::string> messages;
  std::optional<std::string> text;
  const auto error = Try([&] { text = platform_.userFiles.Read(macrosPath_); });
  if (!error && !text) {
    messages.push_back("There is no " + macrosPath_ + " to read; the macros stay as they are.");
  } else {
    // On a file that cannot be read, the slots stay as they are.
    const auto before = state_.Macros;
    if (!LoadMacros(messages)) state_.Macros = before;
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
  SaveMacros();
}

}  // namespace brondel
