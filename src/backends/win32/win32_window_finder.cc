#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_window_finder.h"

#include <windows.h>

#include <string>

#include "platform/skip_on_error.h"
#include "platform/system_error.h"
#include "backends/win32/win32_error.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

namespace {

HWND FindByTitle(std::string_view title) {
  const std::wstring titleZ = WideFromUtf8(title);
  return FindWindowW(nullptr, titleZ.c_str());
}

bool NeedsRestore(HWND window) { return IsIconic(window) || IsZoomed(window); }

}  // namespace

NativeWindow Win32WindowFinder::FindTopLevel(std::string_view title) {
  return reinterpret_cast<NativeWindow>(FindByTitle(title));
}

void Win32WindowFinder::ActivateByTitle(std::string_view title) {
  HWND window = FindByTitle(title);
  if (window == nullptr)
    throw SystemError(Win32ErrorText(ERROR_INVALID_WINDOW_HANDLE));
  // A minimized window stays an icon under SetForegroundWindow; the restore
  // is the caller's business, so only make it the active one.
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
  // NOTE: Windows lets a background process take the foreground only in
  // some cases; the button click that brings us here is user input to this
  // process, which is one of them.
  if (!SetForegroundWindow(window)) ThrowLastError("SetForegroundWindow");
  // NOTE: activating another process's window completes asynchronously:
  // the foreground changes at once, but the window's own thread takes the
  // activation only when it next reads its queue. A message sent to the
  // window returns once that thread has handled what was queued before it,
  // the activation among them. Both waits are bounded: a refused switch or
  // a hung window must not hang the button.
  for (int waited = 0; waited < 250 && GetForegroundWindow() != window; ++waited)
    Sleep(1);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 250, &ignored);
}

void Win32WindowFinder::RestoreByTitle(std::string_view title) {
  // A failed activation still leaves the restore to try.
  SkipOnError([&] { ActivateByTitle(title); });
  HWND window = FindByTitle(title);
  if (window == nullptr)
    throw SystemError(Win32ErrorText(ERROR_INVALID_WINDOW_HANDLE));
  // A window that is neither minimized nor maximized has nothing to
  // restore: being in front is all it needs.
  if (!NeedsRestore(window)) return;
  // NOTE: a window minimized from maximized comes back maximized, as the
  // taskbar brings it back: that is what it was before it was minimized,
  // and a game played full screen stays so. A maximized window in front is
  // made normal, as Alt+Space, R did.
  const bool wasIconic = IsIconic(window) != FALSE;
  // The window menu's Restore command, sent as the menu sends it: no keys,
  // so nothing depends on the letter the system's language gives the item
  // (Alt+Space, R left the menu open over the game where it is not R), and
  // no menu is left to take the player's next keys. Bounded: a hung window
  // must not hang the button.
  DWORD_PTR ignored = 0;
  const bool answered = SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_RESTORE, 0,
                                            SMTO_ABORTIFHUNG, 250, &ignored) != 0;
  const DWORD sendError = answered ? ERROR_SUCCESS : GetLastError();
  // A window that ignores the command (or one we may not send it to) is
  // restored by the system itself. Only then: SW_RESTORE on a window the
  // command brought back maximized would shrink it. NOTE: a window too busy
  // to answer within the bound still has the command queued, and handles it
  // later: restoring it now as well would bring a window minimized from
  // maximized back maximized, then the command would make it normal.
  const bool commandIgnored = wasIconic ? IsIconic(window) != FALSE
                                         : IsZoomed(window) != FALSE;
  if (commandIgnored && sendError != ERROR_TIMEOUT) ShowWindowAsync(window, SW_RESTORE);
  // Handled in the window's own time; wait for it as for the activation.
  for (int waited = 0; waited < 250 && IsIconic(window); ++waited) Sleep(1);
}

}  // namespace brondel
