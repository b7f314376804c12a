#include "backends/x11/x11_beeper.h"

namespace brondel {

void X11Beeper::Beep() {
  Display* display = session_.Get();
  XBell(display, 0);
  XFlush(display);
}

}  // namespace brondel
