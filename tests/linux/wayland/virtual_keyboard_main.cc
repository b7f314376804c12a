// A keyboard under a Wayland compositor, for the tests to type on: a client
// of the virtual-keyboard protocol that uploads the standard keymap (rules
// evdev, model pc105, layout us), as a real keyboard has, and then presses
// and releases the keys it is told on standard input, one line each:
//   down KEYSYM | up KEYSYM      (keysym names: Shift_L, F5, a, Return)
// It answers "ready" once the compositor has its keymap and "ok" once the
// compositor has taken each key; a bad line gets "error ..." and is
// skipped. At the end of its input it lets go of every key it holds.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

std::uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The evdev code of the first key whose first level gives `keysym`.
int EvdevCodeOf(xkb_keymap* keymap, const std::string& name) {
  const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (wanted == XKB_KEY_NoSymbol) return -1;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
       code <= xkb_keymap_max_keycode(keymap); ++code) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < count; ++i)
      if (syms[i] == wanted) return static_cast<int>(code) - 8;  // X keycodes are evdev + 8
  }
  return -1;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual keyboard: no Wayland display (WAYLAND_DISPLAY)\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.manager == nullptr) {
    std::fprintf(stderr, "virtual keyboard: the compositor offers no %s\n",
                 globals.seat == nullptr ? "seat" : "virtual keyboard manager");
    return 1;
  }

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap =
      context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                         : nullptr;
  if (keymap == nullptr) {
    std::fprintf(stderr, "virtual keyboard: cannot compile the keymap evdev/pc105/us\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The compositor reads it as one string: its end marker goes too.
  const std::size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("brondel-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
    std::perror("virtual keyboard: keymap file");
    return 1;
  }
  std::free(text);

  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<std::uint32_t>(size));
  close(fd);
  if (wl_display_roundtrip(display) < 0) {
    std::fprintf(stderr, "virtual keyboard: the compositor refused the keyboard\n");
    return 1;
  }
  std::cout << "ready" << std::endl;

  std::set<int> held;
  const auto send = [&](int code, bool press) {
    zwp_virtual_keyboard_v1_key(keyboard, NowMs(), static_cast<std::uint32_t>(code),
                                press ? WL_KEYBOARD_KEY_STATE_PRESSED
                                      : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (press)
      held.insert(code);
    else
      held.erase(code);
    // Taken once the compositor has answered what followed it.
    return wl_display_roundtrip(display) >= 0;
  };
  std::string verb, name;
  while (std::cin >> verb >> name) {
    const int code = EvdevCodeOf(keymap, name);
    if ((verb != "down" && verb != "up") || code < 0) {
      std::cout << "error: " << verb << " " << name << std::endl;
      continue;
    }
    if (!send(code, verb == "down")) {
      std::fprintf(stderr, "virtual keyboard: the compositor went away\n");
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  while (!held.empty()) send(*held.begin(), false);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
