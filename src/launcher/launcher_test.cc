#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "platform/quote_argument.h"
#include "support/registry_fixture.h"

namespace brondel {
namespace {

TEST(GetRegistryStringTest, ValueSizes) {
  struct Case {
    std::string stored;  // the value's bytes, a string's terminating zero included
    std::string result;
  };
  const std::string text254(254, 'x');
  const Case cases[] = {
      {"", ""},
      {std::string(1, '\0'), ""},
      {std::string("C", 2), "C"},
      {"C:\\VGS\\vgs.exe" + std::string(1, '\0'), "C:\\VGS\\vgs.exe"},
      {text254 + std::string(1, '\0'), text254},  // 255 bytes: just fits
      {text254 + "y" + std::string(1, '\0'), ""},  // 256 bytes: too large
      {std::string("no zero"), "no zer"},  // size - 1, whatever the last byte
      {"\xe9t\xe9" + std::string(1, '\0'), "\xe9t\xe9"},  // ANSI text as is
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    SetEmulatorLocationBytes(fake.registry, c.stored);
    EXPECT_EQ(GetRegistryString(fake.registry, fake.dialogs, "Brondel", kHkeyLocalMachine,
                                kEmulatorKey, kEmulatorValue),
              c.result)
        << c.stored.size() << " bytes";
    EXPECT_EQ(fake.registry.openKeys, 0) << "every opened key is closed";
    EXPECT_TRUE(fake.dialogs.shown.empty());
  }
}

TEST(GetRegistryStringTest, MissingKeyOrValue) {
  FakePlatform fake;
  EXPECT_EQ(GetRegistryString(fake.registry, fake.dialogs, "Brondel", kHkeyLocalMachine,
                              kEmulatorKey, kEmulatorValue),
            "");
  EXPECT_EQ(fake.system.journal, std::vector<std::string>{"reg-open"})
      << "no close after a failed open";
  fake.registry.SetValue(kHkeyLocalMachine, std::string(kEmulatorKey), "Other",
                         std::string("x", 2));
  EXPECT_EQ(GetRegistryString(fake.registry, fake.dialogs, "Brondel", kHkeyLocalMachine,
                              kEmulatorKey, kEmulatorValue),
            "");
  EXPECT_EQ(fake.registry.openKeys, 0);
  EXPECT_TRUE(fake.dialogs.shown.empty());
}

TEST(GetRegistryStringTest, FailedCloseIsShownAndTheValueKept) {
  FakePlatform fake;
  PutEmulatorInRegistry(fake.registry, "vgs.exe");
  fake.registry.closeResult = kRegistryInvalidHandle;
  EXPECT_EQ(GetRegistryString(fake.registry, fake.dialogs, "Brondel", kHkeyLocalMachine,
                              kEmulatorKey, kEmulatorValue),
            "vgs.exe");
  ASSERT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(fake.dialogs.shown[0].text,
            "RegCloseKey Failed: SOFTWARE\\Connectix\\Connectix Virtual Game "
            "Station\\General");
  EXPECT_EQ(fake.dialogs.shown[0].style, 48);
}

TEST(FindEmulatorTest, FirstOrdinaryFileByFullPath) {
  struct Case {
    std::vector<FakeFile> entries;
    std::string path;
  };
  const Case cases[] = {
      {{{"readme.txt"}, {"vgs.exe"}}, "C:\\Games\\Brondel\\vgs.exe"},
      {{{"b_vgs.exe"}, {"a_vgs.exe"}}, "C:\\Games\\Brondel\\b_vgs.exe"},
      {{{"old.VGS.EXE"}}, "C:\\Games\\Brondel\\old.VGS.EXE"},
      {{{"dir_vgs.exe", true}, {"xvgs.exe"}}, "C:\\Games\\Brondel\\xvgs.exe"},
      {{{"vgs.exe.bak"}, {"vgs.ex"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.folders[fake.files.programFolder] = c.entries;
    EXPECT_EQ(FindEmulatorInProgramFolder(fake.files), c.path);
  }
}

TEST(QuoteArgumentTest, WindowsRules) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"C:\\Program Files\\VGS\\vgs.exe", "\"C:\\Program Files\\VGS\\vgs.exe\""},
      {"/home/me/games/vgs.exe", "\"/home/me/games/vgs.exe\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},     // a trailing backslash doubles
      {"a\"b", "\"a\\\"b\""},               // a quote is escaped
      {"a\\\"b", "\"a\\\\\\\"b\""},         // as are backslashes before it
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteArgument(c.in), c.out) << c.in;
}

class StartEmulatorTest : public ::testing::Test {
 protected:
  void Start(const std::string& path) {
    StartEmulator(path, false, fake.windows, fake.programs, fake.dialogs, "Brondel");
  }
  FakePlatform fake;
};

TEST_F(StartEmulatorTest, RunningEmulatorIsRestoredByTitleWithNoKeys) {
  fake.windows.byTitle["Connectix Virtual Game Station"] = 0x42;
  Start("\"C:\\vgs.exe\"");
  EXPECT_EQ(fake.system.journal,
            (std::vector<std::string>{"find-window",
                                      "restore Connectix Virtual Game Station"}));
  // No keys on any system: Alt+Space, R restored only where the window
  // menu's Restore item has R as its letter, and a window manager takes
  // Alt+Space for its own menu.
  EXPECT_TRUE(fake.injector.events.empty());
  EXPECT_TRUE(fake.programs.started.empty());
}

TEST_F(StartEmulatorTest, OtherTitlesDoNotCount) {
  fake.windows.byTitle["Connectix Virtual Game Station - game.bin"] = 0x42;
  Start("\"C:\\vgs.exe\"");
  EXPECT_EQ(fake.programs.started, std::vector<std::string>{"\"C:\\vgs.exe\""});
  EXPECT_EQ(fake.system.journal.back(), "start \"C:\\vgs.exe\" style=1");
  EXPECT_TRUE(fake.injector.events.empty());
}

TEST_F(StartEmulatorTest, NothingFoundAndNothingRunningDoesNothing) {
  Start("");
  EXPECT_EQ(fake.system.journal, std::vector<std::string>{"find-window"});
}

TEST_F(StartEmulatorTest, EveryStepFailingIsSkipped) {
  // The window closed between the search and the restore: nothing else is
  // tried, and no second copy started.
  fake.windows.byTitle["Connectix Virtual Game Station"] = 0x42;
  fake.system.alwaysFail = {"restore Connectix Virtual Game Station"};
  EXPECT_NO_THROW(Start("x"));
  EXPECT_TRUE(fake.programs.started.empty());

  FakePlatform broken;
  broken.system.alwaysFail = {"find-window", "start x style=1", "dialog start x style=1 failed"};
  EXPECT_NO_THROW(StartEmulator("x", false, broken.windows, broken.programs, broken.dialogs,
                                "Brondel"));
}

TEST_F(StartEmulatorTest, AProgramFileIsStartedByItself) {
  StartEmulator("/games/a \"b\" vgs.exe", true, fake.windows, fake.programs, fake.dialogs,
                "Brondel");
  EXPECT_EQ(fake.programs.startedFiles, std::vector<std::string>{"/games/a \"b\" vgs.exe"});
  EXPECT_TRUE(fake.programs.started.empty());
}

// A desktop whose windows cannot be looked at (no X display beside a
// Wayland compositor): the program is started, and the user told that the
// button cannot bring it forward.
TEST_F(StartEmulatorTest, WindowsThatCannotBeLookedAtStartTheProgramAndSaySo) {
  fake.system.alwaysFail = {"find-window"};
  Start("x");
  EXPECT_EQ(fake.programs.started, std::vector<std::string>{"x"});
  EXPECT_EQ(fake.dialogs.shown,
            (std::vector<ShownMessage>{
                {"The emulator was started. Brondel cannot bring a window forward on this "
                 "desktop (find-window failed), so the start button starts it again each time.",
                 64, "Brondel"}}));
  // Looked at and not found: started, nothing said.
  FakePlatform found;
  StartEmulator("x", false, found.windows, found.programs, found.dialogs, "Brondel");
  EXPECT_TRUE(found.dialogs.shown.empty());
}

TEST_F(StartEmulatorTest, AFailedStartIsShown) {
  fake.system.alwaysFail = {"start x style=1"};
  Start("x");
  EXPECT_EQ(fake.dialogs.shown,
            (std::vector<ShownMessage>{{"start x style=1 failed", 48, "Brondel"}}));
}

}  // namespace
}  // namespace brondel
