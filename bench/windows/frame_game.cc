// A stand-in game for the Windows build: a window that, as emulators do,
// reads the keyboard through DirectInput once per frame (GetDeviceState)
// and never looks at key messages. Prints "ready" once its device is
// acquired, then "seen <DirectInput key code> <frame>" for each key that is
// down in a frame after being up in the frame before.
//   brondel_frame_game [frames per second, default 60]
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>
#include <mmsystem.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "now_ms.h"

namespace {

LRESULT CALLBACK GameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

using bench::NowMs;

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const double hz = argc > 1 ? std::atof(argv[1]) : 60;
  if (hz <= 0) return 2;
  timeBeginPeriod(1);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = GameProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "BrondelFrameGame";
  if (RegisterClassA(&windowClass) == 0) return 1;
  HWND window = CreateWindowExA(0, "BrondelFrameGame", "Brondel frame game",
                                WS_OVERLAPPEDWINDOW, 400, 40, 320, 240, nullptr,
                                nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);

  IDirectInput8A* directInput = nullptr;
  IDirectInputDevice8A* keyboard = nullptr;
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                reinterpret_cast<void**>(&directInput), nullptr)) ||
      FAILED(directInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr)) ||
      FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard)) ||
      FAILED(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)) ||
      FAILED(keyboard->Acquire())) {
    std::printf("no directinput\n");
    return 1;
  }
  std::printf("ready\n");

  const double period = 1000.0 / hz;
  double next = NowMs();
  std::array<BYTE, 256> last{};
  for (unsigned long frame = 0;; ++frame) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    std::array<BYTE, 256> now{};
    if (SUCCEEDED(keyboard->GetDeviceState(256, now.data()))) {
      for (std::size_t code = 0; code < now.size(); ++code)
        if ((now[code] & 0x80) != 0 && (last[code] & 0x80) == 0)
          std::printf("seen %zu %lu\n", code, frame);
      last = now;
    }
    next += period;
    for (double left = next - NowMs(); left > 0; left = next - NowMs())
      MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
  }
}
