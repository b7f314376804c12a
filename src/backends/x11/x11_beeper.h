#pragma once

#include "platform/beeper.h"
#include "backends/x11/x11_session.h"

namespace brondel {

// The X server's bell at its default volume.
class X11Beeper : public Beeper {
 public:
  explicit X11Beeper(X11Session& session) : session_(session) {}
  void Beep() override;

 private:
  X11Session& session_;
};

}  // namespace brondel
