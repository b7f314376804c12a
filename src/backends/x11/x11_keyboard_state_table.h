#pragma once

#include "platform/keyboard_state_table.h"
#include "backends/x11/x11_session.h"

namespace brondel {

// X has no per-thread key table; the one entry that matters, Scroll Lock
// (kVkScrollLock), is the keyboard's "Scroll Lock" indicator. Every other
// entry reads as 0 and is not written.
class X11KeyboardStateTable : public KeyboardStateTable {
 public:
  explicit X11KeyboardStateTable(X11Session& session) : session_(session) {}

  bool Get(VirtualKeyTable& table) override;
  bool Set(const VirtualKeyTable& table) override;

  // The light itself. Reading puts it into `on` and returns false, leaving
  // `on` alone, when it cannot be read; setting returns false when it could
  // not be switched.
  bool ReadScrollLockLight(bool& on);
  bool SetScrollLockLight(bool on);

 private:
  X11Session& session_;
};

}  // namespace brondel
