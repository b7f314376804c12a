#include "backends/x11/x11_keyboard_state_table.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/virtual_keys.h"

namespace brondel {

namespace {

// The modifier bits a Scroll_Lock key locks, for keymaps without a named
// "Scroll Lock" indicator; 0 when it locks none.
unsigned ScrollLockModifiers(Display* display) {
  return XkbKeysymToModifiers(display, XK_Scroll_Lock);
}

}  // namespace

bool X11KeyboardStateTable::ReadScrollLockLight(bool& on) {
  if (!session_.IsOpen() || !session_.HasXkb()) return false;
  Display* display = session_.Get();
  const Atom name = XInternAtom(display, "Scroll Lock", False);
  int index = 0;
  Bool state = False;
  if (XkbGetNamedIndicator(display, name, &index, &state, nullptr, nullptr)) {
    on = state == True;
    return true;
  }
  const unsigned mask = ScrollLockModifiers(display);
  XkbStateRec xkbState{};
  if (mask == 0 || XkbGetState(display, XkbUseCoreKbd, &xkbState) != Success)
    return false;
  on = (xkbState.locked_mods & mask) != 0;
  return true;
}

bool X11KeyboardStateTable::SetScrollLockLight(bool on) {
  if (!session_.IsOpen() || !session_.HasXkb()) return false;
  Display* display = session_.Get();
  const Atom name = XInternAtom(display, "Scroll Lock", False);
  bool done = false;
  int index = 0;
  if (XkbGetNamedIndicator(display, name, &index, nullptr, nullptr, nullptr)) {
    done = XkbSetNamedIndicator(display, name, True, on ? True : False, False,
                                nullptr) == True;
  } else {
    // HACK: no such indicator in this keymap: lock the modifier that the
    // Scroll Lock key would lock, which lights whatever LED follows it.
    const unsigned mask = ScrollLockModifiers(display);
    done = mask != 0 &&
           XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0) == True;
  }
  // Synced, so the light has changed by the time this returns.
  XSync(display, False);
  return done;
}

bool X11KeyboardStateTable::Get(VirtualKeyTable& table) {
  table.fill(0);
  bool on = false;
  if (!ReadScrollLockLight(on)) return false;
  table[kVkScrollLock] = on ? 1 : 0;
  return true;
}

bool X11KeyboardStateTable::Set(const VirtualKeyTable& table) {
  return SetScrollLockLight((table[kVkScrollLock] & 1) != 0);
}

}  // namespace brondel
