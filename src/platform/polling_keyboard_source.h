#pragma once

#include "platform/keyboard_source.h"

namespace brondel {

// The keyboard read as it was before the loops could sleep: every wait
// returns at once, so a recording or a playback polls without pause. Only
// the bench's reference run uses it (BRONDEL_POLL_WITHOUT_PAUSE=1), to
// measure the waits against the busy loops they replaced.
class PollingKeyboardSource : public KeyboardSource {
 public:
  explicit PollingKeyboardSource(KeyboardSource& inner) : inner_(inner) {}
  void Open(NativeWindow window) override { inner_.Open(window); }
  void Read(ScanCodeState& state) override { inner_.Read(state); }
  WaitEnd WaitForChange(std::uint32_t) override { return WaitEnd::TimedOut; }
  void Release() override { inner_.Release(); }
  bool SessionActive() override { return inner_.SessionActive(); }

 private:
  KeyboardSource& inner_;
};

}  // namespace brondel
