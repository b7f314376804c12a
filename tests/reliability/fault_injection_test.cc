// Every platform call of start-up, a recording, a playback, a timer tick and
// the window's buttons made to fail in turn, and keyboard reads failing on
// and off: whatever fails, the program carries on in a defined state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/form_layout.h"
#include "launcher/launcher.h"
#include "macro/recorder.h"
#include "platform/system_error.h"
#include "support/fail_each_call.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"
#include "support/registry_fixture.h"

namespace brondel::reliability {
namespace {

// Loads the window with the keyboard open and every call working.
void Loaded(FakeRig& rig) {
  rig.fake.files.folders[rig.fake.files.programFolder] = {{"vgs.exe"}};
  rig.Load();
}

// Checks shared by every tick: the timer is on again after it (unless that
// very switch failed) and no box was shown, but the one that says the
// macros could not be saved after a recording.
void CheckTickEnd(FakeRig& rig, const std::string& failed) {
  EXPECT_EQ(rig.fake.view.timerEnabled, failed != "timer-on");
  if (failed.rfind("file-", 0) == 0) {
    ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.fake.dialogs.shown[0].text.rfind("Cannot save the macros", 0), 0u);
  } else {
    EXPECT_TRUE(rig.fake.dialogs.shown.empty());
  }
}

// How the events of a run with one failing injection must relate to the
// clean run's: the same up to the failure, then only releases.
void CheckPrefixThenReleases(const FakeInjector& run, const FakeInjector& clean) {
  std::size_t same = 0;
  while (same < run.events.size() && same < clean.events.size() &&
         run.events[same] == clean.events[same])
    ++same;
  for (std::size_t i = same; i < run.events.size(); ++i)
    EXPECT_NE(run.events[i].flags & kKeyEventKeyUp, 0u)
        << "event " << i << " after the failure is a release";
}

TEST(FaultInjection, StartUp) {
  struct Setup {
    const char* name;
    bool inFolder;  // else found in the registry
  };
  for (const Setup& s : {Setup{"start-up, emulator in the folder", true},
                         Setup{"start-up, emulator in the registry", false}}) {
    const auto setup = [&](FakeRig& rig) {
      rig.fake.keyStates.table[145] = 1;  // the light was on
      rig.fake.files.folders[rig.fake.files.programFolder] =
          s.inFolder ? std::vector<FakeFile>{{"vgs", true}, {"vgs.exe"}}
                     : std::vector<FakeFile>{{"readme.txt"}};
      PutEmulatorInRegistry(rig.fake.registry);
    };
    const auto action = [](FakeRig& rig) { EXPECT_TRUE(rig.form.Form_Load()); };
    const auto check = [&](FakeRig& rig, FakeRig& clean, const std::string& failed) {
      const ToolState& state = rig.form.State();
      EXPECT_EQ(state.CurrentKey, 113);
      EXPECT_EQ(state.DownMark, "\x01");
      EXPECT_EQ(state.WatchedKeys[0], 30);
      EXPECT_EQ(rig.fake.keyStates.ScrollLockEntryOn(),
                failed == "keystate-set scroll=0");
      EXPECT_EQ(rig.form.Keyboard().IsOpen(), failed != "keyboard-open");

      // A failed folder search falls back to the registry; a failed
      // registry read leaves no path.
      const bool searchFailed =
          failed == "program-folder" || failed == "first-match *vgs.exe";
      const bool readFailed = failed == "reg-open" || failed == "reg-query";
      std::string expected = clean.form.State().EmulatorPath;
      if (s.inFolder && searchFailed) expected = kRegistryEmulatorPath;
      if (!s.inFolder && readFailed) expected.clear();
      EXPECT_EQ(state.EmulatorPath, expected);

      // The boxes: the keyboard's failure and the close failure, once each.
      std::vector<ShownMessage> boxes;
      if (failed == "reg-close")
        boxes.push_back({"RegCloseKey Failed: " + std::string(kEmulatorKey),
                         kMessageExclamation, "Brondel"});
      if (failed == "keyboard-open")
        boxes.push_back({"keyboard-open failed", kMessageOkOnly, "Brondel"});
      // The per-user files: one box saying what could not be read; the
      // window opens all the same, with empty slots.
      if (failed == "config-folder" || failed.rfind("file-read", 0) == 0) {
        ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
        const std::string& text = rig.fake.dialogs.shown[0].text;
        EXPECT_TRUE(text.rfind("No folder for Brondel's settings (config-folder failed)", 0) == 0 ||
                    text.find(" cannot be read (" + failed + " failed)") != std::string::npos)
            << text;
        return;
      }
      // A folder that cannot be made or locked: said, and nothing kept.
      if (failed.rfind("file-mkdir", 0) == 0 || failed.rfind("file-lock", 0) == 0) {
        ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
        EXPECT_NE(rig.fake.dialogs.shown[0].text.find(" cannot be used (" + failed + " failed)"),
                  std::string::npos)
            << rig.fake.dialogs.shown[0].text;
        EXPECT_TRUE(rig.form.MacrosPath().empty());
        return;
      }
      EXPECT_EQ(rig.fake.dialogs.shown, boxes);
    };
    EXPECT_GE(FailEachCallInTurn(s.name, setup, action, check), 5);
  }
}

TEST(FaultInjection, RecordingInATick) {
  const auto setup = [](FakeRig& rig) {
    Loaded(rig);
    FakeKeyboard& keyboard = rig.fake.keyboard;
    keyboard.Hold(scan::Shift, 0, 30);
    keyboard.Hold(scan::F5, 0, 40);
    keyboard.Hold(scan::A, 100, 220);
    keyboard.Hold(scan::Up, 150, 160);
    keyboard.Down(scan::F5, 300);
  };
  const auto action = [](FakeRig& rig) { rig.Tick(); };
  const auto check = [](FakeRig& rig, FakeRig& clean, const std::string& failed) {
    CheckTickEnd(rig, failed);
    // Scroll Lock goes off at the end unless that very write failed; no
    // failing call changes what was recorded.
    EXPECT_EQ(rig.fake.keyStates.ScrollLockEntryOn(), failed == "keystate-set scroll=0");
    EXPECT_EQ(rig.Slot(vk::F5), clean.Slot(vk::F5));
    EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), "+A +Up -Up -A");
    EXPECT_EQ(rig.fake.beeper.beeps, failed == "beep" ? 2 : 3);
    EXPECT_EQ(rig.form.State().CurrentKey, vk::F5);
    EXPECT_TRUE(rig.fake.injector.events.empty());
  };
  EXPECT_GE(FailEachCallInTurn("recording in a tick", setup, action, check), 8);
}

TEST(FaultInjection, PlaybackInATick) {
  // S is still down at the end of the slot: the player lets it go itself.
  const std::string slot = MacroOf("+A |350| +S |330| -A");
  const auto setup = [&](FakeRig& rig) {
    Loaded(rig);
    rig.Slot(vk::F5) = slot;
    rig.fake.keyboard.Hold(scan::F5, 0, 5);
  };
  const auto action = [](FakeRig& rig) { rig.Tick(); };
  const auto check = [&](FakeRig& rig, FakeRig& clean, const std::string& failed) {
    CheckTickEnd(rig, failed);
    EXPECT_EQ(rig.Slot(vk::F5), slot);
    EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
    if (failed != "inject") {
      EXPECT_EQ(SentKeys(rig.fake.injector), "+A +S -A -S");
      EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
      return;
    }
    CheckPrefixThenReleases(rig.fake.injector, clean.fake.injector);
    EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << SentKeys(rig.fake.injector);
  };
  EXPECT_GE(FailEachCallInTurn("playback in a tick", setup, action, check), 80);
}

// One failing injection among the 20 of a closing release does not keep
// the other 19 from being tried: one that gets through lets the key go.
TEST(FaultInjection, AFailedClosingReleaseIsStillTriedAgain) {
  FakeRig rig;
  Loaded(rig);
  rig.Slot(vk::F5) = MacroOf("+S");
  rig.fake.view.slider = 0;
  // Calls of the playback: the Scroll Lock get and set, 20 presses, then
  // the closing release's first injection.
  rig.fake.system.failAt = rig.fake.system.calls + 2 + 20 + 1;
  EXPECT_ANY_THROW(rig.form.PlayKeys(vk::F5));
  EXPECT_EQ(rig.fake.system.lastFailure, "inject");
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty())
      << "S stays down: " << SentKeys(rig.fake.injector);
}

TEST(FaultInjection, QuietTicks) {
  struct Setup {
    const char* name;
    std::function<void(FakeRig&)> keys;
  };
  const Setup setups[] = {
      {"tick with nothing pressed", [](FakeRig&) {}},
      {"tick with an empty slot's key", [](FakeRig& rig) {
         rig.fake.keyboard.Hold(scan::F5, 0, 5);
       }},
      {"tick with the key still latched", [](FakeRig& rig) {
         rig.fake.keyboard.Hold(scan::F5, 0, 5);
         rig.form.State().KeyWasDown[vk::F5] = -1;
         rig.Slot(vk::F5) = MacroOf("+A");
       }},
  };
  for (const Setup& s : setups) {
    const auto setup = [&](FakeRig& rig) {
      Loaded(rig);
      s.keys(rig);
    };
    const auto action = [](FakeRig& rig) { rig.Tick(); };
    const auto check = [](FakeRig& rig, FakeRig&, const std::string& failed) {
      CheckTickEnd(rig, failed);
      EXPECT_TRUE(rig.fake.injector.events.empty());
      EXPECT_EQ(rig.fake.beeper.beeps, 0);
    };
    EXPECT_GE(FailEachCallInTurn(s.name, setup, action, check), 2);
  }
}

TEST(FaultInjection, StartButton) {
  struct Setup {
    const char* name;
    bool running;  // the emulator's window exists
  };
  for (const Setup& s : {Setup{"start button, emulator running", true},
                         Setup{"start button, emulator not running", false}}) {
    const auto setup = [&](FakeRig& rig) {
      Loaded(rig);
      if (s.running) rig.fake.windows.byTitle[std::string(kEmulatorTitle)] = 0x42;
    };
    const auto action = [](FakeRig& rig) { rig.form.btnStart_Click(); };
    const auto check = [&](FakeRig& rig, FakeRig&, const std::string& failed) {
      EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << SentKeys(rig.fake.injector);
      // Not finding the running window's handle counts as not running.
      const bool starts = !s.running || failed == "find-window";
      const std::string command = "C:\\Games\\Brondel\\vgs.exe";
      const bool startFailed = failed == "start-file " + command + " style=1";
      EXPECT_EQ(rig.fake.programs.startedFiles,
                starts && !startFailed ? std::vector<std::string>{command}
                                       : std::vector<std::string>{});
      // A start that failed is told; so is a start made because no window
      // could be looked for (the button cannot bring it forward either).
      const bool told = startFailed || (failed == "find-window" && starts);
      EXPECT_EQ(rig.fake.dialogs.shown.size(), told ? 1u : 0u);
    };
    EXPECT_GE(FailEachCallInTurn(s.name, setup, action, check), 2);
  }
}

TEST(FaultInjection, CreditsAndUnload) {
  const auto check = [](FakeRig& rig, FakeRig&, const std::string&) {
    EXPECT_TRUE(rig.fake.injector.events.empty());
  };
  const auto credits = [](FakeRig& rig) { rig.form.lblCredits_Click(); };
  const auto creditsCheck = [](FakeRig& rig, FakeRig&, const std::string& failed) {
    const std::string open = "open-url " + std::string(Credits().url);
    const auto& journal = rig.fake.system.journal;
    EXPECT_EQ(journal.back(), open) << "the page is opened even when the box fails";
    EXPECT_EQ(rig.fake.dialogs.shown.size(), failed.rfind("dialog", 0) == 0 ? 0u : 1u);
  };
  EXPECT_EQ(FailEachCallInTurn("credits click", Loaded, credits, creditsCheck), 2);
  const auto unload = [](FakeRig& rig) { rig.form.Form_Unload(); };
  EXPECT_EQ(FailEachCallInTurn("unload", Loaded, unload, check), 1);
}

TEST(FaultInjection, SliderChangePassesAFailedLabelUpdateOn) {
  // The slider's handler has no handling of its own: its one call failing
  // reaches the toolkit window, as a SystemError and nothing else, with the
  // label as it was. (The Win32 window catches it where it forwards the
  // event; a Qt label's text cannot fail to be set.)
  FakeRig rig;
  Loaded(rig);
  rig.fake.view.slider = 1234;
  rig.form.HScroll1_Change();
  EXPECT_EQ(rig.fake.view.texts["lblTiming"], "Adjust Timing: 1234 Ticks");
  rig.fake.view.slider = 0;
  rig.fake.system.failAt = rig.fake.system.calls + 1;
  EXPECT_THROW(rig.form.HScroll1_Change(), SystemError);
  EXPECT_EQ(rig.fake.view.texts["lblTiming"], "Adjust Timing: 1234 Ticks");
}

// --- keyboard reads failing on and off ---

// Reads fail by their number counted from the start of the action.
using ReadPattern = std::function<bool(std::uint64_t)>;

struct ReadCase {
  const char* name;
  ReadPattern fails;
  const char* events;      // what the slot, or the playback, holds after
  std::uint64_t endsBy;    // virtual ms from the start of the action
};

void FailReadsFrom(FakeRig& rig, const ReadPattern& pattern) {
  const std::uint64_t start = rig.fake.keyboard.reads;
  rig.fake.keyboard.readFails = [start, pattern](std::uint64_t number) {
    // Past a million reads every read fails: a loop that ignores that
    // still ends by the failed-read limit, so the test cannot hang.
    return number - start > 1'000'000 || pattern(number - start);
  };
}

TEST(ReadFailures, DuringARecording) {
  // Shift + F5 seen by the tick's read (read 1), which then records: A held
  // 100..220, Up 150..160, Enter 400..700, and F5 again at 800; one read per
  // ms. A failed read leaves the key flags as the last good read set them.
  const ReadCase cases[] = {
      {"never", [](std::uint64_t) { return false; }, "+A +Up -Up -A +Enter -Enter", 803},
      {"every other read", [](std::uint64_t n) { return n % 2 == 0; },
       "+A +Up -Up -A +Enter -Enter", 804},
      {"runs of 8 in every 20", [](std::uint64_t n) { return n % 20 >= 12; },
       "+A +Up -Up -A +Enter -Enter", 811},
      {"all from read 300 on", [](std::uint64_t n) { return n >= 300; },
       "+A +Up -Up -A", 1303},
      {"all after the first", [](std::uint64_t n) { return n > 1; }, "", 1003},
      {"all after the first but every 500th",
       [](std::uint64_t n) { return n > 1 && n % 500 != 0; }, "+Enter -Enter", 1003},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRig rig;
    Loaded(rig);
    FakeKeyboard& keyboard = rig.fake.keyboard;
    keyboard.Hold(scan::Shift, 0, 30);
    keyboard.Hold(scan::F5, 0, 40);
    keyboard.Hold(scan::A, 100, 220);
    keyboard.Hold(scan::Up, 150, 160);
    keyboard.Hold(scan::Enter, 400, 700);
    keyboard.Down(scan::F5, 800);
    FailReadsFrom(rig, c.fails);
    EXPECT_NO_THROW(rig.Tick());
    EXPECT_EQ(rig.fake.beeper.beeps, 3) << "it recorded";
    EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), c.events);
    EXPECT_LE(rig.fake.clock.ElapsedMs(), c.endsBy);
    EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
    EXPECT_TRUE(rig.fake.view.timerEnabled);
  }
}

TEST(ReadFailures, DuringAPlayback) {
  // Waits of 100 ms at one read per ms; a failed read ends the playback at
  // the wait it falls in, and what was pressed is let go.
  const ReadCase cases[] = {
      {"never", [](std::uint64_t) { return false; }, "+A -A +S -S", 202},
      {"the first read", [](std::uint64_t n) { return n == 1; }, "+A -A", 1},
      {"one read in the first wait", [](std::uint64_t n) { return n == 60; },
       "+A -A", 60},
      {"one read in the second wait", [](std::uint64_t n) { return n == 150; },
       "+A -A +S -S", 150},
      {"every other read", [](std::uint64_t n) { return n % 2 == 0; },
       "+A -A", 2},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRig rig;
    Loaded(rig);
    rig.Slot(vk::F5) = MacroOf("+A |100| -A +S |100| -S");
    rig.fake.view.slider = 0;
    FailReadsFrom(rig, c.fails);
    const std::uint64_t start = rig.fake.clock.ElapsedMs();
    if (std::string(c.name) == "never") {
      EXPECT_NO_THROW(rig.form.PlayKeys(vk::F5));
    } else {
      EXPECT_ANY_THROW(rig.form.PlayKeys(vk::F5));
    }
    EXPECT_EQ(SentKeys(rig.fake.injector), c.events);
    EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
    EXPECT_LE(rig.fake.clock.ElapsedMs() - start, c.endsBy);
  }
}

TEST(ReadFailures, OnAndOffAcrossTicks) {
  // The keyboard drops out now and then over a minute of use: recordings and
  // playbacks still start, end and leave nothing down.
  FakeRig rig;
  Loaded(rig);
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.readFails = [](std::uint64_t n) { return (n / 37) % 5 == 3; };
  rig.fake.system.journaling = false;
  for (int round = 0; round < 20; ++round) {
    const double t = 100 + round * 3000.0;
    keyboard.Hold(scan::Shift, t, t + 30);          // record F5...
    keyboard.Hold(scan::F5, t, t + 40);
    keyboard.Hold(scan::W, t + 100, t + 300);
    keyboard.Hold(scan::D, t + 200, t + 400);
    keyboard.Hold(scan::F5, t + 600, t + 650);      // ...stop...
    keyboard.Hold(scan::F5, t + 1000, t + 1050);    // ...and play it
  }
  rig.RunUntil(20 * 3000 + 2000);
  EXPECT_TRUE(rig.fake.view.timerEnabled);
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
  EXPECT_FALSE(rig.fake.injector.events.empty());
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), "+W +D -W -D");
}

TEST(InjectionFailures, EveryInjectionFailing) {
  FakeRig rig;
  Loaded(rig);
  rig.fake.system.alwaysFail = {"inject"};
  rig.Slot(vk::F5) = MacroOf("+A |350| -A +S");
  rig.fake.keyboard.Hold(scan::F5, 0, 5);
  rig.fake.windows.byTitle[std::string(kEmulatorTitle)] = 0x42;
  EXPECT_NO_THROW(rig.Tick());
  EXPECT_NO_THROW(rig.form.btnStart_Click());
  EXPECT_TRUE(rig.fake.injector.events.empty());
  EXPECT_TRUE(rig.fake.view.timerEnabled);
  EXPECT_EQ(rig.fake.clock.ElapsedMs(), 2u) << "the playback ends at its first event";
}

}  // namespace
}  // namespace brondel::reliability
