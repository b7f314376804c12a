// settings.ini's PlayKeys, RecordModifier and AbortKey, and the Hotkeys
// menu, through the window's start-up, its saves and its next start.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/form_brondel.h"
#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

constexpr char kSettings[] = R"(C:\Users\player\AppData\Roaming\Brondel\settings.ini)";
constexpr char kF13Line[] = "PlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24";

using Files = std::map<std::string, std::string, std::less<>>;

struct Session {
  explicit Session(const Files& files) {
    rig.fake.userFiles.files = files;
    rig.form.Form_Load();
  }
  Files& FilesNow() { return rig.fake.userFiles.files; }
  const HotkeySet& Hotkeys() { return rig.form.State().Hotkeys; }
  FakeRig rig;
};

std::string Line(int number, const std::string& text) {
  return std::string("brondel: ") + kSettings + ", line " + std::to_string(number) + ": " +
         text;
}

std::string LineOf(const std::string& text, std::string_view name) {
  std::string wanted(1, '\n');
  wanted += name;
  wanted += '=';
  const std::size_t at = text.find(wanted);
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

const std::string kDefaultsUsed =
    "; the default hotkeys (F1..F12, LeftShift, RightShift) are used.";

// Each setting on its own, and the three together; a refused line is named
// with why, and its default used (all three defaults where keys clash, so
// that no mix of the user's and the default keys clashes in turn).
TEST(HotkeySettingsTest, AcceptedAndRefusedByLine) {
  const HotkeySet f13 = {kPlayKeysF13, kScanLeftShift, kScanRightShift};
  struct Case {
    std::string settings;  // after "[Brondel]\n": line 2 on
    HotkeySet hotkeys;
    std::string message;  // on standard error; empty for none
  };
  const Case cases[] = {
      {std::string(kF13Line), f13, ""},
      {"PlayKeys = f13,f14, f15 f16 f17 f18 f19 f20 f21 f22 f23 f24", {kPlayKeysF13, 42, 54}, ""},
      {"PlayKeys=Numpad1 Numpad2 Numpad3 Numpad4 Numpad5 Numpad6 Numpad7 Numpad8 Numpad9 "
       "Numpad0 NumpadDecimal NumpadEnter",
       {kPlayKeysNumpad, 42, 54}, ""},
      {"RecordModifier=LeftCtrl\nAbortKey=Esc", {kPlayKeysF1, scan::LeftCtrl, scan::Escape}, ""},
      {"PlayKeys=F13 F14", kDefaultHotkeys,
       Line(2, "bad value for PlayKeys: want 12 key names, one per slot F1..F12 (such as "
               "F13 F14 ... F24), not 2; the default is used.")},
      {"PlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F13", kDefaultHotkeys,
       Line(2, "bad value for PlayKeys: F13 is named twice; the default is used.")},
      {"PlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F25", kDefaultHotkeys,
       Line(2, "bad value for PlayKeys: unknown key \"F25\"; the default is used.")},
      {"RecordModifier=Ctrl", kDefaultHotkeys,
       Line(2, "bad value for RecordModifier: unknown key \"Ctrl\"; the default is used.")},
      {"AbortKey=Pause Esc", kDefaultHotkeys,
       Line(2, "bad value for AbortKey: want one key name; the default is used.")},
      {"AbortKey=", kDefaultHotkeys,
       Line(2, "bad value for AbortKey: want one key name; the default is used.")},
      {"AbortKey=ScrollLock", kDefaultHotkeys,
       Line(2, "bad value for AbortKey: ScrollLock cannot be a hotkey (Brondel uses its "
               "light); the default is used.")},
      // A keyboard sends Pause's release with its press: never seen held.
      {"AbortKey=Pause", kDefaultHotkeys,
       Line(2, "bad value for AbortKey: Pause cannot be a hotkey (a keyboard sends its press "
               "and release together, too quick to be seen held); the default is used.")},
      {"RecordModifier=pause", kDefaultHotkeys,
       Line(2, "bad value for RecordModifier: Pause cannot be a hotkey (a keyboard sends its "
               "press and release together, too quick to be seen held); the default is used.")},
      {"PlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 Pause", kDefaultHotkeys,
       Line(2, "bad value for PlayKeys: Pause cannot be a hotkey (a keyboard sends its press "
               "and release together, too quick to be seen held); the default is used.")},
      // Keys that clash: the later line is named.
      {"RecordModifier=F5", kDefaultHotkeys,
       Line(2, "bad value for RecordModifier: F5 is both a play key and the record modifier" +
                   kDefaultsUsed)},
      {std::string(kF13Line) + "\nAbortKey=F13", kDefaultHotkeys,
       Line(3, "bad value for AbortKey: F13 is both a play key and the abort key" +
                   kDefaultsUsed)},
      {std::string("AbortKey=F13\n") + kF13Line, kDefaultHotkeys,
       Line(3, "bad value for PlayKeys: F13 is both a play key and the abort key" +
                   kDefaultsUsed)},
      {"AbortKey=LeftShift", kDefaultHotkeys,
       Line(2, "bad value for AbortKey: LeftShift is both the record modifier and the abort "
               "key" + kDefaultsUsed)},
      // The default record modifier among the play keys set.
      {"PlayKeys=LeftShift F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12", kDefaultHotkeys,
       Line(2, "bad value for PlayKeys: LeftShift is both a play key and the record modifier" +
                   kDefaultsUsed)},
      // Moved out of each other's way, all three at once.
      {"PlayKeys=F2 F1 F3 F4 F5 F6 F7 F8 F9 F10 F11 RightShift\nRecordModifier=F12\n"
       "AbortKey=LeftShift",
       {{60, 59, 61, 62, 63, 64, 65, 66, 67, 68, 87, 54}, 88, 42}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Session run(Files{{kSettings, "[Brondel]\n" + c.settings + "\n"}});
    EXPECT_EQ(run.Hotkeys(), c.hotkeys);
    EXPECT_EQ(run.rig.fake.userFiles.errors,
              c.message.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{c.message});
    // A save writes each line back in Brondel's spelling (a refused one as
    // its default), and the next start reads the same keys, saying nothing.
    run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
    Session next(run.FilesNow());
    EXPECT_EQ(next.Hotkeys(), c.hotkeys) << run.FilesNow().at(kSettings);
    EXPECT_TRUE(next.rig.fake.userFiles.errors.empty()) << run.FilesNow().at(kSettings);
  }
}

// RecordKeys is read against the hotkeys, wherever each line stands:
// default and all leave them out; a list that names one is refused.
TEST(HotkeySettingsTest, RecordKeysLeaveTheHotkeysOut) {
  const HotkeySet f13 = {kPlayKeysF13, kScanLeftShift, kScanRightShift};
  const HotkeySet abortA = {kPlayKeysF1, kScanLeftShift, scan::A};
  struct Case {
    std::string settings;
    RecordedKeys recorded;
    std::string message;
  };
  const Case cases[] = {
      {std::string(kF13Line) + "\nRecordKeys=all", AllStandardRecordedKeys(f13), ""},
      {std::string("RecordKeys=F5 Z\n") + kF13Line, {scan::Z, scan::F5}, ""},
      {"AbortKey=A", DefaultRecordedKeys(abortA), ""},
      {std::string(kF13Line) + "\nRecordKeys=Z F13", DefaultRecordedKeys(f13),
       Line(3, "bad value for RecordKeys: F13 is one of Brondel's own keys (F13..F24, "
               "LeftShift, RightShift) and cannot be recorded; the default is used.")},
      {"AbortKey=Esc\nRecordKeys=Esc", DefaultRecordedKeys(),
       Line(3, "bad value for RecordKeys: Esc is one of Brondel's own keys (F1..F12, "
               "LeftShift, Esc) and cannot be recorded; the default is used.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Session run(Files{{kSettings, "[Brondel]\n" + c.settings + "\n"}});
    const ToolState& state = run.rig.form.State();
    EXPECT_EQ(state.WatchedKeys, WatchedKeysFor(c.recorded, state.Hotkeys));
    EXPECT_EQ(run.rig.fake.userFiles.errors,
              c.message.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{c.message});
  }
  EXPECT_EQ(DefaultRecordedKeys(abortA).size(), 24u) << "A is the abort key";
  EXPECT_EQ(AllStandardRecordedKeys(f13).size(), 91u + 12u) << "F1..F12 are recorded";
}

std::vector<std::string> HotkeyEntries(FormBrondel& form) {
  for (const MenuEntry& entry : form.ContextMenu()) {
    if (entry.text != "Hotkeys") continue;
    std::vector<std::string> texts;
    for (const MenuEntry& choice : entry.entries)
      texts.push_back(choice.text + (choice.checked ? " [x]" : ""));
    return texts;
  }
  return {};
}

TEST(HotkeySettingsTest, TheMenuChoosesThePlayKeysAndKeepsThem) {
  Session run(Files{});
  EXPECT_EQ(HotkeyEntries(run.rig.form),
            (std::vector<std::string>{"F1..F12 [x]", "F13..F24",
                                      "Numpad 1..9, 0, Decimal, Enter"}));
  run.rig.Slot(vk::F5) = MacroOf("+J");
  run.rig.form.ContextMenu_Click(kMenuHotkeysBase + 1);
  EXPECT_EQ(run.Hotkeys().play, kPlayKeysF13);
  EXPECT_EQ(LineOf(run.FilesNow().at(kSettings), "PlayKeys"), kF13Line);
  EXPECT_EQ(HotkeyEntries(run.rig.form)[1], "F13..F24 [x]");
  // At once: F17 plays slot 5 (F5), F5 does nothing.
  run.rig.fake.keyboard.Hold(104, 10, 20);
  run.rig.fake.keyboard.Hold(scan::F5, 100, 110);
  run.rig.RunUntil(200);
  EXPECT_EQ(SentKeys(run.rig.fake.injector), "+J -J");
  // And at the next start.
  Session next(run.FilesNow());
  EXPECT_EQ(next.Hotkeys().play, kPlayKeysF13);
  // Back to F1..F12: the line says so.
  next.rig.form.ContextMenu_Click(kMenuHotkeysBase + 0);
  EXPECT_EQ(LineOf(next.FilesNow().at(kSettings), "PlayKeys"),
            "PlayKeys=F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12");
  EXPECT_EQ(next.Hotkeys(), kDefaultHotkeys);
}

// The window's lines about the hotkeys name the ones in use; the default
// keys leave the lines as drawn, untouched.
TEST(HotkeySettingsTest, TheWindowsLinesNameTheHotkeysInUse) {
  struct Case {
    std::string settings;
    std::vector<std::string> lines;  // those of Label3..Label5 set
  };
  const Case cases[] = {
      {"MinKeyTime=20", {}},
      {kF13Line,
       {"Record: Shift + F13..F24", "Stop Recording: F13..F24", "Play Keystrokes: F13..F24"}},
      {"PlayKeys=Numpad1 Numpad2 Numpad3 Numpad4 Numpad5 Numpad6 Numpad7 Numpad8 Numpad9 "
       "Numpad0 NumpadDecimal NumpadEnter\nRecordModifier=RightCtrl",
       {"Record: RightCtrl + Numpad", "Stop Recording: Numpad Key",
        "Play Keystrokes: Numpad Key"}},
      {"RecordModifier=LeftAlt",
       {"Record: LeftAlt + Fn Key"}},
      // Too long for the line with any lead: the keys alone.
      {std::string(kF13Line) + "\nRecordModifier=NumpadSubtract",
       {"NumpadSubtract + F13..F24", "Stop Recording: F13..F24", "Play Keystrokes: F13..F24"}},
      {"PlayKeys=Numpad1 Numpad2 Numpad3 Numpad4 Numpad5 Numpad6 Numpad7 Numpad8 Numpad9 "
       "Numpad0 NumpadDecimal NumpadEnter\nRecordModifier=NumpadMultiply",
       {"NumpadMultiply + Numpad", "Stop Recording: Numpad Key", "Play Keystrokes: Numpad Key"}},
      {"PlayKeys=F2 F1 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12",
       {"Record: Shift + Play Key", "Stop Recording: Play Key",
        "Play Keystrokes: Play Key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Session run(Files{{kSettings, "[Brondel]\n" + c.settings + "\n"}});
    std::vector<std::string> lines;
    for (const std::string_view name : kHotkeyLabelNames)
      if (const auto text = run.rig.fake.view.texts.find(std::string(name));
          text != run.rig.fake.view.texts.end())
        lines.push_back(text->second);
    EXPECT_EQ(lines, c.lines);
  }
  // Chosen in the menu, and back: the lines follow.
  Session run(Files{});
  auto& texts = run.rig.fake.view.texts;
  run.rig.form.ContextMenu_Click(kMenuHotkeysBase + 1);
  EXPECT_EQ(texts["Label5"], "Play Keystrokes: F13..F24");
  run.rig.form.ContextMenu_Click(kMenuHotkeysBase + 0);
  EXPECT_EQ(texts["Label3"], "Start Recording: Shift + Fn Key");
  EXPECT_EQ(texts["Label4"], "Stop Recording: Fn Key");
  EXPECT_EQ(texts["Label5"], "Play Keystrokes: Fn Key");
}

// A choice that would make one key two things is refused, and said; the
// keys stay as they were. RecordKeys=all follows the choice.
TEST(HotkeySettingsTest, TheMenuRefusesPlayKeysThatClash) {
  struct Case {
    const char* settings;
    const char* message;  // empty: taken
    const char* recordKeysAfter;
  };
  const Case cases[] = {
      {"[Brondel]\nAbortKey=F13\n",
       "brondel: The play keys cannot be F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24: F13 "
       "is both a play key and the abort key (settings.ini, RecordModifier and AbortKey).",
       ""},
      {"[Brondel]\nRecordKeys=Z F14 F20\n",
       "brondel: The play keys cannot be F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24: "
       "RecordKeys in settings.ini records F14 F20; take them out of that line first.",
       "RecordKeys=Z F14 F20"},
      {"[Brondel]\nRecordKeys=all\n", "", "RecordKeys=all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Session run(Files{{kSettings, c.settings}});
    const HotkeySet before = run.Hotkeys();
    run.rig.form.ContextMenu_Click(kMenuHotkeysBase + 1);
    const std::string saved = run.FilesNow().at(kSettings);
    if (c.message[0] != 0) {
      EXPECT_EQ(run.rig.fake.userFiles.errors, std::vector<std::string>{c.message});
      EXPECT_EQ(run.Hotkeys(), before);
      EXPECT_EQ(saved, c.settings) << "not written";
      continue;
    }
    EXPECT_TRUE(run.rig.fake.userFiles.errors.empty());
    EXPECT_EQ(run.Hotkeys().play, kPlayKeysF13);
    EXPECT_EQ(LineOf(saved, "RecordKeys"), c.recordKeysAfter);
    // F5 is a key like any other now: recorded by all.
    const auto& watched = run.rig.form.State().WatchedKeys;
    EXPECT_NE(std::find(watched.begin(), watched.end(), scan::F5), watched.end());
  }
}

}  // namespace
}  // namespace brondel
