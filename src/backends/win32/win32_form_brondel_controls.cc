// Building formBrondel's controls from the control table, and what they need
// to look as the table says: fonts, colours, the tooltip, the pictures.
#include "backends/win32/win32_form_brondel.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "app/form_brondel.h"
#include "backends/win32/resource.h"

namespace brondel {

namespace {

// The toolkit's default font, 8 points.
constexpr char kDefaultFace[] = "MS Shell Dlg";
constexpr double kDefaultPoints = 8.0;

HFONT MakeFont(const char* face, double points, bool bold, bool underline,
               int dpi) {
  LOGFONTA font{};
  font.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = underline ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

DWORD StyleOf(const ControlLayout& layout) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (layout.tabIndex >= 0 && layout.kind != ControlKind::Label)
    style |= WS_TABSTOP;
  switch (layout.kind) {
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case ControlKind::HScrollBar:
      return style | SBS_HORZ;
    case ControlKind::Label:
      style |= (layout.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP) | SS_NOPREFIX;
      if (layout.border) style |= WS_BORDER;
      // Only a label with a click event or a tooltip needs the mouse.
      if (!layout.tooltip.empty() || layout.name == "lblCredits")
        style |= SS_NOTIFY;
      return style;
    default:
      return style;
  }
}

const char* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return "BUTTON";
    case ControlKind::HScrollBar: return "SCROLLBAR";
    default: return "STATIC";
  }
}

}  // namespace

int Win32FormBrondel::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

void Win32FormBrondel::CreateFonts() {
  defaultFont_ = MakeFont(kDefaultFace, kDefaultPoints, false, false, dpi_);
  const FontStyle& credits = FindControl("lblCredits")->font;
  const std::string face(credits.family);
  creditsFont_ = MakeFont(face.c_str(), credits.points, credits.bold,
                          credits.underline, dpi_);
}

void Win32FormBrondel::CreateControls(HINSTANCE instance) {
  INITCOMMONCONTROLSEX common{};
  common.dwSize = sizeof common;
  common.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&common);
  const auto layouts = MainFormControls();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const ControlLayout& layout = layouts[i];
    if (layout.kind == ControlKind::Timer) continue;
    if (layout.kind == ControlKind::Picture) {
      // Pictures are painted by the form itself (see PaintPictures).
      controls_.push_back({&layout, nullptr});
      continue;
    }
    const std::string text(layout.text);
    const Box& box = layout.pixels;
    HWND control = CreateWindowExA(
        0, ClassOf(layout.kind), text.c_str(), StyleOf(layout), Scale(box.left),
        Scale(box.top), Scale(box.width), Scale(box.height), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FIRST_CONTROL + i)),
        instance, nullptr);
    controls_.push_back({&layout, control});
    if (control == nullptr) continue;
    HFONT font = layout.font.family.empty() ? defaultFont_ : creditsFont_;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (layout.kind == ControlKind::Label && !layout.wordWrap)
      FitLabel(control, font, text);
    if (!layout.tooltip.empty()) AddTooltip(control, std::string(layout.tooltip));
  }

  if (HWND slider = ControlWindow("HScroll1")) {
    const SliderSettings& range = TimingSlider();
    SetScrollRange(slider, SB_CTL, range.minimum, range.maximum, FALSE);
    SetScrollPos(slider, SB_CTL, range.value, TRUE);
  }
  // NOTE: child windows stack in creation order, the first on top, and some
  // label boxes overlap (Label4 reaches into Label6). Raise the labels in
  // table order so a later label is never hidden under an earlier one.
  for (const Control& control : controls_)
    if (control.window != nullptr && control.layout->kind == ControlKind::Label)
      SetWindowPos(control.window, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The button above them all: Label5's box reaches into its top edge, and
  // a label's background would erase that strip of its frame.
  if (HWND button = ControlWindow("btnStart"))
    SetWindowPos(button, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  const int iconSize = Scale(FindControl("Image1")->pixels.width);
  programPicture_ = static_cast<HICON>(LoadImageA(
      instance, MAKEINTRESOURCEA(IDI_BRONDEL), IMAGE_ICON, iconSize, iconSize, 0));
  const Box& pad = FindControl("Image2")->pixels;
  gamePadPicture_ = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(IDI_GAMEPAD), IMAGE_ICON,
                 pad.width, pad.height, 0));
}

// NOTE: the boxes were laid out for an older, narrower default font; a
// one-line label whose text no longer fits grows to the right, up to the
// client area's edge, rather than lose its last characters.
void Win32FormBrondel::FitLabel(HWND label, HFONT font, const std::string& text) {
  HDC dc = GetDC(label);
  if (dc == nullptr) return;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  const BOOL measured = GetTextExtentPoint32A(
      dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  RECT box{};
  if (!measured || !GetWindowRect(label, &box)) return;
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&box), 2);
  RECT client{};
  GetClientRect(window_, &client);
  const int width = std::min<int>(extent.cx + 2, client.right - box.left);
  if (width > box.right - box.left)
    SetWindowPos(label, nullptr, 0, 0, width, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormBrondel::AddTooltip(HWND control, const std::string& text) {
  if (tooltip_ == nullptr) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, window_, nullptr, nullptr,
                               nullptr);
    if (tooltip_ == nullptr) return;
  }
  TTTOOLINFOA tool{};
  // The size the oldest common controls still accept.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<char*>(text.c_str());
  SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32FormBrondel::PaintPictures(HDC dc) {
  for (const Control& control : controls_) {
    if (control.layout->kind != ControlKind::Picture) continue;
    HICON icon = control.layout->picture == Picture::GamePad ? gamePadPicture_
                                                           : programPicture_;
    if (icon == nullptr) continue;
    const Box& box = control.layout->pixels;
    // DrawIconEx keeps the icon's mask: the game pad's background stays
    // transparent over the form's colour.
    DrawIconEx(dc, Scale(box.left), Scale(box.top), icon, Scale(box.width),
               Scale(box.height), 0, nullptr, DI_NORMAL);
  }
}

void Win32FormBrondel::OnScroll(WPARAM wParam) {
  HWND slider = ControlWindow("HScroll1");
  if (slider == nullptr) return;
  const SliderSettings& range = TimingSlider();
  int value = sliderValue_;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: value -= range.smallChange; break;
    case SB_LINERIGHT: value += range.smallChange; break;
    case SB_PAGELEFT: value -= range.largeChange; break;
    case SB_PAGERIGHT: value += range.largeChange; break;
    case SB_LEFT: value = range.minimum; break;
    case SB_RIGHT: value = range.maximum; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit position: the message's own is cut to 16 bits.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      value = GetScrollInfo(slider, SB_CTL, &info) ? info.nTrackPos
                                                   : HIWORD(wParam);
      break;
    }
    default: return;
  }
  if (value < range.minimum) value = range.minimum;
  if (value > range.maximum) value = range.maximum;
  if (value == sliderValue_) return;
  sliderValue_ = value;
  SetScrollPos(slider, SB_CTL, value, TRUE);
  Forward([](FormBrondel& logic) { logic.HScroll1_Change(); });
}

LRESULT Win32FormBrondel::OnColorStatic(HDC dc, HWND control) {
  COLORREF color = GetSysColor(COLOR_BTNTEXT);
  for (const Control& entry : controls_) {
    if (entry.window != control) continue;
    const ColorStyle& style = entry.layout->color;
    if (style.kind == TextColor::Rgb)
      color = RGB(style.red, style.green, style.blue);
    else if (style.kind == TextColor::SystemHighlight)
      color = GetSysColor(COLOR_HIGHLIGHT);
  }
  SetTextColor(dc, color);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

HWND Win32FormBrondel::ControlWindow(std::string_view name) const {
  for (const Control& control : controls_)
    if (control.layout->name == name) return control.window;
  return nullptr;
}

}  // namespace brondel
