#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/context_menu.h"
#include "app/held_dialogs.h"
#include "app/user_config.h"
#include "input/dinput.h"
#include "macro/macro_context.h"
#include "macro/macros_file.h"
#include "macro/tool_state.h"
#include "platform/form_view.h"
#include "platform/platform.h"

namespace brondel {

// The main window's logic: its tool state, its start-up and its event
// handlers. The toolkit window owns one of these and forwards its events.
class FormBrondel {
 public:
  FormBrondel(const Platform& platform, FormView& view);

  // What the command line asked for; before Form_Load.
  void SetStartOptions(StartOptions options) { options_ = std::move(options); }

  // Window events, each named control_event after the layout table's
  // controls (HScroll1 the timing slider, Timer1 the 1 ms poll). Form_Load
  // returns false when another copy of the program runs: the caller then
  // ends the program without showing the window.
  bool Form_Load();
  void Form_Unload();
  void HScroll1_Change();
  void lblCredits_Click();
  void Timer1_Timer();
  // Shows the message boxes the last tick raised (HeldDialogs). The
  // toolkit window calls it once the tick is over and its guard lifted, so
  // that ticks go on while a box is open. Boxes are dropped unshown once
  // the program is asked to end.
  void ShowHeldMessages();
  // Asked by the window right after each Timer1 tick: whether that tick
  // leaves nothing for another one to do, so that the timer may rest until
  // a key moves (TimerRest).
  bool TimerMayRest() const;
  void btnStart_Click();
  // The right-click menu as it stands now, and the choice of one of its
  // commands.
  std::vector<MenuEntry> ContextMenu();
  void ContextMenu_Click(int command);

  // The window's procedures.
  void InitForm();
  void RecordKeys();
  void PlayKeys(std::int16_t triggerKey);
  void StartEmulator();
  std::string GetRegistryString(std::uint32_t root, std::string_view keyName,
                                std::string_view valueName);
  void SetScrollLock(std::int16_t state);

  // The per-user files this run uses; empty when it uses none.
  const std::string& MacrosPath() const { return macrosPath_; }
  const std::string& SettingsPath() const { return settingsPath_; }
  // Whether this run reads and writes the macros file.
  bool KeepsMacros() const { return keepMacros_; }

  ToolState& State() { return state_; }
  DInput& Keyboard() { return input_; }

 private:
  MacroContext Context();

  // The per-user files (form_brondel_files.cc).
  // Finds the configuration folder and locks it for this run; false when
  // another copy of the program holds it (this one then ends).
  bool TakeConfigFolder();
  void LoadUserFiles();
  void LoadSettings(std::vector<std::string>& messages);
  void SaveSettings();
  // What reading the macros file came to.
  enum class MacrosRead {
    Loaded,     // into the slots (some lines may have been skipped)
    Missing,    // no file yet
    KeptAside,  // not a macros file: moved aside under a new name
    LeftAlone,  // not read (not a regular file, too large, a read error):
                // left in place, and the macros are not saved in this run
  };
  MacrosRead LoadMacros(std::vector<std::string>& messages, bool reload);
  // Moves the unreadable file `target` to the first free name of
  // target.bad, target.bad.2, ...; the name, or the error.
  std::string KeepAside(const std::string& target);
  void SaveMacros();
  void SaveMacrosAfterRecording();
  // Puts `text` on the status line, Label7: what it shows between ticks.
  void ShowStatus(std::string_view text);
  // In a Wayland session on the X11 backend: where the keys work
  // (wayland_notice.h).
  void SayWaylandNotice();
  // Says, after a tick, whether its playback's keys were refused.
  void ReportPlayback();
  // The status line says why the keyboard cannot be read, while it cannot.
  void ShowReadError();
  void OpenMacrosFile();
  void ReloadMacrosFile();
  void ClearAllMacros();
  void ChooseMinKeyTime(std::int32_t ms);
  // Sets how the slot `slot` (0..11) plays, and keeps it in the macros file.
  void ChoosePlayMode(int slot, PlayMode mode);
  // Makes `play` the play keys of slots 1..12, and keeps them in
  // settings.ini; refused, and said, where they clash with the other keys.
  void ChoosePlayKeys(const PlayKeyScans& play);
  // The window's lines about the hotkeys name the ones in use.
  void ShowHotkeys();
  // Each message goes to standard error; the box shows them all at once,
  // unless `boxOnce` and a box for files was already shown in this run.
  void Report(const std::vector<std::string>& messages, bool boxOnce);

  HeldDialogs heldDialogs_;  // before platform_, which hands it out
  Platform platform_;
  FormView& view_;
  ToolState state_;
  DInput input_;

  StartOptions options_;
  std::array<std::string, 3> hotkeyLabels_ = HotkeyLabels(kDefaultHotkeys);  // as shown
  Settings settings_;  // as settings.ini holds them, or will
  bool settingsUsable_ = false;
  bool keepMacros_ = false;  // this run reads and writes macrosPath_
  // Saving is off only because macrosPath_ could not be read: a reload
  // that reads it turns saving back on.
  bool macrosUnread_ = false;
  // The last save of the macros did not land: the window's end tries once
  // more, so that a moment's trouble (a full disk since freed, a file held
  // by another program) does not lose this run's recordings.
  bool macrosSaveFailed_ = false;
  bool unloading_ = false;  // messages go to standard error only
  std::string folder_;
  std::string settingsPath_;
  std::string macrosPath_;
  std::uint32_t recordingsSaved_ = 0;
  bool reportedInBox_ = false;
  bool folderTaken_ = false;   // TakeConfigFolder has run
  bool folderLocked_ = false;  // this run may write in folder_
  bool folderBusy_ = false;    // another copy holds folder_
  // folder_ cannot be written (a read-only folder or disk): its files are
  // read, and nothing is written in it in this run.
  bool folderReadOnly_ = false;
  std::vector<std::string> folderMessages_;  // said with the files' messages
  std::string settingsText_;  // settings.ini as read or last written
  // The macros file's lines as read or last written, and the slots
  // recorded or cleared since: what a save keeps and what it replaces.
  std::vector<MacrosFileLine> macrosLayout_;
  std::array<bool, kSlotCount> renewed_{};
  // The file's text as read or last written (none: no file then), and the
  // slots it holds: a save compares the file on disk with the first and
  // keeps the second for the slots this run did not change.
  std::optional<std::string> macrosText_;
  std::array<std::string, kSlotCount> fileMacros_;
  PlayModes fileModes_{};
  // The slots in memory then: any that differ now were changed in this run.
  std::array<std::string, kSlotCount> syncedMacros_;
  PlayModes syncedModes_{};
  std::uint32_t playbacksReported_ = 0;
  bool statusSaysRefused_ = false;
  bool refusalBoxShown_ = false;
  std::string shownReadError_;
  // The status line's text between ticks, and whether a tick put what it
  // was doing there instead.
  std::string status_;
  bool activityShown_ = false;
  // What the status line says when nothing else is to be said: the
  // layout's text, or the Wayland notice.
  std::string restingStatus_;
};

}  // namespace brondel
