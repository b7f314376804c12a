// What the program lets reach a program start, a web page or a file: only
// the emulator path found at start-up, one fixed address, and the macros
// file whose name is fixed at start-up. Nothing typed on the keyboard gets
// there but as the macros file's content.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_layout.h"
#include "support/form_rig.h"
#include "launcher/launcher.h"
#include "macro/macros_file.h"
#include "support/key_chart.h"

namespace brondel::reliability {
namespace {

TEST(Security, EmulatorFoundInTheFolderStartsAsOneArgument) {
  // Names that a shell, or a careless split, would make more of.
  const std::string names[] = {
      "vgs.exe",
      "my vgs.exe",
      "a\" & calc & \"vgs.exe",
      "100%PATH%vgs.exe",
      "x;rm -rf ~;vgs.exe",
      "$(reboot)vgs.exe",
      "back\\\\\"vgs.exe",
  };
  for (const std::string& name : names) {
    FakeRig rig;
    rig.fake.files.programFolder = "C:\\Program Files\\Brondel";
    rig.fake.files.folders[rig.fake.files.programFolder] = {{name}};
    rig.Load();
    rig.form.btnStart_Click();
    // The file by itself, never a command line to be split.
    EXPECT_EQ(rig.fake.programs.startedFiles,
              std::vector<std::string>{"C:\\Program Files\\Brondel\\" + name});
    EXPECT_TRUE(rig.fake.programs.started.empty()) << name;
  }
}

TEST(Security, TheOnlyAddressOpenedIsTheFixedOne) {
  FakeRig rig;
  rig.Load();
  // Whatever the window's caption or the slots hold.
  rig.fake.view.caption = "https://elsewhere.example.com/";
  rig.Slot(112) = "https://elsewhere.example.com/";
  rig.form.lblCredits_Click();
  rig.form.lblCredits_Click();
  std::vector<std::string> opened;
  for (const std::string& entry : rig.fake.system.journal)
    if (entry.rfind("open-url ", 0) == 0) opened.push_back(entry.substr(9));
  EXPECT_EQ(opened, (std::vector<std::string>(2, "https://brondel.example.org/")));
}

TEST(Security, NoKeyReachesAProgramStartOrAPage) {
  // A long session of every key, the function keys and both Shifts
  // included, pressed at random: recordings and playbacks of all kinds. The
  // only system calls it may make are the timer's, the light's, the beeps,
  // injected keys, and the reads and writes of the macros file after each
  // recording, always to the same names.
  FakeRig rig;
  rig.fake.files.folders[rig.fake.files.programFolder] = {{"vgs.exe"}};
  rig.Load();
  const std::string path = rig.form.State().EmulatorPath;
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  FakeKeyboard& keyboard = rig.fake.keyboard;
  for (int i = 0; i < 3000; ++i) {
    const double at = 10 + i * 7 + (next() % 70) / 10.0;
    const int code = static_cast<int>(next() % 4 == 0 ? scan::F1 + next() % 10 : next() % 256);
    keyboard.Hold(code, at, at + 1 + next() % 200);
    if (next() % 9 == 0) keyboard.Hold(scan::Shift, at, at + 50);
  }
  rig.fake.keyboard.readCostMicros = 200;
  rig.RunUntil(25000);

  const std::string macros = rig.form.MacrosPath();
  const std::string folder = rig.fake.userFiles.configFolder;
  const std::string tmp = macros + ".tmp";
  int saves = 0;
  for (const std::string& entry : rig.fake.system.journal) {
    // A save looks at the file first (edited since, its edits are kept).
    const bool save = entry == "file-read " + macros || entry == "file-mkdir " + folder ||
                      entry == "file-resolve " + macros ||
                      entry == "file-create " + tmp ||
                      entry == "file-write " + tmp || entry == "file-flush" ||
                      entry == "file-close" || entry == "file-rename " + tmp + " " + macros;
    saves += entry == "file-rename " + tmp + " " + macros;
    // (The status line says what each tick plays or records.)
    const bool allowed = entry == "timer-off" || entry == "timer-on" || entry == "text Label7" ||
                         entry == "beep" || entry == "keystate-get" ||
                         entry.rfind("keystate-set", 0) == 0 || save;
    EXPECT_TRUE(allowed) << entry;
  }
  EXPECT_GT(saves, 0) << "the recordings were kept";
  // What reached the file reads back as the slots, key names only.
  const ParsedMacrosFile parsed = ParseMacrosFile(rig.fake.userFiles.files.at(macros));
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_EQ(parsed.macros, rig.form.State().Macros);
  EXPECT_GT(rig.fake.beeper.beeps, 0) << "the session recorded";
  EXPECT_FALSE(rig.fake.injector.events.empty()) << "the session played";
  EXPECT_EQ(rig.form.State().EmulatorPath, path);
  rig.form.btnStart_Click();
  EXPECT_EQ(rig.fake.programs.startedFiles, std::vector<std::string>{path});
}

}  // namespace
}  // namespace brondel::reliability
