#include "app/input_choice.h"

namespace brondel {

InputChoice ChooseInput(InputBackend asked, bool waylandSession,
                        const std::function<std::optional<std::string>()>& devicesRefusal) {
  InputChoice choice;
  if (asked == InputBackend::X11 || (asked == InputBackend::Auto && !waylandSession))
    return choice;
  const std::optional<std::string> refused = devicesRefusal();
  if (!refused) {
    choice.backend = InputBackend::Evdev;
    return choice;
  }
  if (asked == InputBackend::Evdev)
    choice.error = "the kernel's input devices cannot be used: " + *refused;
  else
    choice.devicesRefused = *refused;
  return choice;
}

}  // namespace brondel
