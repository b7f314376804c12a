// The X11 keyboard services against a real X server (Xvfb, default keymap).
// gtest first: the X headers define None, Bool and Status as macros.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>

#include <chrono>
#include <thread>

#include "input/key_tables.h"
#include "platform/system_error.h"
#include "backends/x11/x11_key_injector.h"
#include "backends/x11/x11_keyboard_source.h"
#include "backends/x11/x11_keyboard_state_table.h"
#include "backends/x11/x11_session.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace brondel {
namespace {


using testing::XClient;
using testing::XvfbServer;

// Every key of the program's table and what the default keymap calls it;
// F13..F24 carry XF86 symbols, or none, there: their key codes instead.
struct KeyRow {
  int scanCode;
  const char* keysym;  // null: go by `keyCode`
  int keyCode = 0;
};
// clang-format off
constexpr KeyRow kKeyRows[] = {
  {1, "Escape"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"},
  {8, "7"}, {9, "8"}, {10, "9"}, {11, "0"}, {12, "minus"}, {13, "equal"},
  {14, "BackSpace"}, {15, "Tab"},
  {16, "q"}, {17, "w"}, {18, "e"}, {19, "r"}, {20, "t"}, {21, "y"}, {22, "u"},
  {23, "i"}, {24, "o"}, {25, "p"}, {26, "bracketleft"}, {27, "bracketright"},
  {28, "Return"}, {29, "Control_L"},
  {30, "a"}, {31, "s"}, {32, "d"}, {33, "f"}, {34, "g"}, {35, "h"}, {36, "j"},
  {37, "k"}, {38, "l"}, {39, "semicolon"}, {40, "apostrophe"}, {41, "grave"},
  {42, "Shift_L"}, {43, "backslash"}, {44, "z"}, {45, "x"}, {46, "c"},
  {47, "v"}, {48, "b"}, {49, "n"}, {50, "m"}, {51, "comma"}, {52, "period"},
  {53, "slash"}, {54, "Shift_R"}, {55, "KP_Multiply"}, {56, "Alt_L"},
  {57, "space"}, {58, "Caps_Lock"},
  {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"},
  {65, "F7"}, {66, "F8"}, {67, "F9"}, {68, "F10"}, {87, "F11"}, {88, "F12"},
  {69, "Num_Lock"}, {70, "Scroll_Lock"},
  {71, "KP_Home"}, {72, "KP_Up"}, {73, "KP_Prior"}, {74, "KP_Subtract"},
  {75, "KP_Left"}, {76, "KP_Begin"}, {77, "KP_Right"}, {78, "KP_Add"},
  {79, "KP_End"}, {80, "KP_Down"}, {81, "KP_Next"}, {82, "KP_Insert"},
  {83, "KP_Delete"}, {86, "less"},
  {100, nullptr, 191}, {101, nullptr, 192}, {102, nullptr, 193},
  {103, nullptr, 194}, {104, nullptr, 195}, {105, nullptr, 196},
  {106, nullptr, 197}, {107, nullptr, 198}, {108, nullptr, 199},
  {109, nullptr, 200}, {110, nullptr, 201}, {118, nullptr, 202},
  // E0 keys
  {156, "KP_Enter"}, {157, "Control_R"}, {181, "KP_Divide"}, {183, "Print"},
  {184, "Alt_R"}, {197, "Pause"}, {199, "Home"}, {200, "Up"},
  {201, "Prior"}, {203, "Left"}, {205, "Right"}, {207, "End"}, {208, "Down"},
  {209, "Next"}, {210, "Insert"}, {211, "Delete"}, {219, "Super_L"},
  {220, "Super_R"}, {221, "Menu"},
};
// clang-format on

class X11KeysTest : public ::testing::Test {
 protected:
  XvfbServer server_;
  X11Session session_{server_.Name().c_str()};
  XClient client_{server_.Name()};
};

TEST_F(X11KeysTest, EveryTableKeyMapsBothWaysByItsKeyName) {
  // The table above must cover the program's own.
  for (const KeyInfo& key : kKeys) {
    bool listed = false;
    for (const KeyRow& row : kKeyRows) listed |= row.scanCode == key.scan;
    EXPECT_TRUE(listed) << key.name;
  }

  X11KeyCodes evdevOnly;
  evdevOnly.Build(session_.Get(), false);
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.scanCode);
    const auto scan = static_cast<std::uint8_t>(row.scanCode);
    const KeyCode code = session_.KeyCodes().KeyCodeOf(scan);
    ASSERT_NE(code, 0);
    EXPECT_EQ(session_.KeyCodes().ScanCodeOf(code), scan);
    if (row.keysym != nullptr)
      EXPECT_STREQ(XKeysymToString(XkbKeycodeToKeysym(session_.Get(), code, 0, 0)),
                   row.keysym);
    else
      EXPECT_EQ(code, row.keyCode);
    // The evdev numbering alone gives the same keys on this server.
    EXPECT_EQ(evdevOnly.KeyCodeOf(scan), code);
  }
}

// Polls the source until the key has the wanted state.
bool SeesKey(X11KeyboardSource& source, int scan, bool down) {
  ScanCodeState state{};
  return XClient::WaitUntil(
      [&] {
        source.Read(state);
        return (state[static_cast<std::size_t>(scan)] != 0) == down;
      },
      2000);
}

TEST_F(X11KeysTest, InjectedKeysReachTheSourceWithTheSameScanCode) {
  X11KeyboardSource source(session_);
  source.Open(0);
  X11KeyInjector injector(session_);
  // Every key of the table: what a recording may hold and a playback send.
  std::vector<int> keys;
  for (const KeyInfo& key : kKeys) keys.push_back(key.scan);
  for (int scan : keys) {
    SCOPED_TRACE(scan);
    const std::uint32_t extended = scan >= 128 ? kKeyEventExtendedKey : 0;
    const auto make = static_cast<std::uint8_t>(scan & 0x7F);
    injector.SendKey(0, make, extended);
    EXPECT_TRUE(SeesKey(source, scan, true));
    injector.SendKey(0, make, extended | kKeyEventKeyUp);
    EXPECT_TRUE(SeesKey(source, scan, false));
  }
  EXPECT_EQ(client_.KeysDown(), 0);
}

TEST_F(X11KeysTest, VirtualKeyAloneAndOtherClientsKeysAreSeen) {
  X11KeyboardSource source(session_);
  source.Open(0);
  X11KeyInjector injector(session_);
  injector.SendKey(38, 0, 0);  // Up, by virtual key only
  EXPECT_TRUE(SeesKey(source, 200, true));
  injector.SendKey(38, 0, kKeyEventKeyUp);
  EXPECT_TRUE(SeesKey(source, 200, false));
  // A key held before the source opens is seen from the first read.
  client_.Down("Shift_R");
  XSync(client_.Get(), False);
  X11KeyboardSource late(session_);
  late.Open(0);
  ScanCodeState state{};
  late.Read(state);
  EXPECT_NE(state[54], 0);
  client_.Up("Shift_R");
  EXPECT_TRUE(SeesKey(late, 54, false));
}

TEST_F(X11KeysTest, KeyTheKeymapLacksAndClosedSourceThrow) {
  X11KeyInjector injector(session_);
  EXPECT_THROW(injector.SendKey(0xFF, 0, 0), SystemError);    // no keysym
  EXPECT_THROW(injector.SendKey(0, 0x7F, kKeyEventExtendedKey), SystemError);
  X11KeyboardSource source(session_);
  ScanCodeState state{};
  EXPECT_THROW(source.Read(state), SystemError);
  source.Open(0);
  source.Release();
  EXPECT_THROW(source.Read(state), SystemError);
  EXPECT_EQ(client_.KeysDown(), 0);
}

TEST_F(X11KeysTest, WaitEndsOnAKeyAnExposureOrItsTimeout) {
  Display* other = client_.Get();
  const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0,
                                            64, 64, 0, 0, 0);
  XMapWindow(other, window);
  XSync(other, False);
  X11KeyboardSource source(session_);
  source.Open(static_cast<NativeWindow>(window));
  ScanCodeState state{};
  source.Read(state);
  // Stale Expose events of the mapping, if any, first.
  while (source.WaitForChange(0) == WaitEnd::WindowNeedsPaint) {
  }

  // Nothing moves: it sleeps the timeout out.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source.WaitForChange(60), WaitEnd::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));

  // Another client's key while it sleeps wakes it, and the read shows it.
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    client_.Down("Shift_R");
  });
  const WaitEnd woke = source.WaitForChange(10000);
  typist.join();
  EXPECT_EQ(woke, WaitEnd::KeysMayHaveChanged);
  source.Read(state);
  EXPECT_NE(state[54], 0);

  // A key that moved before the wait and is not read yet: no sleep at all.
  client_.Up("Shift_R");
  XSync(other, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(source.WaitForChange(10000), WaitEnd::KeysMayHaveChanged);
  source.Read(state);
  EXPECT_EQ(state[54], 0);

  // Part of the window to be drawn again.
  XClearArea(other, window, 0, 0, 0, 0, True);
  XSync(other, False);
  EXPECT_EQ(source.WaitForChange(10000), WaitEnd::WindowNeedsPaint);

  // Released, it no longer asks for the window's exposures.
  source.Release();
  XClearArea(other, window, 0, 0, 0, 0, True);
  XSync(other, False);
  EXPECT_EQ(source.WaitForChange(30), WaitEnd::TimedOut);
  XDestroyWindow(other, window);
}

TEST_F(X11KeysTest, ScrollLockEntryFollowsTheIndicator) {
  X11KeyboardStateTable table(session_);
  VirtualKeyTable entries{};
  entries[145] = 1;
  ASSERT_TRUE(table.Set(entries));
  EXPECT_TRUE(client_.ScrollLockLightOn());
  entries.fill(7);
  ASSERT_TRUE(table.Get(entries));
  EXPECT_EQ(entries[145], 1);
  EXPECT_EQ(entries[144], 0);
  entries[145] = 0;
  ASSERT_TRUE(table.Set(entries));
  EXPECT_FALSE(client_.ScrollLockLightOn());
  client_.SetScrollLockLight(true);  // set from outside: read back as such
  ASSERT_TRUE(table.Get(entries));
  EXPECT_EQ(entries[145], 1);
}

TEST(X11SessionTest, NoDisplayGivesATextForTheMessageBox) {
  X11Session session(":9876");
  X11KeyboardSource source(session);
  try {
    source.Open(0);
    FAIL() << "opened a display that does not exist";
  } catch (const SystemError& error) {
    EXPECT_NE(std::string(error.what()).find(":9876"), std::string::npos);
  }
  X11KeyboardStateTable table(session);
  VirtualKeyTable entries{};
  EXPECT_FALSE(table.Get(entries));
  EXPECT_FALSE(table.Set(entries));
}

TEST(X11SessionTest, MissingXTestIsNamed) {
  // (Xvfb cannot run without XInputExtension, so only this one is tried.)
  XvfbServer server({"-extension", "XTEST"});
  X11Session session(server.Name().c_str());
  X11KeyInjector injector(session);
  try {
    injector.SendKey(65, 30, 0);
    FAIL() << "injected without XTEST";
  } catch (const SystemError& error) {
    EXPECT_NE(std::string(error.what()).find("XTEST"), std::string::npos);
  }
}

}  // namespace
}  // namespace brondel
