// The test's hands: injects the user's keys with SendInput and works other
// programs' windows, one command per argument, in order. Prints one line
// per command that answers something (unbuffered):
//   down:<scan> up:<scan>   a key by set-1 scan code, +128 for E0 keys
//   wait:<ms>               sleep
//   scroll                  "scroll <0|1>": the Scroll Lock toggle seen here
//   waitscroll:<0|1>:<ms>   waits until the toggle is so; "scroll <0|1>" as
//                           it is at the end
//   keystate:<vk>           "keystate <vk> <0|1>": is the key down now
//   foreground:<title>      make the window active; "foreground <0|1>"
//   waitwin:<title>:<ms>    "waitwin <0|1>": was the window shown in time
//   gonewin:<title>:<ms>    "gonewin <0|1>": did it disappear in time
//   minimize:<title>        minimize the window
//   maximize:<title>        maximize the window
//   iconic:<title>          "iconic <0|1>"
//   zoomed:<title>          "zoomed <0|1>": is it maximized
//   active                  "active <title of the foreground window>"
//   texts:<title>           "text <t>" for each child window's text (UTF-8)
//   click:<title>           click the window's push button
//   dismiss:<title>:<ms>    wait for a message box titled <title>, print
//                           "box <text>" (UTF-8) and close it with OK
//   close:<title>           ask the window to close
//   sendclose:<title>:<ms>  ask it with WM_CLOSE sent, not posted;
//                           "sendclose <0|1>": answered within <ms>
//   endsession:<title>:<ms> send WM_QUERYENDSESSION, then WM_ENDSESSION
//                           (ending), as logging off does; "endsession
//                           <0|1>": both answered within <ms> each
//   alive:<title>:<ms>      "alive <0|1> <ms taken>": a WM_NULL sent to the
//                           window was answered within <ms>
//   hung:<title>            "hung <0|1>": IsHungAppWindow
//   rightclick:<title>      a real right click at (120, 20) of the
//                           window's client area, which opens its menu
//   scrollleft:<title>      move the window's scroll bar to its minimum
//   tapsuntilscrolloff:<scan>:<max>:<ms>
//                           taps the key (down <ms>, up <ms>) until the
//                           Scroll Lock toggle goes off, at most <max>
//                           times; "taps <n> press|release|never": after
//                           which half of the n-th tap it went off
//   cover:<title>:<ms>      lay a red window over it for <ms>, then remove it
//   red:<title>             "red <n>": pixels of the cover's red on screen
//                           within the window
//   menus:<n>:<ms>          waits until exactly <n> popup menus are open
//                           (0: all closed); "menus <n>" as found at the end
//   holdfile:<path>         opens the file to read it, sharing reading only,
//                           as a backup, a virus scanner or an editor may,
//                           and keeps it open; "holdfile <0|1>"
//   releaseafter:<path>:<ms>
//                           once <path> exists (10 s at most), keeps the
//                           held file <ms> more, then closes it;
//                           "releaseafter <0|1>": <path> came
//
// With the single argument "-" it reads the commands from its standard
// input instead, one a line, for the whole test: an empty line ends a batch,
// and the driver answers it, after its other lines, with a line "."; "quit"
// (or the input's end) ends the driver. One
// driver then serves a test, rather than one started for every step.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "send_scan_code.h"

namespace {

// Says so when the system did not take the event.
void SendScanCodeOrSay(int code, bool up) {
  if (!SendScanCode(code, up))
    std::printf("sendinput failed %lu\n", GetLastError());
}

// "<title>:<ms>" split at the last colon.
std::string TitleOf(const std::string& arg, DWORD& ms) {
  const auto colon = arg.rfind(':');
  ms = static_cast<DWORD>(std::strtoul(arg.c_str() + colon + 1, nullptr, 10));
  return arg.substr(0, colon);
}

// A window counts as there once it is shown: the program makes its window
// hidden, loads, and shows it when it is ready for keys.
HWND WaitFor(const char* windowClass, const std::string& title, DWORD ms,
             bool present) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND found = FindWindowA(windowClass, title.c_str());
    if (present && found != nullptr && !IsWindowVisible(found)) found = nullptr;
    if ((found != nullptr) == present) return present ? found : HWND(1);
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(20);
  }
}

constexpr COLORREF kCoverRed = RGB(255, 0, 0);

// A red, topmost window that takes no focus, over `window`, for `ms`.
void Cover(HWND window, DWORD ms) {
  RECT box{};
  GetWindowRect(window, &box);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(kCoverRed);
  windowClass.lpszClassName = "BrondelTestCover";
  RegisterClassA(&windowClass);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                               "BrondelTestCover", "", WS_POPUP, box.left, box.top,
                               box.right - box.left, box.bottom - box.top, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
  DestroyWindow(cover);
}

int RedPixels(HWND window) {
  RECT box{};
  GetWindowRect(window, &box);
  HDC screen = GetDC(nullptr);
  int red = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) red += GetPixel(screen, x, y) == kCoverRed;
  ReleaseDC(nullptr, screen);
  return red;
}

// The popup menus on screen: shown windows of the system's menu class.
// (Found by class, which the system matches itself: going through every
// window and asking each for its class took seconds under Wine.)
int OpenMenus() {
  int count = 0;
  HWND menu = nullptr;
  while ((menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) != nullptr)
    count += IsWindowVisible(menu) ? 1 : 0;
  return count;
}

bool Foreground(HWND window) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (GetForegroundWindow() == window) return true;
    SetForegroundWindow(window);
    Sleep(30);
  }
  return false;
}

HANDLE heldFile = INVALID_HANDLE_VALUE;

void Run(const std::string& command, const std::string& arg) {
  if (command == "holdfile") {
    if (heldFile != INVALID_HANDLE_VALUE) CloseHandle(heldFile);
    heldFile = CreateFileA(arg.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    std::printf("holdfile %d\n", heldFile != INVALID_HANDLE_VALUE);
  } else if (command == "releaseafter") {
    DWORD ms = 0;
    const std::string path = TitleOf(arg, ms);
    const DWORD start = GetTickCount();
    bool came = false;
    while (!(came = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) &&
           GetTickCount() - start <= 10000)
      Sleep(2);
    // How long the other program holds it: the time it takes to read it.
    if (came) Sleep(ms);
    if (heldFile != INVALID_HANDLE_VALUE) CloseHandle(heldFile);
    heldFile = INVALID_HANDLE_VALUE;
    std::printf("releaseafter %d\n", came);
  } else if (command == "down" || command == "up") {
    SendScanCodeOrSay(std::atoi(arg.c_str()), command == "up");
  } else if (command == "wait") {
    Sleep(static_cast<DWORD>(std::atoi(arg.c_str())));
  } else if (command == "scroll") {
    std::printf("scroll %d\n", GetKeyState(VK_SCROLL) & 1);
  } else if (command == "waitscroll") {
    DWORD ms = 0;
    const int wanted = std::atoi(TitleOf(arg, ms).c_str());
    const DWORD start = GetTickCount();
    while ((GetKeyState(VK_SCROLL) & 1) != wanted && GetTickCount() - start <= ms)
      Sleep(5);
    std::printf("scroll %d\n", GetKeyState(VK_SCROLL) & 1);
  } else if (command == "keystate") {
    const int vk = std::atoi(arg.c_str());
    std::printf("keystate %d %d\n", vk, (GetAsyncKeyState(vk) & 0x8000) ? 1 : 0);
  } else if (command == "foreground") {
    HWND window = FindWindowA(nullptr, arg.c_str());
    std::printf("foreground %d\n", window != nullptr && Foreground(window));
  } else if (command == "waitwin" || command == "gonewin") {
    DWORD ms = 0;
    const std::string title = TitleOf(arg, ms);
    std::printf("%s %d\n", command.c_str(),
                WaitFor(nullptr, title, ms, command == "waitwin") != nullptr);
  } else if (command == "minimize") {
    ShowWindow(FindWindowA(nullptr, arg.c_str()), SW_MINIMIZE);
  } else if (command == "texts") {
    HWND window = FindWindowA(nullptr, arg.c_str());
    for (HWND child = window != nullptr ? GetWindow(window, GW_CHILD) : nullptr;
         child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t text[512] = L"";
      GetWindowTextW(child, text, 512);
      char utf8[2048] = "";
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
      std::printf("text %s\n", utf8);
    }
  } else if (command == "maximize") {
    ShowWindow(FindWindowA(nullptr, arg.c_str()), SW_MAXIMIZE);
  } else if (command == "zoomed") {
    std::printf("zoomed %d\n", IsZoomed(FindWindowA(nullptr, arg.c_str())) ? 1 : 0);
  } else if (command == "iconic") {
    std::printf("iconic %d\n", IsIconic(FindWindowA(nullptr, arg.c_str())) ? 1 : 0);
  } else if (command == "active") {
    char title[256] = "";
    GetWindowTextA(GetForegroundWindow(), title, sizeof title);
    std::printf("active %s\n", title);
  } else if (command == "click") {
    HWND form = FindWindowA(nullptr, arg.c_str());
    HWND button = FindWindowExA(form, nullptr, "Button", nullptr);
    PostMessageA(form, WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  } else if (command == "dismiss") {
    DWORD ms = 0;
    const std::string title = TitleOf(arg, ms);
    HWND box = WaitFor("#32770", title, ms, true);
    if (box == nullptr) {
      std::printf("box none\n");
      return;
    }
    // Read as the system holds it and printed as UTF-8, so that a test
    // sees whether a path outside the ANSI code page came through whole.
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    char utf8[4096] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("box %s\n", utf8);
    // NOTE: posting the OK command, not pressing Return: an injected Return
    // whose release goes astray leaves the key down for the next test.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  } else if (command == "rightclick") {
    HWND window = FindWindowA(nullptr, arg.c_str());
    POINT point{120, 20};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(1, &inputs[0], sizeof(INPUT));
    Sleep(50);
    SendInput(1, &inputs[1], sizeof(INPUT));
  } else if (command == "scrollleft") {
    HWND form = FindWindowA(nullptr, arg.c_str());
    SendMessageA(form, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0),
                 reinterpret_cast<LPARAM>(FindWindowExA(form, nullptr, "ScrollBar", nullptr)));
  } else if (command == "tapsuntilscrolloff") {
    int code = 0, most = 0, ms = 0;
    std::sscanf(arg.c_str(), "%d:%d:%d", &code, &most, &ms);
    const char* when = "never";
    int taps = 0;
    while (taps < most) {
      ++taps;
      SendScanCodeOrSay(code, false);
      Sleep(static_cast<DWORD>(ms));
      if ((GetKeyState(VK_SCROLL) & 1) == 0) {
        when = "press";
        SendScanCodeOrSay(code, true);
        break;
      }
      SendScanCodeOrSay(code, true);
      Sleep(static_cast<DWORD>(ms));
      if ((GetKeyState(VK_SCROLL) & 1) == 0) {
        when = "release";
        break;
      }
    }
    std::printf("taps %d %s\n", taps, when);
  } else if (command == "close") {
    PostMessageA(FindWindowA(nullptr, arg.c_str()), WM_CLOSE, 0, 0);
  } else if (command == "sendclose" || command == "alive" || command == "endsession") {
    DWORD ms = 0;
    const std::string title = TitleOf(arg, ms);
    HWND window = FindWindowA(nullptr, title.c_str());
    DWORD_PTR result = 0;
    const DWORD start = GetTickCount();
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
      return window != nullptr &&
             SendMessageTimeoutA(window, message, wParam, lParam, SMTO_BLOCK, ms,
                                 &result) != 0;
    };
    if (command == "sendclose") {
      std::printf("sendclose %d\n", send(WM_CLOSE, 0, 0) ? 1 : 0);
    } else if (command == "endsession") {
      const bool asked = send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      const bool told = asked && send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
      std::printf("endsession %d\n", asked && told ? 1 : 0);
    } else {
      const bool answered = send(WM_NULL, 0, 0);
      std::printf("alive %d %lu\n", answered ? 1 : 0, GetTickCount() - start);
    }
  } else if (command == "hung") {
    std::printf("hung %d\n", IsHungAppWindow(FindWindowA(nullptr, arg.c_str())) ? 1 : 0);
  } else if (command == "cover") {
    DWORD ms = 0;
    const std::string title = TitleOf(arg, ms);
    Cover(FindWindowA(nullptr, title.c_str()), ms);
  } else if (command == "menus") {
    DWORD ms = 0;
    const int wanted = std::atoi(TitleOf(arg, ms).c_str());
    const DWORD start = GetTickCount();
    int open = OpenMenus();
    while (open != wanted && GetTickCount() - start <= ms) {
      Sleep(10);
      open = OpenMenus();
    }
    std::printf("menus %d\n", open);
  } else if (command == "red") {
    std::printf("red %d\n", RedPixels(FindWindowA(nullptr, arg.c_str())));
  } else {
    std::printf("unknown %s\n", command.c_str());
  }
}

void RunItem(const std::string& item) {
  const auto colon = item.find(':');
  Run(item.substr(0, colon),
      colon == std::string::npos ? std::string() : item.substr(colon + 1));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 2 && std::string(argv[1]) == "-") {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      std::string item = line;
      while (!item.empty() && (item.back() == '\n' || item.back() == '\r')) item.pop_back();
      if (item == "quit") break;
      if (item.empty()) {
        std::printf(".\n");
      } else {
        RunItem(item);
      }
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) RunItem(argv[i]);
  return 0;
}
