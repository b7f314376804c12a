#include "app/form_brondel.h"

#include <string>

#include "app/form_layout.h"
#include "app/timer_rest.h"
#include "app/wayland_notice.h"
#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "launcher/launcher.h"
#include "macro/dispatcher.h"
#include "macro/macro_format.h"
#include "macro/player.h"
#include "macro/recorder.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

// Windows keeps the keys of a program from one that runs with higher
// rights (as administrator); the keys then vanish, often with every send
// reported as a success. The status line says so after each such playback,
// a box once per run with the way out.
constexpr std::string_view kKeysRefusedStatus = "Keys blocked: the game runs as admin";
constexpr std::string_view kKeysRefusedText =
    "Windows did not let Brondel's keys reach the focused program. This "
    "happens when that program runs as administrator and Brondel does not."
    "\r\n\r\nRun both at the same level: start Brondel as administrator too, "
    "or the game without it.";

// The same services, the boxes through `dialogs`.
Platform WithDialogs(const Platform& p, MessageDialog& dialogs) {
  return Platform{p.keyboard, p.injector,     p.clock,     p.keyStates,
                  p.beeper,   dialogs,        p.windows,   p.programs,
                  p.files,    p.registry,     p.urls,      p.instanceLock,
                  p.userFiles, p.abort};
}

}  // namespace

FormBrondel::FormBrondel(const Platform& platform, FormView& view)
    : heldDialogs_(platform.dialogs),
      platform_(WithDialogs(platform, heldDialogs_)),
      view_(view),
      input_(platform.keyboard, platform_.dialogs, kAppTitle) {
  if (const ControlLayout* label = FindControl("Label7")) status_ = label->text;
  restingStatus_ = status_;
}

bool FormBrondel::Form_Load() {
  bool alone = true;
  // A lock that cannot even be asked about must not keep the program from
  // starting.
  SkipOnError([&] { alone = platform_.instanceLock.TryAcquire(); });
  if (!alone) return false;
  // Its files are another copy's while that copy runs (it may have been
  // started with other runtime folders, where the lock above lives).
  if (!TakeConfigFolder()) {
    platform_.userFiles.LogError("brondel: another Brondel keeps its files in " +
                                 Printable(folder_) + "; this one ends.");
    return false;
  }
  InitForm();
  return true;
}

void FormBrondel::InitForm() {
  SkipOnError([&] { SetScrollLock(0); });
  state_.CurrentKey = 113;
  state_.WatchedKeys = WatchedKeysFor(DefaultRecordedKeys());
  state_.DownMark = std::string(1, kDownMarkCode);
  state_.UpMark = std::string(1, kUpMarkCode);
  SkipOnError([&] {
    state_.EmulatorPath = FindEmulatorInProgramFolder(platform_.files);
  });
  state_.EmulatorPathIsFile = !state_.EmulatorPath.empty();
  if (state_.EmulatorPath.empty()) {
    SkipOnError([&] {
      state_.EmulatorPath = GetRegistryString(kHkeyLocalMachine, kEmulatorKey,
                                              kEmulatorValue);
    });
  }
  SkipOnError([&] { input_.InitKeyboard(view_.Handle()); });
  // Last, so that what the files say comes after the keyboard's message.
  LoadUserFiles();
  // After the files: settings.ini says whether the box was shown.
  SayWaylandNotice();
}

void FormBrondel::SayWaylandNotice() {
  const WaylandNotice notice = DecideWaylandNotice(
      {options_.waylandOnX11, settings_.waylandNoticeShown, settingsUsable_});
  if (!notice.statusLine) return;
  platform_.userFiles.LogError(kWaylandLogLine);
  restingStatus_ = kWaylandStatus;
  ShowStatus(restingStatus_);
  if (!notice.box) return;
  SkipOnError([&] {
    platform_.dialogs.Show(kWaylandBoxText, kMessageInformation, kAppTitle);
  });
  if (!notice.remember) return;
  settings_.waylandNoticeShown = true;
  SaveSettings();
}

void FormBrondel::Form_Unload() {
  SkipOnError([&] { input_.ReleaseKeyboard(); });
  // The slider is kept when the window closes, not at each of its steps.
  if (settingsUsable_ && view_.SliderValue() != settings_.adjustTiming) SaveSettings();
}

void FormBrondel::HScroll1_Change() {
  view_.SetControlText("lblTiming", "Adjust Timing: " +
                                        std::to_string(view_.SliderValue()) +
                                        " Ticks");
}

void FormBrondel::lblCredits_Click() {
  const CreditsTexts& credits = Credits();
  SkipOnError([&] {
    platform_.dialogs.Show(std::string(credits.notice) + "\r\n" +
                               std::string(credits.url),
                           kMessageInformation, view_.Caption());
  });
  SkipOnError([&] { platform_.urls.Open(view_.Handle(), credits.url); });
}

void FormBrondel::Timer1_Timer() {
  MacroContext context = Context();
  heldDialogs_.Hold();
  brondel::Timer1_Timer(context);
  if (activityShown_) {
    // The recording or playback is over: the line says what it said.
    activityShown_ = false;
    SkipOnError([&] { view_.SetControlText("Label7", status_); });
  }
  if (!state_.PlaybackError.empty()) {
    const std::string line = "The playback of F" + std::to_string(state_.CurrentKey - 111) +
                             " stopped: " + Printable(state_.PlaybackError) + ".";
    state_.PlaybackError.clear();
    platform_.userFiles.LogError("brondel: " + line);
    ShowStatus(line);
    // The error took the refusal's place: a playback that got through has
    // nothing to put back over it.
    statusSaysRefused_ = false;
  }
  if (state_.RecordingsEnded != recordingsSaved_) SaveMacrosAfterRecording();
  if (state_.PlaybacksEnded != playbacksReported_) ReportPlayback();
  heldDialogs_.Release();
  ShowReadError();
}

void FormBrondel::ReportPlayback() {
  playbacksReported_ = state_.PlaybacksEnded;
  if (!state_.LastPlaybackRefused) {
    // A playback that got through: the status line as it was.
    if (statusSaysRefused_) {
      ShowStatus(restingStatus_);
      statusSaysRefused_ = false;
    }
    return;
  }
  ShowStatus(kKeysRefusedStatus);
  statusSaysRefused_ = true;
  if (refusalBoxShown_) return;
  refusalBoxShown_ = true;
  SkipOnError([&] {
    platform_.dialogs.Show(kKeysRefusedText, kMessageExclamation, kAppTitle);
  });
}

void FormBrondel::ShowReadError() {
  // A keyboard that cannot be read makes every hotkey silent: say so where
  // the user looks, and put the usual text back once reads work again.
  if (input_.ReadError() == shownReadError_) return;
  shownReadError_ = input_.ReadError();
  ShowStatus(!shownReadError_.empty() ? "Cannot read the keyboard: " + shownReadError_
                                      : restingStatus_);
}

void FormBrondel::ShowStatus(std::string_view text) {
  status_ = text;
  SkipOnError([&] { view_.SetControlText("Label7", text); });
}

void FormBrondel::ShowHeldMessages() {
  heldDialogs_.ShowHeld(platform_.abort.Raised());
}

bool FormBrondel::TimerMayRest() const {
  return TimerRest(state_, input_).MayRest();
}

void FormBrondel::btnStart_Click() { StartEmulator(); }

void FormBrondel::RecordKeys() {
  MacroContext context = Context();
  brondel::RecordKeys(context);
}

void FormBrondel::PlayKeys(std::int16_t triggerKey) {
  MacroContext context = Context();
  brondel::PlayKeys(context, triggerKey);
}

void FormBrondel::StartEmulator() {
  brondel::StartEmulator(state_.EmulatorPath, state_.EmulatorPathIsFile,
                         platform_.windows, platform_.programs,
                         platform_.dialogs, kAppTitle);
}

std::string FormBrondel::GetRegistryString(std::uint32_t root,
                                           std::string_view keyName,
                                           std::string_view valueName) {
  return brondel::GetRegistryString(platform_.registry, platform_.dialogs,
                                    kAppTitle, root, keyName, valueName);
}

void FormBrondel::SetScrollLock(std::int16_t state) {
  brondel::SetScrollLock(platform_.keyStates, state);
}

MacroContext FormBrondel::Context() {
  // Painted at the wait's first look at the window, as an uncovered part
  // is: not before the first key goes out.
  auto showActivity = [this](std::string_view text) {
    activityShown_ = true;
    view_.SetControlText("Label7", text);
  };
  return MacroContext{state_,           input_,           platform_.keyStates,
                      platform_.clock,  platform_.injector, platform_.beeper,
                      view_,            platform_.abort,  showActivity};
}

}  // namespace brondel
