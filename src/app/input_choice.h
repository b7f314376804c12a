#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/user_config.h"

namespace brondel {

// What the program reads and sends keys through, chosen once at start.
struct InputChoice {
  InputBackend backend = InputBackend::X11;  // X11 or Evdev, never Auto
  // When the kernel's devices were asked for and cannot be used: the one
  // line that says which file and what access is missing; the program
  // then ends with exit code 2. Empty otherwise.
  std::string error;
  // Why the devices were passed over for X11 (auto in a Wayland session);
  // empty when they were not looked at or were chosen.
  std::string devicesRefused;
};

// x11 and evdev as asked; auto: X11 in an X11 session, and in a Wayland
// session the kernel's devices when they can be opened, else X11.
// `devicesRefusal` opens what the devices need and says why it cannot
// (nothing when it can); it is called only when the choice depends on it.
InputChoice ChooseInput(InputBackend asked, bool waylandSession,
                        const std::function<std::optional<std::string>()>& devicesRefusal);

}  // namespace brondel
