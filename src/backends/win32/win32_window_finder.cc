#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_window_finder.h"

#include <windows.h>

#include <string>

#include "platform/restore_keys.h"
#include "platform/skip_on_error.h"
#include "platform/system_error.h"
#include "backends/win32/win32_error.h"

namespace brondel {

NativeWindow Win32WindowFinder::FindTopLevel(std::string_view title) {
  const std::string titleZ(title);
  return reinterpret_cast<NativeWindow>(FindWindowA(nullptr, titleZ.c_str()));
}

void Win32WindowFinder::ActivateByTitle(std::string_view title) {
  const std::string titleZ(title);
  HWND window = FindWindowA(nullptr, titleZ.c_str());
  if (window == nullptr)
    throw SystemError(Win32ErrorText(ERROR_INVALID_WINDOW_HANDLE));
  // A minimized window stays an icon under SetForegroundWindow; the restore
  // itself is the caller's key sequence, so only make it the active one.
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
  // NOTE: Windows lets a background process take the foreground only in
  // some cases; the button click that brings us here is user input to this
  // process, which is one of them.
  if (!SetForegroundWindow(window)) ThrowLastError("SetForegroundWindow");
  // NOTE: activating another process's window completes asynchronously:
  // the foreground changes at once, but the window's own thread takes the
  // activation only when it next reads its queue, and keys that get there
  // first can lose their Alt (under Wine, Alt+Space then reaches the window
  // without the Alt flag and its window menu never opens). A message sent to
  // the window returns once that thread has handled what was queued before
  // it, the activation among them. Both waits are bounded: a refused switch
  // or a hung window must not hang the button.
  for (int waited = 0; waited < 250 && GetForegroundWindow() != window; ++waited)
    Sleep(1);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 250, &ignored);
}

void Win32WindowFinder::RestoreByTitle(std::string_view title) {
  // A failed activation leaves the keys to whatever window is active, which
  // is normally this program's own: its window menu has no harm in it.
  const std::string titleZ(title);
  HWND window = FindWindowA(nullptr, titleZ.c_str());
  // No window to restore: the keys would land in whatever window is active.
  if (window == nullptr) throw SystemError(Win32ErrorText(ERROR_INVALID_WINDOW_HANDLE));
  SkipOnError([&] { ActivateByTitle(title); });
  // A window that is neither minimized nor maximized has nothing to restore:
  // its window menu's Restore item is greyed, so R would leave the menu open
  // over the game and the player's next keys would go to it. Being in front
  // is all it needs.
  if (window != nullptr && !IsIconic(window) && !IsZoomed(window)) return;
  SendRestoreKeys(injector_);
  // The keys are handled in the window's own time; wait for the restore as
  // for the activation (bounded: a window that ignores them must not hang
  // the button).
  for (int waited = 0; window != nullptr && waited < 250 && IsIconic(window);
       ++waited)
    Sleep(1);
}

}  // namespace brondel
