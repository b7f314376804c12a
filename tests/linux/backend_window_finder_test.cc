// Finding and activating windows by title on a real X server.
// gtest first: the X headers define None, Bool and Status as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/system_error.h"
#include "backends/x11/x11_session.h"
#include "backends/x11/x11_window_finder.h"
#include "support/window_manager.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace brondel {
namespace {

using testing::Desktop;
using testing::WindowManager;
using testing::XClient;
using testing::XvfbServer;

constexpr char kTitle[] = "Connectix Virtual Game Station";

class X11WindowFinderTest : public ::testing::Test {
 protected:
  Window MakeWindow(Window parent, const char* wmName, const char* netName) {
    Display* display = client_.Get();
    const Window window =
        XCreateSimpleWindow(display, parent, 0, 0, 50, 50, 0, 0, 0);
    if (wmName != nullptr) XStoreName(display, window, wmName);
    if (netName != nullptr)
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                      XInternAtom(display, "UTF8_STRING", False), 8,
                      PropModeReplace,
                      reinterpret_cast<const unsigned char*>(netName),
                      static_cast<int>(std::strlen(netName)));
    XSync(display, False);
    return window;
  }
  Window Root() { return DefaultRootWindow(client_.Get()); }

  XvfbServer server_;
  X11Session session_{server_.Name().c_str()};
  XClient client_{server_.Name()};
  X11WindowFinder finder_{session_};
};

TEST_F(X11WindowFinderTest, FindsByExactTitleAtTopOrInsideAFrame) {
  MakeWindow(Root(), "Connectix Virtual Game Station - 2", nullptr);
  MakeWindow(Root(), "connectix virtual game station", nullptr);
  EXPECT_EQ(finder_.FindTopLevel(kTitle), 0u);

  // A window manager's frame holds the client one level down.
  const Window frame = MakeWindow(Root(), nullptr, nullptr);
  const Window framed = MakeWindow(frame, kTitle, nullptr);
  EXPECT_EQ(finder_.FindTopLevel(kTitle), framed);

  // A top-level one wins over one in a frame; the UTF-8 name wins over
  // the old one.
  const Window top = MakeWindow(Root(), "something else", kTitle);
  EXPECT_EQ(finder_.FindTopLevel(kTitle), top);
  EXPECT_EQ(finder_.FindTopLevel("something else"), 0u);
}

TEST_F(X11WindowFinderTest, FindsAWindowWhileAManagerMovesItBetweenFrameAndRoot) {
  // A window manager taking a window into a frame and handing it back (as
  // when it is withdrawn), over and over on its own connection: each look
  // must see the window in one place or the other, never in neither.
  const Window window = MakeWindow(Root(), kTitle, nullptr);
  std::atomic<bool> stop{false};
  std::thread manager([&] {
    Display* display = XOpenDisplay(server_.Name().c_str());
    const Window root = DefaultRootWindow(display);
    while (!stop) {
      const Window frame = XCreateSimpleWindow(display, root, 0, 0, 60, 60, 0, 0, 0);
      XReparentWindow(display, window, frame, 0, 0);
      XSync(display, False);
      XReparentWindow(display, window, root, 0, 0);
      XDestroyWindow(display, frame);
      XSync(display, False);
    }
    XCloseDisplay(display);
  });
  int missed = 0;
  for (int look = 0; look < 400; ++look)
    if (finder_.FindTopLevel(kTitle) != window) ++missed;
  stop = true;
  manager.join();
  EXPECT_EQ(missed, 0) << "of 400 looks";
}

TEST_F(X11WindowFinderTest, ActivationMapsAndFocusesAWithdrawnWindow) {
  const Window window = MakeWindow(Root(), kTitle, nullptr);
  EXPECT_FALSE(client_.Viewable(window));
  finder_.ActivateByTitle(kTitle);
  EXPECT_TRUE(client_.Viewable(window));
  EXPECT_EQ(client_.FocusWindow(), window);
  EXPECT_THROW(finder_.ActivateByTitle("no such window"), SystemError);
}

TEST_F(X11WindowFinderTest, AsksAWindowManagerThatSupportsIt) {
  // Stand in for a window manager that announces _NET_ACTIVE_WINDOW but
  // never acts on it: each request arrives on the root window, and a
  // restore gives up waiting rather than hang.
  Display* display = client_.Get();
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(display, Root(), XInternAtom(display, "_NET_SUPPORTED", False),
                  XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&active), 1);
  XSelectInput(display, Root(), SubstructureRedirectMask);
  const Window window = MakeWindow(Root(), kTitle, nullptr);
  for (const bool restore : {false, true}) {
    if (restore) {
      finder_.RestoreByTitle(kTitle);
    } else {
      finder_.ActivateByTitle(kTitle);
    }
    XEvent event{};
    if (restore) {
      // A withdrawn window is handed to the manager first.
      ASSERT_TRUE(XClient::WaitUntil(
          [&] { return XCheckTypedEvent(display, MapRequest, &event) == True; }, 2000));
      EXPECT_EQ(event.xmaprequest.window, window);
    }
    ASSERT_TRUE(XClient::WaitUntil(
        [&] { return XCheckTypedEvent(display, ClientMessage, &event) == True; }, 2000))
        << (restore ? "restore" : "activate");
    EXPECT_EQ(event.xclient.message_type, active);
    EXPECT_EQ(event.xclient.window, window);
    EXPECT_EQ(event.xclient.data.l[0], 2);  // on the user's behalf
  }
}

// RestoreByTitle against a real server, bare and under openbox: the window
// comes back viewable, focused and with no key sent to it or to a menu.
class X11RestoreTest : public ::testing::TestWithParam<Desktop> {
 protected:
  X11RestoreTest() {
    if (GetParam() == Desktop::Openbox) {
      char name[] = "/tmp/brondel-wm-XXXXXX";
      home_ = mkdtemp(name);
      windowManager_ = std::make_unique<WindowManager>(server_.Name(), home_ + "/home");
    }
  }
  ~X11RestoreTest() override {
    windowManager_.reset();
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }

  // A mapped window with the emulator's title, watched for key events.
  Window MapWindow() {
    Display* display = client_.Get();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10,
                                              10, 80, 60, 0, 0, 0);
    XStoreName(display, window, kTitle);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapRaised(display, window);
    XSync(display, False);
    EXPECT_TRUE(XClient::WaitUntil([&] { return client_.Viewable(window); }, 5000));
    return window;
  }
  bool GotKeys(Window window) {
    XSync(client_.Get(), False);
    XEvent event{};
    return XCheckWindowEvent(client_.Get(), window, KeyPressMask | KeyReleaseMask,
                             &event) == True;
  }
  bool KeyboardFree() {
    Display* display = client_.Get();
    const int grab = XGrabKeyboard(display, DefaultRootWindow(display), False,
                                   GrabModeAsync, GrabModeAsync, CurrentTime);
    if (grab == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return grab == GrabSuccess;
  }

  std::string home_;
  XvfbServer server_;
  std::unique_ptr<WindowManager> windowManager_;
  X11Session session_{server_.Name().c_str()};
  XClient client_{server_.Name()};
  X11WindowFinder finder_{session_};
};

INSTANTIATE_TEST_SUITE_P(Desktops, X11RestoreTest,
                         ::testing::Values(Desktop::Bare, Desktop::Openbox),
                         [](const auto& desktop) {
                           return std::string(testing::DesktopName(desktop.param));
                         });

TEST_P(X11RestoreTest, BringsBackAnIconifiedOrWithdrawnWindow) {
  Display* display = client_.Get();
  const Window window = MapWindow();
  // How a user hides it: iconified through the window manager, or (with
  // none) unmapped, and then withdrawn by its own program.
  struct Case {
    const char* name;
    bool iconify;
  };
  std::vector<Case> cases{{"withdrawn", false}};
  if (GetParam() == Desktop::Openbox) cases.insert(cases.begin(), {"iconified", true});
  for (const Case& c : cases) {
    if (c.iconify) {
      XIconifyWindow(display, window, DefaultScreen(display));
    } else {
      XWithdrawWindow(display, window, DefaultScreen(display));
    }
    XSync(display, False);
    ASSERT_TRUE(XClient::WaitUntil([&] { return !client_.Viewable(window); }, 5000))
        << c.name;
    // Somebody else has the focus meanwhile.
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);

    finder_.RestoreByTitle(kTitle);
    EXPECT_TRUE(XClient::WaitUntil(
        [&] { return client_.Viewable(window) && client_.FocusWindow() == window; },
        5000))
        << c.name;
    EXPECT_FALSE(GotKeys(window)) << c.name;
    EXPECT_TRUE(KeyboardFree()) << c.name << ": a menu holds the keyboard";
    EXPECT_EQ(client_.KeysDown(), 0) << c.name;
  }
  EXPECT_THROW(finder_.RestoreByTitle("no such window"), SystemError);
}

}  // namespace
}  // namespace brondel
