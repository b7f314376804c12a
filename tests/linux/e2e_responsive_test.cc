// The real program stays alive to the window manager while a recording
// holds its thread: on a private Xvfb under openbox, pings sent to its
// window (_NET_WM_PING, which a window manager sends before it offers to kill
// a window) come back within a second, all through a 9 s recording.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::XClient;

// Sends a ping stamped `stamp` to `window` as a window manager does, and
// waits for the answer at the root window; the ms it took, or -1 if none
// came within `timeoutMs`.
long Ping(Display* display, Window window, unsigned long stamp, int timeoutMs) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const Window root = DefaultRootWindow(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = static_cast<long>(stamp);
  event.xclient.data.l[2] = static_cast<long>(window);
  const auto start = std::chrono::steady_clock::now();
  // No mask: the event goes to the client that made the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  long answeredAfter = -1;
  XClient::WaitUntil(
      [&] {
        while (XPending(display) > 0) {
          XEvent reply;
          XNextEvent(display, &reply);
          if (reply.type == ClientMessage && reply.xclient.window == root &&
              reply.xclient.message_type == protocols &&
              static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
              static_cast<unsigned long>(reply.xclient.data.l[1]) == stamp) {
            answeredAfter = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count());
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return answeredAfter;
}

TEST(BrondelResponsive, AnswersTheWindowManagersPingDuringARecording) {
  BrondelRig rig(testing::Desktop::Openbox);
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient pinger(DisplayString(rig.Client().Get()));
  // The answers go to the root window (Qt sends them for StructureNotify,
  // others for SubstructureNotify): watch it for both.
  XSelectInput(pinger.Get(), DefaultRootWindow(pinger.Get()),
               StructureNotifyMask | SubstructureNotifyMask);
  XSync(pinger.Get(), False);
  ASSERT_GE(Ping(pinger.Get(), rig.BrondelWindow(), 1000, 3000), 0)
      << "answered when idle";

  XClient& c = rig.Client();
  rig.PressShiftF5();
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.ScrollLockLightOn(); }, 5000));
  c.StartClock();
  std::vector<long> answers;
  for (int i = 0; i < 4; ++i) {
    c.At(1500 + 2000 * i);
    if (i == 1) c.Tap("a");  // a key in between, as in any recording
    answers.push_back(Ping(pinger.Get(), rig.BrondelWindow(), 2000ul + static_cast<unsigned long>(i), 1000));
  }
  EXPECT_TRUE(c.ScrollLockLightOn()) << "still recording";
  c.Tap("F5");
  for (std::size_t i = 0; i < answers.size(); ++i) {
    std::printf("ping %zu answered after %ld ms\n", i, answers[i]);
    EXPECT_GE(answers[i], 0) << "ping " << i << " not answered within 1 s";
  }
  EXPECT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 3000));
}

}  // namespace
}  // namespace brondel
