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
  if (hiddenCount_ > 0) HideSentKeys();
}

void DInput::NoteSent(std::int16_t scanCode, bool release) {
  if (scanCode < 0 || scanCode > 255) return;
  Sent& sent = sent_[static_cast<std::size_t>(scanCode)];
  if (!release) {
    if (!sent.hidden) ++hiddenCount_;
    sent = Sent{true, false, false, 0};
    return;
  }
  if (!sent.hidden) return;  // never pressed by us: nothing to hide
  sent.released = true;
  sent.releasedAt = clock_ != nullptr ? clock_->Now() : 0;
}

void DInput::HideSentKeys() {
  for (std::size_t scan = 0; scan < sent_.size(); ++scan) {
    Sent& sent = sent_[scan];
    if (!sent.hidden) continue;
    const bool down = KeyboardState[scan] != 0;
    sent.lastDown = down;
    // Long after its release, whatever shows is the user's: by the clock,
    // not by when a read came, so that a loop that sleeps between reads
    // sees what one polling without pause sees.
    const bool settled = sent.released && (clock_ == nullptr ||
                                           clock_->Now() - sent.releasedAt >=
                                               kSentKeySettleTicks);
    if (settled || (sent.released && sent.seenDown && !down)) {
      sent = Sent{};
      --hiddenCount_;
      continue;
    }
    if (down) sent.seenDown = true;
    KeyboardState[scan] = 0;
  }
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
