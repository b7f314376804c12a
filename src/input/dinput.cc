#include "input/dinput.h"

#include <stdexcept>

#include "platform/system_error.h"

namespace brondel {

void DInput::InitKeyboard(NativeWindow window) {
  try {
    source_.Open(window);
    open_ = true;
  } catch (const SystemError& error) {
    dialogs_.Show(error.what(), kMessageOkOnly, boxTitle_);
  }
}

namespace {
constexpr const char* kNotOpen = "The keyboard device is not open.";
}  // namespace

void DInput::ReadDevice() {
  try {
    source_.Read(KeyboardState);
  } catch (const SystemError& error) {
    readError_ = error.what();
    throw;
  }
  readError_.clear();
}

void DInput::ReadWatchedKeys(std::span<const std::int16_t> scanCodes) {
  if (!open_) throw SystemError(kNotOpen);
  ReadDevice();
  for (std::int16_t k : scanCodes) {
    if (k < 0 || k >= static_cast<int>(KeyDown.size()))
      throw std::out_of_range("scan code outside the key flags");
    KeyDown[static_cast<std::size_t>(k)] =
        KeyboardState[static_cast<std::size_t>(k)] != 0 ? -1 : 0;
  }
}

std::int16_t DInput::IsKeyDown(std::int16_t scanCode) {
  if (!open_) throw SystemError(kNotOpen);
  ReadDevice();
  if (scanCode < 0 || scanCode > 255)
    throw std::out_of_range("scan code outside the keyboard state");
  return KeyboardState[static_cast<std::size_t>(scanCode)] != 0 ? -1 : 0;
}

void DInput::ReleaseKeyboard() {
  if (!open_) return;
  open_ = false;
  source_.Release();
}

}  // namespace brondel
