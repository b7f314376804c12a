#include "app/form_brondel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"
#include "launcher/launcher.h"
#include "support/fail_each_call.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"
#include "support/registry_fixture.h"

namespace brondel {
namespace {

bool Journaled(const FakeRig& rig, const std::string& call) {
  const auto& journal = rig.fake.system.journal;
  return std::find(journal.begin(), journal.end(), call) != journal.end();
}

TEST(StartUpTest, StepsInOrder) {
  FakeRig rig;
  rig.fake.keyStates.table[145] = 1;  // the light was on before
  rig.fake.files.folders[rig.fake.files.programFolder] = {};
  PutEmulatorInRegistry(rig.fake.registry);
  ASSERT_TRUE(rig.form.Form_Load());
  const std::vector<std::string> expected{
      "instance-lock",
      // the folder of the files, made and held for this run
      "config-folder", R"(file-mkdir C:\Users\player\AppData\Roaming\Brondel)",
      R"(file-lock C:\Users\player\AppData\Roaming\Brondel)",
      "keystate-get",       "keystate-set scroll=0",
      "program-folder", "first-match *vgs.exe", "reg-open",
      "reg-query",      "reg-close",          "keyboard-open",
      // last, the settings and the macros kept from the last run, and what
      // a write stopped by a crash left
      R"(file-read C:\Users\player\AppData\Roaming\Brondel\settings.ini)",
      R"(file-resolve C:\Users\player\AppData\Roaming\Brondel\settings.ini)",
      R"(file-remove C:\Users\player\AppData\Roaming\Brondel\settings.ini.tmp)",
      R"(file-resolve C:\Users\player\AppData\Roaming\Brondel\macros.txt)",
      R"(file-remove C:\Users\player\AppData\Roaming\Brondel\macros.txt.tmp)",
      R"(file-read C:\Users\player\AppData\Roaming\Brondel\macros.txt)"};
  EXPECT_EQ(rig.fake.system.journal, expected);

  const ToolState& state = rig.form.State();
  EXPECT_EQ(state.CurrentKey, 113);
  EXPECT_EQ(state.DownMark, "\x01");
  EXPECT_EQ(state.UpMark, "\x02");
  EXPECT_EQ(state.WatchedKeys[15], 60);
  EXPECT_EQ(state.EmulatorPath, kRegistryEmulatorPath);
  EXPECT_TRUE(std::all_of(state.Macros.begin(), state.Macros.end(),
                          [](const std::string& s) { return s.empty(); }));
  EXPECT_TRUE(std::all_of(state.KeyWasDown.begin(), state.KeyWasDown.end(),
                          [](std::int16_t latch) { return latch == 0; }));
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
  EXPECT_EQ(rig.fake.keyboard.boundTo, rig.fake.view.Handle());
}

TEST(StartUpTest, ProgramFolderWinsOverTheRegistry) {
  FakeRig rig;
  rig.fake.files.folders[rig.fake.files.programFolder] = {{"vgs.exe"}};
  PutEmulatorInRegistry(rig.fake.registry);
  rig.form.Form_Load();
  EXPECT_EQ(rig.form.State().EmulatorPath, "C:\\Games\\Brondel\\vgs.exe");
  EXPECT_TRUE(rig.form.State().EmulatorPathIsFile);
  EXPECT_FALSE(Journaled(rig, "reg-open"));
}

TEST(StartUpTest, UnreadableFolderFallsBackToTheRegistry) {
  FakeRig rig;  // the program's folder is not among the fake's folders
  PutEmulatorInRegistry(rig.fake.registry);
  rig.form.Form_Load();
  EXPECT_EQ(rig.form.State().EmulatorPath, kRegistryEmulatorPath);
}

TEST(StartUpTest, SecondCopyEndsWithoutTouchingAnything) {
  FakeRig rig;
  rig.fake.instanceLock.otherCopyRuns = true;
  rig.fake.keyStates.table[145] = 1;
  EXPECT_FALSE(rig.form.Form_Load());
  EXPECT_EQ(rig.fake.system.journal, std::vector<std::string>{"instance-lock"});
  EXPECT_TRUE(rig.fake.keyStates.ScrollLockEntryOn());
}

TEST(StartUpTest, EveryFailingCallIsSkipped) {
  // Count the calls of a start-up that goes well, then fail each in turn.
  const auto setup = [](FakeRig& rig) {
    rig.fake.files.folders[rig.fake.files.programFolder] = {};
    PutEmulatorInRegistry(rig.fake.registry);
  };
  const auto action = [](FakeRig& rig) { EXPECT_TRUE(rig.form.Form_Load()); };
  const auto check = [](FakeRig& rig, FakeRig&, const std::string& failed) {
    EXPECT_EQ(rig.form.State().CurrentKey, 113);
    EXPECT_EQ(rig.form.State().WatchedKeys[37], 207);
    EXPECT_TRUE(Journaled(rig, "keyboard-open")) << "the last step runs";
    EXPECT_EQ(rig.fake.keyboard.open, failed != "keyboard-open");
    const bool registryRead = failed != "reg-open" && failed != "reg-query";
    EXPECT_EQ(rig.form.State().EmulatorPath, registryRead ? kRegistryEmulatorPath : "");
  };
  EXPECT_GT(FailEachCallInTurn("start-up", setup, action, check), 5);
}

TEST(StartUpTest, NoKeyboardIsShownOnceAndTheWindowStillOpens) {
  FakeRig rig;
  rig.fake.keyboard.openError = "The device is not connected.";
  ASSERT_TRUE(rig.form.Form_Load());
  EXPECT_EQ(rig.fake.dialogs.shown,
            (std::vector<ShownMessage>{{"The device is not connected.", 0, "Brondel"}}));
  rig.form.Form_Unload();
  EXPECT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_FALSE(Journaled(rig, "keyboard-release"));
}

TEST(StartUpTest, UnloadReleasesTheKeyboardAndLeavesTheLight) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyStates.table[145] = 1;
  rig.form.Form_Unload();
  EXPECT_EQ(rig.fake.system.journal, std::vector<std::string>{"keyboard-release"});
  EXPECT_TRUE(rig.fake.keyStates.ScrollLockEntryOn());
}

TEST(WindowEventsTest, SliderMovesTheTimingLabel) {
  FakeRig rig;
  rig.Load();
  for (const std::int16_t value : {std::int16_t{0}, std::int16_t{300}, std::int16_t{5000}}) {
    rig.fake.view.slider = value;
    rig.form.HScroll1_Change();
    EXPECT_EQ(rig.fake.view.texts["lblTiming"],
              "Adjust Timing: " + std::to_string(value) + " Ticks");
  }
}

TEST(WindowEventsTest, CreditsShowTheBoxFirstThenOpenThePage) {
  FakeRig rig;
  rig.Load();
  rig.form.lblCredits_Click();
  const std::string text =
      "Brondel 1.00 (C) 2026 The Brondel Team\r\nhttps://brondel.example.org/";
  EXPECT_EQ(rig.fake.system.journal,
            (std::vector<std::string>{"dialog " + text,
                                      "open-url https://brondel.example.org/"}));
  EXPECT_EQ(rig.fake.dialogs.shown[0],
            (ShownMessage{text, 64, "Brondel Player [Experimental]"}));

  // A box that fails to show still opens the page; a page that cannot be
  // opened is not reported.
  rig.fake.system.alwaysFail = {"dialog " + text,
                                "open-url https://brondel.example.org/"};
  rig.fake.system.journal.clear();
  EXPECT_NO_THROW(rig.form.lblCredits_Click());
  EXPECT_EQ(rig.fake.system.journal.size(), 2u);
}

TEST(WindowEventsTest, StartButtonStartsTheProgramFound) {
  FakeRig rig;
  rig.fake.files.folders[rig.fake.files.programFolder] = {{"vgs.exe"}};
  rig.Load();
  rig.form.btnStart_Click();
  EXPECT_EQ(rig.fake.programs.startedFiles,
            std::vector<std::string>{"C:\\Games\\Brondel\\vgs.exe"});
}

// Windows drops the keys sent to a program that runs with higher rights
// (UIPI). The user hears of it on the status line after every playback so
// refused, and once per run in a box that says what to do.
TEST(WindowEventsTest, KeysRefusedByAnElevatedWindowAreSaid) {
  struct Step {
    const char* note;
    bool focusElevated;  // the focused window's process outranks ours
    bool dropsKeys;      // the system refuses each event (a short SendInput)
    const char* fails;   // the operation the system fails ("" for none)
    const char* status;  // the status line after the playback
    std::size_t boxes;   // boxes shown so far in this run
  };
  const std::string blocked = "Keys blocked: the game runs as admin";
  const std::string normal = "Default keys reading only...";
  const Step steps[] = {
      {"a plain window", false, false, "", normal.c_str(), 0},
      {"elevated, every send reported as a success", true, false, "", blocked.c_str(), 1},
      {"again: the status line again, no second box", true, false, "", blocked.c_str(), 1},
      {"the keys got through: the status line as it was", false, false, "", normal.c_str(), 1},
      {"the system refuses the events", false, true, "", blocked.c_str(), 1},
      {"the rank cannot be told: played as usual", false, false, "focus-check", normal.c_str(),
       1},
      {"refused again", false, true, "", blocked.c_str(), 1},
      {"then a failure of another kind: its error stays",
       false, false, "inject", "The playback of F5 stopped: injection failed.", 1},
  };
  FakeRig rig;
  rig.Load();
  rig.Slot(vk::F5) = MacroOf("+A |100| -A");
  double at = 10;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.note);
    rig.fake.injector.focusElevated = step.focusElevated;
    rig.fake.injector.dropsKeys = step.dropsKeys;
    rig.fake.system.alwaysFail.clear();
    if (*step.fails != '\0') rig.fake.system.alwaysFail = {step.fails};
    rig.fake.injector.events.clear();
    rig.fake.keyboard.Hold(scan::F5, at, at + 20);
    rig.RunUntil(static_cast<std::uint64_t>(at) + 600);
    at += 1000;
    EXPECT_EQ(rig.fake.view.texts["Label7"], step.status);
    EXPECT_EQ(rig.fake.dialogs.shown.size(), step.boxes);
    // Played all the same where the system takes the events: the check may
    // be wrong, and then nothing is lost.
    if (!step.dropsKeys && std::string(step.fails) != "inject") {
      EXPECT_EQ(rig.fake.injector.events.size(), 40u) << "20 presses and 20 releases of A";
    }
    EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
  }
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_NE(rig.fake.dialogs.shown[0].text.find("administrator"), std::string::npos);
  EXPECT_NE(rig.fake.dialogs.shown[0].text.find("same level"), std::string::npos);
  EXPECT_EQ(rig.fake.dialogs.shown[0].style, 48);
}

}  // namespace
}  // namespace brondel

namespace brondel {
namespace {

// A save that fails after a recording raises its box from the tick: the box
// comes once the tick is over, and while it is open the hotkeys still work
// (the ticks go on inside its loop); a tick inside it raises no box of its
// own in its middle either.
TEST(HeldMessagesTest, ABoxFromATickComesAfterItAndHotkeysWorkWhileItIsOpen) {
  FakeRig rig;
  rig.Load();
  rig.Slot(117) = MacroOf("+D");
  rig.fake.system.alwaysFail.push_back("file-flush");  // every save fails
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.Hold(scan::Shift, 10, 30);
  keyboard.Hold(scan::F5, 10, 40);
  keyboard.Hold(scan::A, 100, 150);
  keyboard.Hold(scan::F5, 300, 310);  // ends the recording: the save fails
  bool shownInATick = true;
  std::string playedWhileOpen;
  rig.fake.dialogs.whileOpen = [&] {
    shownInATick = rig.inTick;
    // The user presses F6 while the box waits, behind the game.
    const double now = static_cast<double>(rig.fake.clock.ElapsedMs());
    keyboard.Hold(scan::F6, now + 50, now + 60);
    rig.RunUntil(rig.fake.clock.ElapsedMs() + 200);
    playedWhileOpen = SentKeys(rig.fake.injector);
  };
  rig.RunUntil(400);
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_NE(rig.fake.dialogs.shown[0].text.find("Cannot save"), std::string::npos);
  EXPECT_FALSE(shownInATick);
  EXPECT_EQ(playedWhileOpen, "+D -D");
}

// Ended from outside: the program is going, a box would only hold it up.
TEST(HeldMessagesTest, DroppedWhenTheProgramIsEnding) {
  FakeRig rig;
  rig.Load();
  rig.fake.system.alwaysFail.push_back("file-flush");
  rig.fake.keyboard.Hold(scan::Shift, 10, 30);
  rig.fake.keyboard.Hold(scan::F5, 10, 40);
  rig.fake.keyboard.Hold(scan::A, 100, 150);
  rig.fake.keyboard.AbortAt(300);
  rig.RunUntil(400);
  EXPECT_TRUE(IsMacro(rig.Slot(vk::F5), "+A |50| -A"));
  EXPECT_TRUE(rig.fake.dialogs.shown.empty());
  EXPECT_EQ(rig.fake.userFiles.errors.size(), 1u) << "said on standard error";
}

}  // namespace
}  // namespace brondel

namespace brondel {
namespace {

// While the keyboard cannot be read (taken away and not given back) the
// status line says so; once reads work again it reads as before.
TEST(StatusLineTest, SaysWhileTheKeyboardCannotBeRead) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyboard.readFails = [&](std::uint64_t) {
    const std::uint64_t now = rig.fake.clock.ElapsedMs();
    return now >= 100 && now < 300;
  };
  rig.RunUntil(50);
  EXPECT_EQ(rig.fake.view.texts.count("Label7"), 0u) << "nothing to say";
  rig.RunUntil(200);
  EXPECT_EQ(rig.fake.view.texts["Label7"], "Cannot read the keyboard: keyboard read failed");
  rig.RunUntil(400);
  EXPECT_EQ(rig.fake.view.texts["Label7"], "Default keys reading only...");
}

}  // namespace
}  // namespace brondel

namespace brondel {
namespace {

// While a recording or a playback holds the thread, the status line says
// which, and of which key; afterwards it says what it said before.
TEST(StatusLineTest, SaysWhatHoldsTheThreadAndThenWhatItSaidBefore) {
  struct Case {
    const char* name;
    PlayMode mode;
    bool record;
    const char* during;
  };
  const Case cases[] = {
      {"a recording", PlayMode::Once, true, "Recording F5"},
      {"a playback", PlayMode::Once, false, "Playing F5"},
      {"a repeat", PlayMode::Repeat, false, "Repeating F5"},
      {"a toggle", PlayMode::Toggle, false, "Looping F5"},
  };
  for (const Case& c : cases) {
    FakeRig rig;
    rig.Load();
    rig.Slot(vk::F5) = MacroOf("+A |400| -A");
    rig.form.State().Mode(vk::F5) = c.mode;
    FakeKeyboard& keyboard = rig.fake.keyboard;
    if (c.record) keyboard.Hold(scan::Shift, 10, 30);
    keyboard.Hold(scan::F5, 10, 40);
    keyboard.Hold(scan::F5, 300, 310);  // ends the recording or the toggle
    // What the line says at each read inside the tick.
    std::vector<std::string> seen;
    keyboard.readFails = [&](std::uint64_t) {
      if (rig.inTick) seen.push_back(rig.fake.view.texts["Label7"]);
      return false;
    };
    rig.RunUntil(1000);
    // (Before the key is seen, the line as it was: nothing yet, or the
    // start's text.)
    std::set<std::string> distinct(seen.begin(), seen.end());
    distinct.erase("");
    distinct.erase("Default keys reading only...");
    EXPECT_EQ(distinct, std::set<std::string>{c.during}) << c.name;
    EXPECT_EQ(rig.fake.view.texts["Label7"], "Default keys reading only...") << c.name;
  }
}

TEST(StatusLineTest, AfterAPlaybackTheLineSaysWhatItSaidBefore) {
  // A playback stopped by an error says so; the next one passes over it,
  // and it stands again afterwards.
  FakeRig rig;
  rig.Load();
  rig.Slot(vk::F5) = "\x01" "A\x01";  // ends with a mark: an error
  rig.Slot(vk::F6) = MacroOf("+S |400| -S");
  rig.form.State().Mode(vk::F6) = PlayMode::Repeat;
  rig.fake.keyboard.Hold(scan::F5, 10, 20);
  rig.RunUntil(100);
  const std::string error = rig.fake.view.texts["Label7"];
  EXPECT_EQ(error.rfind("The playback of F5 stopped", 0), 0u) << error;
  std::set<std::string> seen;
  rig.fake.keyboard.readFails = [&](std::uint64_t) {
    if (rig.inTick) seen.insert(rig.fake.view.texts["Label7"]);
    return false;
  };
  rig.fake.keyboard.Hold(scan::F6, 110, 120);
  rig.RunUntil(500);
  EXPECT_EQ(seen, (std::set<std::string>{error, "Repeating F6"}));
  EXPECT_EQ(rig.fake.view.texts["Label7"], error);
  EXPECT_EQ(SentKeys(rig.fake.injector), "+A -A +S -S");
}

}  // namespace
}  // namespace brondel
