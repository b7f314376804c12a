#pragma once

#include <cstdint>

namespace brondel {

// A window of the host system as the core passes it around: an HWND on
// Windows, an X window id on X11. The core never looks inside.
using NativeWindow = std::uintptr_t;

}  // namespace brondel
