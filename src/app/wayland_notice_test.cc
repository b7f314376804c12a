#include "app/wayland_notice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/user_config.h"
#include "support/form_rig.h"

namespace brondel {
namespace {

TEST(WaylandNoticeTest, AWaylandSessionIsToldByEitherVariable) {
  struct Row {
    const char* what;
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
  };
  const Row rows[] = {
      {"an X11 session", "", "x11", false},
      {"nothing set (a private X server, ssh -X)", "", "", false},
      {"a display manager's Wayland session", "wayland-0", "wayland", true},
      {"a compositor started from a console", "wayland-1", "tty", true},
      {"the session type alone (a terminal that dropped the display)", "", "wayland", true},
      {"a socket by its full path", "/run/user/1000/wayland-0", "", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(IsWaylandSession(row.waylandDisplay, row.sessionType), row.wayland) << row.what;
}

TEST(WaylandNoticeTest, TheBoxGoesOnlyWhereItCanBeRemembered) {
  struct Row {
    const char* what;
    WaylandNoticeFacts facts;
    WaylandNotice notice;
  };
  const Row rows[] = {
      {"X11, or the device backend: nothing to say", {false, false, true}, {}},
      {"...even where the box was never shown", {false, false, false}, {}},
      {"the first start: the line, the box, and noted", {true, false, true}, {true, true, true}},
      {"a later start: the line alone", {true, true, true}, {true, false, false}},
      {"a run that writes nothing (--no-save, a read-only folder): the line alone",
       {true, false, false}, {true, false, false}},
      {"read-only, shown before", {true, true, false}, {true, false, false}},
  };
  for (const Row& row : rows) EXPECT_EQ(DecideWaylandNotice(row.facts), row.notice) << row.what;
}

constexpr char kSettings[] = R"(C:\Users\player\AppData\Roaming\Brondel\settings.ini)";
using Files = std::map<std::string, std::string, std::less<>>;

struct Start {
  Start(const Files& files, StartOptions options) {
    rig.fake.userFiles.files = files;
    rig.form.SetStartOptions(std::move(options));
    rig.form.Form_Load();
  }
  std::size_t Boxes() const { return rig.fake.dialogs.shown.size(); }
  std::string Status() { return rig.fake.view.texts["Label7"]; }
  FakeRig rig;
};

StartOptions OnWaylandX11() {
  StartOptions options;
  options.waylandOnX11 = true;
  return options;
}

TEST(WaylandNoticeTest, SaysItOnceInABoxAndOnTheStatusLineEachRun) {
  Start first(Files{}, OnWaylandX11());
  ASSERT_EQ(first.Boxes(), 1u);
  EXPECT_EQ(first.rig.fake.dialogs.shown[0].text, kWaylandBoxText);
  EXPECT_EQ(first.Status(), kWaylandStatus);
  EXPECT_EQ(first.rig.fake.userFiles.errors, std::vector<std::string>{std::string(kWaylandLogLine)});
  const Files files = first.rig.fake.userFiles.files;
  ASSERT_EQ(files.count(kSettings), 1u);
  EXPECT_NE(files.at(kSettings).find("\nWaylandNoticeShown=1\n"), std::string::npos)
      << files.at(kSettings);

  Start second(files, OnWaylandX11());
  EXPECT_EQ(second.Boxes(), 0u) << "shown once";
  EXPECT_EQ(second.Status(), kWaylandStatus) << "the line says it every time";
  EXPECT_EQ(second.rig.fake.userFiles.files, files) << "nothing more to note";

  // The user's own settings stay as they were; only the note is added.
  Start edited(Files{{kSettings, "# mine\nMinKeyTime=17\n"}}, OnWaylandX11());
  EXPECT_EQ(edited.Boxes(), 1u);
  EXPECT_EQ(edited.rig.fake.userFiles.files.at(kSettings),
            "# mine\nMinKeyTime=17\nKeepMacros=1\nAdjustTiming=300\nWaylandNoticeShown=1\n");
  // Set back to 0 by hand: the box comes again.
  Start reset(Files{{kSettings, "WaylandNoticeShown=0\n"}}, OnWaylandX11());
  EXPECT_EQ(reset.Boxes(), 1u);
  EXPECT_NE(reset.rig.fake.userFiles.files.at(kSettings).find("WaylandNoticeShown=1\n"),
            std::string::npos);
}

TEST(WaylandNoticeTest, ARunThatWritesNothingSaysItOnTheStatusLineOnly) {
  StartOptions noSave = OnWaylandX11();
  noSave.noSave = true;
  Start run(Files{}, noSave);
  EXPECT_EQ(run.Boxes(), 0u);
  EXPECT_EQ(run.Status(), kWaylandStatus);
  EXPECT_TRUE(run.rig.fake.userFiles.files.empty());
  EXPECT_EQ(run.rig.fake.userFiles.errors.size(), 1u) << "standard error says it too";
}

TEST(WaylandNoticeTest, NothingIsSaidOutsideAWaylandSession) {
  Start run(Files{}, StartOptions{});
  EXPECT_EQ(run.Boxes(), 0u);
  EXPECT_EQ(run.rig.fake.view.texts.count("Label7"), 0u);
  EXPECT_TRUE(run.rig.fake.userFiles.files.empty());
  EXPECT_TRUE(run.rig.fake.userFiles.errors.empty());
}

// A message that takes the status line for a while gives it back to the
// notice, not to the layout's text.
TEST(WaylandNoticeTest, TheStatusLineComesBackToTheNotice) {
  StartOptions noSave = OnWaylandX11();
  noSave.noSave = true;
  Start run(Files{}, noSave);
  FakeRig& rig = run.rig;
  rig.fake.keyboard.readFails = [&](std::uint64_t) {
    const std::uint64_t now = rig.fake.clock.ElapsedMs();
    return now >= 100 && now < 300;
  };
  rig.RunUntil(200);
  EXPECT_EQ(run.Status(), "Cannot read the keyboard: keyboard read failed");
  rig.RunUntil(400);
  EXPECT_EQ(run.Status(), kWaylandStatus);
}

}  // namespace
}  // namespace brondel
