#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/form_layout.h"
#include "platform/abort_request.h"
#include "platform/form_view.h"

namespace brondel {

class FormBrondel;

// The native window formBrondel, built from the control table. It forwards
// its events to the window logic and drives the polling timer Timer1.
class Win32FormBrondel : public FormView {
 public:
  Win32FormBrondel() = default;
  ~Win32FormBrondel() override;
  Win32FormBrondel(const Win32FormBrondel&) = delete;
  Win32FormBrondel& operator=(const Win32FormBrondel&) = delete;

  // Creates the window and its controls, hidden. False when the system
  // refuses; the program then cannot run.
  bool Create(HINSTANCE instance);
  void Attach(FormBrondel& logic);
  void Show();
  HWND Window() const { return window_; }

  // Runs Timer1's tick when the timer is on and at least 1 ms has passed
  // since the last tick ended. Returns how long until the next one is due
  // (0 = due now, INFINITE = the timer is off).
  DWORD TickIfDue();

  // Lets Timer1 rest after a tick that the logic allows (TimerMayRest), while
  // `keyDownOrPending` (which reads the device afresh) says no key is down,
  // until `keyEvent` (the keyboard device's change event) is signalled: a
  // tick then could only find every key up, which changes nothing.
  // RestEvent() is that event while resting, else null.
  void RestWhileIdle(HANDLE keyEvent, std::function<bool()> keyDownOrPending) {
    keyEvent_ = keyEvent;
    keyDownOrPending_ = std::move(keyDownOrPending);
  }
  HANDLE RestEvent() const { return resting_ ? keyEvent_ : nullptr; }
  // Ends a rest; after a key event, ticks go on for a while even with every
  // key up.
  void WakeFromRest(bool byKeyEvent);

  // Ends the program when `request` is raised from outside (a console
  // event, a close or the session's end asked while a tick runs): the
  // loops call EndIfRequested().
  void EndOnRequest(AbortRequest& request) { endRequest_ = &request; }
  // Closes the window as its close box does (Form_Unload, then the
  // window is destroyed and the loop ends) once the request was raised and
  // no tick runs. True when it did.
  bool EndIfRequested();

  // FormView
  NativeWindow Handle() override;
  std::string Caption() override;
  void SetTimerEnabled(bool enabled) override;
  std::int16_t SliderValue() override;
  void SetSliderValue(std::int16_t value) override;
  void SetControlText(std::string_view controlName,
                      std::string_view text) override;
  void PaintNow() override;
  void AnswerSystem() override;

 private:
  struct Control {
    const ControlLayout* layout;
    HWND window;
  };

  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(HINSTANCE instance);
  void CreateFonts();
  void AddTooltip(HWND control, const std::string& text);
  void FitLabel(HWND label, HFONT font, const std::string& text);
  void PaintPictures(HDC dc);
  void OnScroll(WPARAM wParam);
  void ShowContextMenu(LPARAM where);
  LRESULT OnColorStatic(HDC dc, HWND control);
  int Scale(int pixels) const;
  void SetResting(bool resting);
  // The close box's work: Form_Unload, then the window goes.
  void Close();
  // Looks at the thread's messages without taking any (see AnswerSystem).
  void AnswerSystemNow();
  HWND ControlWindow(std::string_view name) const;
  // Runs one event of the logic; an error of the logic never unwinds
  // through the system's window procedure.
  void Forward(const std::function<void(FormBrondel&)>& event);

  FormBrondel* logic_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  std::vector<Control> controls_;
  HFONT defaultFont_ = nullptr;
  HFONT creditsFont_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HICON programPicture_ = nullptr;
  HICON gamePadPicture_ = nullptr;
  int dpi_ = 96;
  int sliderValue_ = 0;
  bool timerEnabled_ = false;
  bool inTick_ = false;
  HANDLE keyEvent_ = nullptr;
  std::function<bool()> keyDownOrPending_;
  bool resting_ = false;
  DWORD restStart_ = 0;
  DWORD awakeUntil_ = 0;
  DWORD lastTickEnd_ = 0;
  AbortRequest* endRequest_ = nullptr;
  DWORD answeredAt_ = 0;
  bool closing_ = false;
};

}  // namespace brondel
