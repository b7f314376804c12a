#pragma once

#include <string_view>

namespace brondel {

// Under Wayland the X11 backend reads and sends keys through XWayland: it
// sees the keys, and its keys arrive, only while an X11 window has the
// focus. A program that keeps quiet about it looks broken in every native
// window, so it says so: on the status line in every such run, and in a box
// once (settings.ini remembers that the box was shown).

// Whether the session is a Wayland one, from WAYLAND_DISPLAY and
// XDG_SESSION_TYPE as the environment holds them (empty when unset). A
// compositor started from a console leaves XDG_SESSION_TYPE at "tty" but
// sets WAYLAND_DISPLAY, so either one is enough.
bool IsWaylandSession(std::string_view waylandDisplay, std::string_view sessionType);

struct WaylandNoticeFacts {
  bool waylandOnX11 = false;  // a Wayland session, keys through the X11 backend
  bool shownBefore = false;   // settings.ini says the box was shown
  bool canRemember = false;   // this run may write settings.ini
};

struct WaylandNotice {
  bool statusLine = false;  // the status line says it, and standard error
  bool box = false;         // the box explains it and the way out
  bool remember = false;    // settings.ini notes that the box was shown
  bool operator==(const WaylandNotice&) const = default;
};

// What this run says. The box goes only to a run that can note that it was
// shown: a run that writes nothing (--no-save, a folder it cannot write)
// would otherwise raise it at every start, with no way to stop it short of
// giving the option up; the status line says it there all the same.
WaylandNotice DecideWaylandNotice(const WaylandNoticeFacts& facts);

inline constexpr std::string_view kWaylandStatus = "Wayland: keys work in X11 windows only";
inline constexpr std::string_view kWaylandLogLine =
    "brondel: a Wayland session: keys are seen and sent only while an X11 (XWayland) "
    "window has the focus; --input evdev (or Input=evdev in settings.ini) reaches every "
    "window, given the permissions the README's Linux section names.";
inline constexpr std::string_view kWaylandBoxText =
    "This is a Wayland session, and Brondel reads and sends keys through X11: it sees "
    "your keys, and its keys arrive, only while an X11 window has the focus (one that "
    "runs under XWayland: Wine, most emulators, older games). In a window of a Wayland "
    "program it sees no key, and the keys it plays go nowhere."
    "\r\n\r\n"
    "To reach every window, Brondel can read the keyboards and send its keys through "
    "the kernel instead: start it with --input evdev, or set Input=evdev in "
    "settings.ini. That needs two permissions: membership of the input group, to read "
    "the keyboards, and /dev/uinput, which the udev rule that comes with Brondel gives "
    "once enabled. Both let every program you run read or type keys; the README's "
    "Linux section says how to grant them and what they mean."
    "\r\n\r\n"
    "This box is shown once; the status line keeps saying it.";

}  // namespace brondel
