// A stand-in for the emulator: a window with the emulator's title that logs
// every key message it gets and, like the emulator, reads the keyboard
// through DirectInput. One line per event on stdout, unbuffered:
//   msg down|up vk=<n> scan=<n> ext=<0|1> mt=<ms> t=<ms>
// (mt: the time the system stamped on the message; t: when it came here)
//   di down|up <scan code> t=<ms>        (state read, stamped on reading)
//   dib down|up <scan code> t=<ms>       (buffered, DirectInput's own stamp;
//                                        only with --buffered)
//   size restored|minimized t=<ms>
//   activate on|off t=<ms>               (what brings the window menu up and
//   syschar <code> alt=<0|1> t=<ms>       down, for reading a failed restore)
//   menu enter|exit t=<ms>
//   cwd <current folder, UTF-8>             (first, before "ready")
// With STANDIN_LOG set, the log goes to that file instead: a stand-in that
// Brondel starts has no standard output a test can read.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>
#include <mmsystem.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
      std::printf("msg %s vk=%u scan=%u ext=%u mt=%lu t=%lu\n", up ? "up" : "down",
                  static_cast<unsigned>(wParam),
                  static_cast<unsigned>((lParam >> 16) & 0xFF),
                  static_cast<unsigned>((lParam >> 24) & 1),
                  static_cast<unsigned long>(GetMessageTime()), timeGetTime());
      break;
    }
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED)
        std::printf("size %s t=%lu\n",
                    wParam == SIZE_MINIMIZED ? "minimized" : "restored",
                    timeGetTime());
      break;
    case WM_ACTIVATE:
      std::printf("activate %s t=%lu\n", LOWORD(wParam) == WA_INACTIVE ? "off" : "on",
                  timeGetTime());
      break;
    case WM_SYSCHAR:
      std::printf("syschar %u alt=%u t=%lu\n", static_cast<unsigned>(wParam),
                  static_cast<unsigned>((lParam >> 29) & 1), timeGetTime());
      break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      std::printf("menu %s t=%lu\n", message == WM_ENTERMENULOOP ? "enter" : "exit",
                  timeGetTime());
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HRESULT SetBufferSize(IDirectInputDevice8A* keyboard, DWORD events) {
  DIPROPDWORD size{};
  size.diph.dwSize = sizeof(size);
  size.diph.dwHeaderSize = sizeof(size.diph);
  size.diph.dwHow = DIPH_DEVICE;
  size.dwData = events;
  return keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph);
}

// Every buffered change, with the time DirectInput gave it.
void LogBufferedChanges(IDirectInputDevice8A* keyboard) {
  for (;;) {
    DIDEVICEOBJECTDATA data[32];
    DWORD count = 32;
    if (FAILED(keyboard->GetDeviceData(sizeof(data[0]), data, &count, 0)) ||
        count == 0)
      return;
    for (DWORD i = 0; i < count; ++i)
      std::printf("dib %s %lu t=%lu\n", (data[i].dwData & 0x80) ? "down" : "up",
                  data[i].dwOfs, data[i].dwTimeStamp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // NOTE: only on request: with a buffered device, Wine's Alt+Space menu
  // no longer restored this window in the start button's test.
  const bool buffered = argc > 1 && std::string(argv[1]) == "--buffered";
  wchar_t logFile[MAX_PATH * 2];
  const DWORD logLength = GetEnvironmentVariableW(L"STANDIN_LOG", logFile, MAX_PATH * 2);
  if (logLength > 0 && logLength < MAX_PATH * 2) _wfreopen(logFile, L"w", stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  wchar_t folder[MAX_PATH * 2];
  const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH * 2, folder);
  char folderUtf8[MAX_PATH * 6] = "";
  if (folderLength > 0 && folderLength < MAX_PATH * 2)
    WideCharToMultiByte(CP_UTF8, 0, folder, -1, folderUtf8, sizeof folderUtf8, nullptr, nullptr);
  std::printf("cwd %s\n", folderUtf8);
  timeBeginPeriod(1);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = StandInProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "VgsStandIn";
  if (RegisterClassA(&windowClass) == 0) return 1;
  HWND window = CreateWindowExA(
      0, "VgsStandIn", "Connectix Virtual Game Station",
      WS_OVERLAPPEDWINDOW, 40, 40, 320, 240, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);

  IDirectInput8A* directInput = nullptr;
  IDirectInputDevice8A* keyboard = nullptr;
  if (SUCCEEDED(DirectInput8Create(instance, DIRECTINPUT_VERSION,
                                   IID_IDirectInput8A,
                                   reinterpret_cast<void**>(&directInput),
                                   nullptr)) &&
      SUCCEEDED(directInput->CreateDevice(GUID_SysKeyboard, &keyboard,
                                          nullptr)) &&
      SUCCEEDED(keyboard->SetDataFormat(&c_dfDIKeyboard)) &&
      (!buffered || SUCCEEDED(SetBufferSize(keyboard, 256))) &&
      SUCCEEDED(keyboard->SetCooperativeLevel(
          window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)) &&
      SUCCEEDED(keyboard->Acquire())) {
    std::printf("ready t=%lu\n", timeGetTime());
  } else {
    std::printf("ready nodirectinput t=%lu\n", timeGetTime());
    keyboard = nullptr;
  }

  std::array<BYTE, 256> last{};
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (keyboard != nullptr) {
      std::array<BYTE, 256> now{};
      if (SUCCEEDED(keyboard->GetDeviceState(256, now.data()))) {
        for (int code = 0; code < 256; ++code)
          if ((now[code] != 0) != (last[code] != 0))
            std::printf("di %s %d t=%lu\n", now[code] ? "down" : "up", code,
                        timeGetTime());
        last = now;
      }
      if (buffered) LogBufferedChanges(keyboard);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}
