// Finding and activating windows by title on a real X server.
// gtest first: the X headers define None, Bool and Status as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <cstring>

#include "platform/system_error.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_window_finder.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace brondel {
namespace {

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

TEST_F(X11WindowFinderTest, ActivationMapsAndFocusesAWithdrawnWindow) {
  const Window window = MakeWindow(Root(), kTitle, nullptr);
  EXPECT_FALSE(client_.Viewable(window));
  finder_.ActivateByTitle(kTitle);
  EXPECT_TRUE(client_.Viewable(window));
  EXPECT_EQ(client_.FocusWindow(), window);
  EXPECT_THROW(finder_.ActivateByTitle("no such window"), SystemError);
}

TEST_F(X11WindowFinderTest, AsksAWindowManagerThatSupportsIt) {
  // Stand in for a window manager: announce _NET_ACTIVE_WINDOW and listen
  // for the request on the root window.
  Display* display = client_.Get();
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(display, Root(), XInternAtom(display, "_NET_SUPPORTED", False),
                  XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&active), 1);
  XSelectInput(display, Root(), SubstructureRedirectMask);
  const Window window = MakeWindow(Root(), kTitle, nullptr);
  finder_.ActivateByTitle(kTitle);
  XEvent event{};
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return XCheckTypedEvent(display, ClientMessage, &event) == True; }, 2000));
  EXPECT_EQ(event.xclient.message_type, active);
  EXPECT_EQ(event.xclient.window, window);
  EXPECT_EQ(event.xclient.data.l[0], 2);  // on the user's behalf
}

}  // namespace
}  // namespace brondel
