#include "backends/win32/win32_form_brondel.h"

#include <mmsystem.h>
#include <windowsx.h>

#include "app/form_brondel.h"
#include "backends/win32/resource.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

namespace {

// The main window's own window class; nothing outside looks it up.
constexpr char kClassName[] = "BrondelForm";
// A window timer cannot fire faster than USER_TIMER_MINIMUM (10 ms): the
// message loop drives Timer1 at 1 ms. This slower one only keeps Timer1
// going while a modal loop (a message box, a title-bar drag) holds the
// thread outside our loop.
constexpr UINT_PTR kModalTimerId = 1;
constexpr UINT kRestingModalTimerMs = 100;
// NOTE: Wine signals the keyboard's change event a moment before the
// device state shows the change. The message loop's rest lets the state
// settle before it ends; a modal loop only looks at the event, so after
// such a wake-up keep ticking a while before resting again.
constexpr DWORD kAwakeAfterWakeMs = 50;
// How often a recording or a playback looks at the thread's messages.
constexpr DWORD kAnswerEveryMs = 100;

}  // namespace

Win32FormBrondel::~Win32FormBrondel() {
  if (window_ != nullptr) DestroyWindow(window_);
  for (HFONT font : {defaultFont_, creditsFont_})
    if (font != nullptr) DeleteObject(font);
  for (HICON icon : {programPicture_, gamePadPicture_})
    if (icon != nullptr) DestroyIcon(icon);
}

bool Win32FormBrondel::Create(HINSTANCE instance) {
  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (dpi_ <= 0) dpi_ = 96;

  bigIcon_ = static_cast<HICON>(LoadImageA(
      instance, MAKEINTRESOURCEA(IDI_BRONDEL), IMAGE_ICON,
      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  smallIcon_ = static_cast<HICON>(LoadImageA(
      instance, MAKEINTRESOURCEA(IDI_BRONDEL), IMAGE_ICON,
      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Win32FormBrondel::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = bigIcon_;
  windowClass.hIconSm = smallIcon_;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExA(&windowClass) == 0) return false;

  const FormLayout& form = MainForm();
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, Scale(form.clientPixels.width),
             Scale(form.clientPixels.height)};
  if (!AdjustWindowRectEx(&frame, style, FALSE, exStyle)) return false;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the primary screen's work area.
  RECT work{0, 0, 1024, 768};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;

  const std::string title(form.title);
  window_ = CreateWindowExA(exStyle, kClassName, title.c_str(), style, left,
                            top, width, height, nullptr, nullptr, instance,
                            this);
  if (window_ == nullptr) return false;
  sliderValue_ = TimingSlider().value;
  timerEnabled_ = PollingTimer().enabled;
  lastTickEnd_ = timeGetTime();
  awakeUntil_ = lastTickEnd_;
  CreateFonts();
  CreateControls(instance);
  SetTimer(window_, kModalTimerId, USER_TIMER_MINIMUM, nullptr);
  return true;
}

void Win32FormBrondel::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  // btnStart leads the tab order, so it has the focus when the window opens.
  if (HWND first = ControlWindow("btnStart")) SetFocus(first);
}

void Win32FormBrondel::Attach(FormBrondel& logic) {
  logic_ = &logic;
}

bool Win32FormBrondel::EndIfRequested() {
  if (endRequest_ == nullptr || !endRequest_->Raised() || inTick_ || closing_ ||
      window_ == nullptr)
    return false;
  Close();
  return true;
}

void Win32FormBrondel::Close() {
  if (closing_) return;
  closing_ = true;
  timerEnabled_ = false;
  SetResting(false);
  Forward([](FormBrondel& logic) { logic.Form_Unload(); });
  DestroyWindow(window_);
}

DWORD Win32FormBrondel::TickIfDue() {
  // Also from the modal-loop timer: a box open when the request came goes
  // with the window.
  if (EndIfRequested()) return INFINITE;
  if (!timerEnabled_ || inTick_ || logic_ == nullptr) return INFINITE;
  if (resting_) {
    // Called by the modal-loop timer too: go on resting until a key moves,
    // but look anyway every so often.
    const bool keyMoved = WaitForSingleObject(keyEvent_, 0) == WAIT_OBJECT_0;
    if (!keyMoved && timeGetTime() - restStart_ < kRestingModalTimerMs)
      return INFINITE;
    WakeFromRest(keyMoved);
  }
  const DWORD interval = static_cast<DWORD>(PollingTimer().intervalMs);
  const DWORD elapsed = timeGetTime() - lastTickEnd_;
  if (elapsed < interval) return interval - elapsed;
  inTick_ = true;
  Forward([](FormBrondel& logic) { logic.Timer1_Timer(); });
  inTick_ = false;
  // A box the tick raised, with the guard lifted: the modal-loop timer
  // keeps the hotkeys going while it is open.
  Forward([](FormBrondel& logic) { logic.ShowHeldMessages(); });
  lastTickEnd_ = timeGetTime();
  if (!timerEnabled_) return INFINITE;
  if (keyEvent_ != nullptr && keyDownOrPending_ &&
      static_cast<LONG>(lastTickEnd_ - awakeUntil_) >= 0) {
    // NOTE: the event is left as it is. DirectInput signals it a moment
    // before a read shows the change (some milliseconds under Wine): a key
    // pressed just now may read as up, and only the event tells of it.
    // Cleared here, such a press would wake nothing until its release. A
    // signal left from keys the ticks have already seen costs the rest one
    // settling look and a tick.
    SetResting(logic_->TimerMayRest() && !keyDownOrPending_());
  }
  return interval;
}

void Win32FormBrondel::WakeFromRest(bool byKeyEvent) {
  if (!resting_) return;
  if (byKeyEvent) awakeUntil_ = timeGetTime() + kAwakeAfterWakeMs;
  SetResting(false);
}

void Win32FormBrondel::SetResting(bool resting) {
  if (resting == resting_) return;
  resting_ = resting;
  if (resting) restStart_ = timeGetTime();
  // The modal-loop timer only has to notice a key event while resting.
  SetTimer(window_, kModalTimerId, resting ? kRestingModalTimerMs : USER_TIMER_MINIMUM,
           nullptr);
}

NativeWindow Win32FormBrondel::Handle() {
  return reinterpret_cast<NativeWindow>(window_);
}

std::string Win32FormBrondel::Caption() {
  const int length = GetWindowTextLengthA(window_);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

void Win32FormBrondel::SetTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  SetResting(false);
}

std::int16_t Win32FormBrondel::SliderValue() {
  return static_cast<std::int16_t>(sliderValue_);
}

void Win32FormBrondel::SetSliderValue(std::int16_t value) {
  sliderValue_ = value;
  if (HWND slider = ControlWindow("HScroll1")) SetScrollPos(slider, SB_CTL, value, TRUE);
}

namespace {

void AddMenuEntries(HMENU menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuEntry::Kind::Submenu: {
        HMENU submenu = CreatePopupMenu();
        AddMenuEntries(submenu, entry.entries);
        AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                    entry.text.c_str());
        break;
      }
      case MenuEntry::Kind::Command:
        AppendMenuA(menu,
                    static_cast<UINT>(MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED) |
                                      (entry.enabled ? MF_ENABLED : MF_GRAYED)),
                    static_cast<UINT_PTR>(entry.command), entry.text.c_str());
        break;
    }
  }
}

}  // namespace

void Win32FormBrondel::ShowContextMenu(LPARAM where) {
  if (logic_ == nullptr) return;
  POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (point.x == -1 && point.y == -1) {
    // From the keyboard (Shift+F10, the menu key): at the window's corner.
    point = {0, 0};
    ClientToScreen(window_, &point);
  }
  std::vector<MenuEntry> entries;
  Forward([&](FormBrondel& logic) { entries = logic.ContextMenu(); });
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AddMenuEntries(menu, entries);
  // NOTE: without the foreground, the menu would not close when the user
  // clicks elsewhere.
  SetForegroundWindow(window_);
  const int chosen = static_cast<int>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, window_,
      nullptr));
  DestroyMenu(menu);  // its submenus with it
  if (chosen != 0) Forward([chosen](FormBrondel& logic) { logic.ContextMenu_Click(chosen); });
}

void Win32FormBrondel::SetControlText(std::string_view controlName,
                               std::string_view text) {
  HWND control = ControlWindow(controlName);
  if (control == nullptr) return;
  // Wide: the status line may name a file in a folder such as
  // C:\Users\Jérôme, or carry a system error text in the user's language.
  SetWindowTextW(control, WideFromUtf8(text).c_str());
}

void Win32FormBrondel::PaintNow() {
  // Sends WM_PAINT (and the colour messages the controls ask for) to the
  // window and its controls where they need it, and nothing else: no
  // posted message is taken from the queue, so no tick can start.
  if (window_ != nullptr)
    RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The wait also ends on a message sent or posted to the thread: answer
  // it at once.
  AnswerSystemNow();
}

void Win32FormBrondel::AnswerSystem() {
  // A look costs microseconds; Windows calls a window hung after 5 s
  // without one.
  if (timeGetTime() - answeredAt_ < kAnswerEveryMs) return;
  AnswerSystemNow();
}

void Win32FormBrondel::AnswerSystemNow() {
  answeredAt_ = timeGetTime();
  MSG message;
  // NOTE: a thread that has not looked at its queue for 5 s counts as hung
  // (IsHungAppWindow): Windows draws a ghost over its window and offers to
  // end the program from the close box, which would leave keys held. Any
  // look at the queue counts, and runs the messages that other threads and
  // programs send (the session's end, a SendMessageTimeout asking whether
  // we live) through the window procedure; PM_NOREMOVE leaves every posted
  // message, the user's keys and clicks among them, for the loop after the
  // tick.
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
  // A close posted meanwhile (or the end of the loop): the recording or
  // playback ends now, and the close itself is handled after the tick.
  if (endRequest_ != nullptr &&
      (PeekMessageA(&message, window_, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD) ||
       PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | PM_NOYIELD)))
    endRequest_->Raise();
}

void Win32FormBrondel::Forward(const std::function<void(FormBrondel&)>& event) {
  if (logic_ == nullptr) return;
  try {
    event(*logic_);
  } catch (...) {
    // The logic's own rules have already decided what a failure shows.
  }
}

LRESULT CALLBACK Win32FormBrondel::WindowProc(HWND window, UINT message,
                                       WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = static_cast<Win32FormBrondel*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self =
      reinterpret_cast<Win32FormBrondel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    self->window_ = nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Win32FormBrondel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only another program can bring these during a tick (SendMessage, run
  // by the tick's look at the queue): the user's clicks wait in the queue.
  // Nothing of the user's runs inside a tick.
  if (inTick_ && (message == WM_COMMAND || message == WM_HSCROLL ||
                  message == WM_CONTEXTMENU))
    return 0;
  switch (message) {
    case WM_TIMER:
      if (wParam == kModalTimerId) TickIfDue();
      return 0;
    case WM_HSCROLL:
      OnScroll(wParam);
      return 0;
    case WM_CONTEXTMENU:
      ShowContextMenu(lParam);
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnColorStatic(reinterpret_cast<HDC>(wParam),
                           reinterpret_cast<HWND>(lParam));
    case WM_COMMAND: {
      const auto id = LOWORD(wParam);
      const auto code = HIWORD(wParam);
      const HWND from = reinterpret_cast<HWND>(lParam);
      // Enter on the focused button arrives as IDOK from the dialog manager.
      if ((from != nullptr && from == ControlWindow("btnStart") &&
           code == BN_CLICKED) ||
          (id == IDOK && GetFocus() == ControlWindow("btnStart")))
        Forward([](FormBrondel& logic) { logic.btnStart_Click(); });
      else if (from != nullptr && from == ControlWindow("lblCredits") &&
               code == STN_CLICKED)
        Forward([](FormBrondel& logic) { logic.lblCredits_Click(); });
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      if (dc != nullptr) PaintPictures(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_CLOSE:
      if (inTick_) {
        // Sent while a recording or a playback holds the thread (the
        // tick's look at the queue runs sent messages): it ends at once,
        // its keys released, and the window closes after it.
        if (endRequest_ != nullptr) endRequest_->Raise();
        return 0;
      }
      Close();
      return 0;
    case WM_QUERYENDSESSION:
      // NOTE: the session may end soon after the answer. A recording or a
      // playback ends now, its keys released before the tick's next look at
      // the queue, the one that would run WM_ENDSESSION; the program ends
      // after it, even should the session's end be called off.
      if (inTick_ && endRequest_ != nullptr) endRequest_->Raise();
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: close now, as the
      // close box does, unless a tick runs (it has ended its recording or
      // playback at WM_QUERYENDSESSION and closes right after).
      if (wParam != 0) {
        if (endRequest_ != nullptr) endRequest_->Raise();
        if (!inTick_) Close();
      }
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kModalTimerId);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

}  // namespace brondel
