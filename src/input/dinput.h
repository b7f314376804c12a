#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/keyboard_source.h"
#include "platform/message_dialog.h"
#include "platform/native_window.h"
#include "platform/tick_clock.h"

namespace brondel {

// DInput, the keyboard module (named for the DirectInput device it reads on
// Windows): one background keyboard device, polled, and the flags of the
// watched keys as of the last read. Its flags use -1 for true and 0 for
// false, as the window's logic does throughout.
class DInput {
 public:
  // `boxTitle` titles the box that reports a device that cannot be opened.
  // `clock`, when given, times how long a key this program sent is kept
  // out of the reads (NoteSent).
  DInput(KeyboardSource& source, MessageDialog& dialogs,
         std::string_view boxTitle, TickClock* clock = nullptr)
      : source_(source), dialogs_(dialogs), boxTitle_(boxTitle), clock_(clock) {}

  // Opens the device for `window`. A failure is shown to the user in a box
  // titled with the constructor's `boxTitle` and the call returns normally.
  void InitKeyboard(NativeWindow window);

  // One read of the device, then the KeyDown flag of each code in
  // `scanCodes`, in order. A failed read throws before any flag changes; a
  // code outside 0..255 throws std::out_of_range after the earlier flags
  // were refreshed.
  void ReadWatchedKeys(std::span<const std::int16_t> scanCodes);

  // A fresh read, then -1 if `scanCode` is down and 0 if not. Leaves KeyDown
  // alone. Throws on a failed read and std::out_of_range outside 0..255.
  std::int16_t IsKeyDown(std::int16_t scanCode);

  // Sleeps until a key may have moved or `timeoutMs` ticks have passed
  // (KeyboardSource::WaitForChange). Never throws.
  WaitEnd WaitForChange(std::uint32_t timeoutMs) {
    return source_.WaitForChange(timeoutMs);
  }

  // Whether the keys read are this user's (KeyboardSource::SessionActive).
  bool SessionActive() { return source_.SessionActive(); }

  // A key the program sends itself (a hotkey a playback presses) must not
  // answer as if the user had pressed it. From the press sent, every read
  // shows it up, until a read sees it up after its release was sent: once
  // a read has shown it down, or kSentKeySettleTicks after that release (a
  // tap sent and let go between two reads shows no press at all).
  void NoteSent(std::int16_t scanCode, bool release);
  static constexpr std::uint32_t kSentKeySettleTicks = 250;
  // The last read as the device gave it, keys NoteSent hides included.
  bool DeviceShowsDown(std::int16_t scanCode) const {
    const auto scan = static_cast<std::size_t>(scanCode & 0xFF);
    return sent_[scan].hidden ? sent_[scan].lastDown : KeyboardState[scan] != 0;
  }

  // Gives the device up; does nothing when it was never opened.
  void ReleaseKeyboard();

  bool IsOpen() const { return open_; }
  // Why the last read of the open device failed; empty once one worked.
  const std::string& ReadError() const { return readError_; }

  // The last read, one byte per scan code; non-zero is down.
  std::array<std::uint8_t, 256> KeyboardState{};
  // -1 down, 0 up, per scan code 0..255 (both bounds included, hence 256;
  // the Windows keys and Menu lie above the 0..211 the flags once covered).
  std::array<std::int16_t, 256> KeyDown{};

 private:
  KeyboardSource& source_;
  MessageDialog& dialogs_;
  std::string boxTitle_;
  TickClock* clock_;
  bool open_ = false;
  std::string readError_;
  struct Sent {
    bool hidden = false;
    bool released = false;
    bool seenDown = false;
    bool lastDown = false;  // the device's own answer at the last read
    std::uint32_t releasedAt = 0;
  };
  std::array<Sent, 256> sent_{};
  int hiddenCount_ = 0;

  void ReadDevice();
  // Shows the keys NoteSent hides as up in KeyboardState.
  void HideSentKeys();
};

}  // namespace brondel
