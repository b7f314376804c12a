// The user's session switched away on the guest's kernel: another virtual
// terminal brought to the front (as chvt, fast user switching or the text
// console do) while the window's logic runs on the device backend, which
// follows the first terminal. What the other session types must reach no
// recording and no hotkey, and nothing of the program's may reach that
// session but the releases of the keys it held. Each scenario ends with a
// key that must work once the session is back, and checks what came
// before it: what the reader got by then is all it will get.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/evdev/evdev_key_codes.h"
#include "backends/evdev/evdev_session.h"
#include "guest_rig.h"
#include "input/key_tables.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

using Events = std::vector<DeviceReader::Event>;

bool Released(const Events& events, std::uint16_t code) {
  const Events of = EventsOf(events, code);
  return !of.empty() && of.back().value == 0;
}

// Whether `fd` reports a switch (POLLPRI) within `timeoutMs`.
bool SwitchTold(int fd, int timeoutMs) {
  pollfd look{fd, POLLPRI, 0};
  return poll(&look, 1, timeoutMs) > 0 && (look.revents & POLLPRI) != 0;
}

TEST(GuestSession, ReadsTheTerminalNumbers) {
  struct Case {
    const char* text;
    std::optional<int> vt;
  };
  // XDG_VTNR as pam_systemd sets it, and what else the variable may hold.
  const Case sessions[] = {
      {"1", 1}, {"12", 12}, {"", std::nullopt}, {"0", std::nullopt},
      {"-2", std::nullopt}, {"2x", std::nullopt}, {" 2", std::nullopt},
      {"abc", std::nullopt}, {"63", 63},
      // No terminal of the kernel's has such a number: the session's is not
      // known, rather than away for good.
      {"64", std::nullopt}, {"4000", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : sessions) EXPECT_EQ(SessionVtOf(c.text), c.vt) << '"' << c.text << '"';
  // /sys/class/tty/tty0/active as the kernel writes it.
  const Case active[] = {
      {"tty1\n", 1}, {"tty12\n", 12}, {"tty2", 2}, {"ttyS0\n", std::nullopt},
      {"", std::nullopt}, {"tty\n", std::nullopt}, {"tty0\n", std::nullopt},
  };
  for (const Case& c : active) EXPECT_EQ(ActiveVtOf(c.text), c.vt) << '"' << c.text << '"';
}

TEST(GuestSession, FollowsTheTerminalInFrontAndWakesItsWaiterAtASwitch) {
  EvdevSession first(1);
  EvdevSession second(2);
  ASSERT_TRUE(first.Follows()) << "no /sys/class/tty/tty0/active to follow";
  EXPECT_TRUE(first.Active());
  EXPECT_FALSE(second.Active());
  EXPECT_FALSE(SwitchTold(first.Fd(), 0)) << "nothing to tell before a switch";
  {
    AnotherSessionInFront away;
    EXPECT_TRUE(SwitchTold(first.Fd(), 5000)) << "the switch wakes a waiter";
    EXPECT_FALSE(first.Refresh());
    EXPECT_TRUE(second.Refresh());
    EXPECT_FALSE(SwitchTold(first.Fd(), 0)) << "taken by the read";
  }
  EXPECT_TRUE(SwitchTold(first.Fd(), 5000));
  EXPECT_TRUE(first.Refresh());
  EXPECT_EQ(first.Changes(), 2u);

  // Where the session's terminal or the file is not known: always in front.
  EvdevSession unknown(std::nullopt);
  EvdevSession noFile(1, "/sys/class/tty/tty0/no-such-file");
  for (EvdevSession* session : {&unknown, &noFile}) {
    EXPECT_FALSE(session->Follows());
    EXPECT_TRUE(session->Refresh());
  }
}

// Away and back while nothing read the keyboards (the program busy or
// stopped meanwhile): the switch counts all the same. What waits to be read
// was typed in the other session, and a key held through the return (the
// F-key of Ctrl+Alt+F1) is no press until it is let go.
TEST(GuestSession, AwayAndBackUnseenByAnyReadStillCounts) {
  TestKeyboard user;
  EvdevSession session(1);
  ASSERT_TRUE(session.Follows());
  EvdevKeyboardSource source;
  source.FollowSession(&session);
  source.Open(0);
  ScanCodeState keys{};
  source.Read(keys);
  {
    AnotherSessionInFront away;
    user.Tap(scan::A);
    user.Key(scan::F6, true);
  }
  EXPECT_TRUE(session.Refresh());
  EXPECT_EQ(session.Changes(), 2u) << "away and back";
  EXPECT_TRUE(source.SessionActive());
  source.Read(keys);
  EXPECT_EQ(keys[scan::F6], 0) << "held since the other session";
  // Let go and pressed again: a press of this user's.
  user.Key(scan::F6, false);
  user.Key(scan::F6, true);
  source.Read(keys);
  EXPECT_NE(keys[scan::F6], 0);
  user.Key(scan::F6, false);
}

// Whatever the window's logic does, the virtual keyboard itself lets no
// press through to another session, and every release.
TEST(GuestSession, TheVirtualKeyboardSendsNoPressAwayButEveryRelease) {
  EvdevSession session(1);
  EvdevKeyInjector injector;
  injector.FollowSession(&session);
  injector.Create();
  DeviceReader sent(injector.DeviceNode());
  injector.SendKey('A', 30, 0);
  {
    AnotherSessionInFront away;
    injector.SendKey('B', 48, 0);
    injector.SendKey('A', 30, kKeyEventKeyUp);
  }
  injector.SendKey('B', 48, 0);
  injector.SendKey('B', 48, kKeyEventKeyUp);
  ASSERT_TRUE(sent.WaitFor([](const Events& e) { return Released(e, KEY_B); }, 5000))
      << Readable(sent.Events());
  EXPECT_EQ(Readable(sent.Events()), "+A -A +B -B");
}

TEST(GuestSession, AwayNothingIsRecordedOrPlayedAndAKeyHeldBackIsNoPress) {
  GuestRig rig;
  rig.Slot(vk::F5) = MacroOf("+D -D");
  rig.Slot(vk::F6) = MacroOf("+B -B");
  rig.view.slider = 0;
  std::optional<AnotherSessionInFront> away;
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        away.emplace();
        // The other user types a recording's request, a key and its end,
        // and both play keys.
        rig.user.Key(scan::Shift, true);
        rig.user.Tap(scan::F5);
        rig.user.Key(scan::Shift, false);
        rig.user.Tap(scan::A, 100);
        rig.user.Tap(scan::F5);
        rig.user.Tap(scan::F6);
      },
      [&] { return !rig.keyboard.SessionActive(); }));
  // F6 goes down and the first session comes back while the program looks
  // at neither: it finds both at once, as after Ctrl+Alt+F1 typed in the
  // other session.
  rig.user.Key(scan::F6, true);
  away.reset();
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        // F6, held since before and repeating as a held key does, starts
        // nothing until it is let go and pressed again; F5 plays.
        rig.user.Repeat(scan::F6);
        rig.user.Tap(scan::F5);
        rig.played->WaitFor([](const Events& e) { return Released(e, KEY_D); }, 10000);
        rig.user.Key(scan::F6, false);
        rig.user.Tap(scan::F6);
      },
      [&] { return Released(rig.played->Events(), KEY_B); }))
      << "sent: " << Readable(rig.played->Events());
  EXPECT_EQ(Readable(rig.played->Events()), "+D -D +B -B");
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), "+D -D") << "no recording began away";
}

TEST(GuestSession, APlaybackRunningAtTheSwitchEndsWithItsKeysReleased) {
  GuestRig rig;
  rig.Slot(vk::F5) = MacroOf("+A +S |5000| -S -A +D -D");
  rig.Slot(vk::F6) = MacroOf("+B -B");
  rig.view.slider = 0;
  bool released = false;
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        rig.user.Tap(scan::F5);
        rig.played->WaitFor([](const Events& e) { return EventsOf(e, KEY_S).size() == 1; },
                            10000);
        AnotherSessionInFront away;
        released = rig.played->WaitFor(
            [](const Events& e) { return Released(e, KEY_A) && Released(e, KEY_S); }, 10000);
        rig.user.Tap(scan::F6);  // away: plays nothing
      },
      [&] { return true; }))
      << "sent: " << Readable(rig.played->Events());
  EXPECT_TRUE(released) << "sent: " << Readable(rig.played->Events());
  EXPECT_TRUE(rig.played->KeysDown().empty());
  // Back: the program plays again.
  ASSERT_TRUE(rig.TypeAndRun([&] { rig.user.Tap(scan::F6); },
                             [&] { return Released(rig.played->Events(), KEY_B); }))
      << "sent: " << Readable(rig.played->Events());
  const Events played = rig.played->Events();
  EXPECT_EQ(Readable(played), "+A +S -A -S +B -B") << "cut short at the switch, releases only";
  if (played.size() >= 4) {
    EXPECT_LT(played[3].us - played[0].us, 4000000) << "ended at the switch, not played out";
  }
}

TEST(GuestSession, ARecordingRunningAtTheSwitchEndsWithWhatCameBefore) {
  GuestRig rig;
  bool lightOn = false;
  bool lightOff = false;
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        rig.user.Key(scan::Shift, true);
        rig.user.Tap(scan::F5);
        rig.user.Key(scan::Shift, false);
        lightOn = rig.user.WaitForLight(true, 10000);
        rig.user.Tap(scan::A, 100);
        // S held as the session goes, and let go in the other one.
        rig.user.Key(scan::S, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the user's hold
        AnotherSessionInFront away;
        lightOff = rig.user.WaitForLight(false, 10000);  // the recording is over
        rig.user.Key(scan::S, false);
        rig.user.Tap(scan::B, 100);
        rig.user.Tap(scan::F5);
      },
      [&] { return !rig.user.ScrollLockLight(); }));
  EXPECT_TRUE(lightOn);
  EXPECT_TRUE(lightOff) << "the switch ends the recording";
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), "+A -A +S") << ReadableMacro(rig.Slot(vk::F5));

  // Back: a new recording holds what is typed now, and nothing of S, let
  // go unseen in the other session.
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        rig.user.Key(scan::Shift, true);
        rig.user.Tap(scan::F6);
        rig.user.Key(scan::Shift, false);
        rig.user.WaitForLight(true, 10000);
        rig.user.Tap(scan::A, 100);
        rig.user.Tap(scan::F6);
      },
      [&] { return !rig.Slot(vk::F6).empty() && !rig.user.ScrollLockLight(); }))
      << ReadableMacro(rig.Slot(vk::F6));
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F6)), "+A -A") << ReadableMacro(rig.Slot(vk::F6));
}

}  // namespace
}  // namespace brondel
