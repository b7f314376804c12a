// A stand-in for the emulator: an X window with the emulator's title that
// logs every key event it receives, one line each:
//   press|release <keycode> <keysym name> <server time in ms>
// and "ready <window id>" once it is mapped and has the focus.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* title = "Connectix Virtual Game Station";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--title") == 0) title = argv[i + 1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "stand-in: no display\n");
    return 1;
  }
  // As games do: a held key repeats as presses only, without the release
  // before each repeat that plain X autorepeat would send.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 300, 40, 320, 240, 1,
      BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, title);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  XSelectInput(display, window,
               KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XMapRaised(display, window);

  bool mapped = false;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    // Only the first map takes the focus: a later one (a restore) must get
    // it from whoever mapped the window.
    if (event.type == MapNotify && !mapped) {
      mapped = true;
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      std::printf("ready %lu\n", window);
    } else if (event.type == KeyPress || event.type == KeyRelease) {
      const KeySym sym = XLookupKeysym(&event.xkey, 0);
      const char* name = XKeysymToString(sym);
      std::printf("%s %u %s %lu\n", event.type == KeyPress ? "press" : "release",
                  event.xkey.keycode, name != nullptr ? name : "NoSymbol",
                  event.xkey.time);
    }
    std::fflush(stdout);
  }
}
