#include "backends/x11/x11_key_injector.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

#include "platform/system_error.h"
#include "platform/virtual_keys.h"

namespace brondel {

KeySym VirtualKeyToKeySym(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<KeySym>(XK_a + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<KeySym>(XK_0 + (vk - '0'));
  if (IsFunctionKey(vk)) return static_cast<KeySym>(XK_F1 + (vk - kFirstFunctionKey));
  if (vk >= 96 && vk <= 105) return static_cast<KeySym>(XK_KP_0 + (vk - 96));
  switch (vk) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 13: return XK_Return;
    case 16: return XK_Shift_L;
    case 17: return XK_Control_L;
    case 18: return XK_Alt_L;
    case 20: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    case 106: return XK_KP_Multiply;
    case 107: return XK_KP_Add;
    case 109: return XK_KP_Subtract;
    case 110: return XK_KP_Decimal;
    case 111: return XK_KP_Divide;
    case 144: return XK_Num_Lock;
    case kVkScrollLock: return XK_Scroll_Lock;
    default: return NoSymbol;
  }
}

KeyCode X11KeyInjector::KeyCodeFor(std::uint8_t virtualKey,
                                   std::uint8_t scanCode, std::uint32_t flags) {
  if (scanCode != 0) {
    const int scan = scanCode + ((flags & kKeyEventExtendedKey) != 0 ? 128 : 0);
    if (scan > 255) return 0;
    return session_.KeyCodes().KeyCodeOf(static_cast<std::uint8_t>(scan));
  }
  const KeySym sym = VirtualKeyToKeySym(virtualKey);
  if (sym == NoSymbol) return 0;
  return XKeysymToKeycode(session_.Get(), sym);
}

void X11KeyInjector::SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                             std::uint32_t flags) {
  Display* display = session_.Get();
  if (!checked_) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
      throw SystemError("The X server has no XTEST extension.");
    checked_ = true;
  }
  const KeyCode code = KeyCodeFor(virtualKey, scanCode, flags);
  if (code == 0)
    throw SystemError("The keyboard has no key for virtual key " +
                      std::to_string(virtualKey) + ", scan code " +
                      std::to_string(scanCode) + ".");
  const Bool press = (flags & kKeyEventKeyUp) == 0 ? True : False;
  if (!XTestFakeKeyEvent(display, code, press, CurrentTime))
    throw SystemError("The X server refused an XTEST key event.");
  // NOTE: no sync here: an event is 20 requests in a row and a sync would
  // make each one a round trip. XFlush only fails when the connection is gone.
  XFlush(display);
}

void X11KeyInjector::WaitDelivered() {
  // NOTE: a flushed request may wait in the socket for a busy server; the
  // event's time stamp is taken when the server gets to it.
  XSync(session_.Get(), False);
}

}  // namespace brondel
