#pragma once

#include "platform/key_injector.h"

namespace brondel {

// Alt+Space, then R: the active window's window menu, item Restore, which is
// how a Windows window finder restores a window. Alt and Space are let go
// even when a later event fails; the failure is then thrown on.
void SendRestoreKeys(KeyInjector& injector);

}  // namespace brondel
