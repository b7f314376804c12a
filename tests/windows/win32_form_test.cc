// Looks at a running Brondel.exe from outside, as another program would, and
// holds its window against the control table: size, styles, every control's
// text and box, the focus, the slider's steps and the credits box.
// Started by e2e_form.sh once the window is up.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_layout.h"

namespace brondel {
namespace {

std::string TextOf(HWND window) {
  char text[512] = "";
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

class Win32FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string title(MainForm().title);
    form_ = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(form_, nullptr) << "Brondel's window is not open";
    for (HWND child = GetWindow(form_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
      children_.push_back(child);
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
  HWND Child(const std::string& className, const std::string& text) const {
    for (HWND child : children_)
      if (_stricmp(ClassOf(child).c_str(), className.c_str()) == 0 &&
          (text.empty() || TextOf(child) == text))
        return child;
    return nullptr;
  }
  std::string TimingText() const {
    for (HWND child : children_)
      if (TextOf(child).rfind("Adjust Timing: ", 0) == 0) return TextOf(child);
    return "<none>";
  }
  HWND form_ = nullptr;
  std::vector<HWND> children_;
  int dpi_ = 96;
};

TEST_F(Win32FormTest, FixedToolWindowOfTheTablesSize) {
  RECT client{};
  ASSERT_TRUE(GetClientRect(form_, &client));
  EXPECT_EQ(client.right, Scale(MainForm().clientPixels.width));
  EXPECT_EQ(client.bottom, Scale(MainForm().clientPixels.height));
  const LONG_PTR style = GetWindowLongPtrA(form_, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrA(form_, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(style & WS_SYSMENU);  // the close box
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}

TEST_F(Win32FormTest, EveryControlWithItsTextAndBox) {
  for (const ControlLayout& layout : MainFormControls()) {
    if (layout.kind == ControlKind::Timer || layout.kind == ControlKind::Picture)
      continue;
    SCOPED_TRACE(std::string(layout.name));
    const char* className = layout.kind == ControlKind::PushButton ? "Button"
                            : layout.kind == ControlKind::HScrollBar ? "ScrollBar"
                                                                   : "Static";
    HWND control = Child(className, std::string(layout.text));
    ASSERT_NE(control, nullptr);
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.left, Scale(layout.pixels.left));
    EXPECT_EQ(box.top, Scale(layout.pixels.top));
    EXPECT_EQ(box.bottom - box.top, Scale(layout.pixels.height));
    // A one-line label may grow to the right to keep its whole text.
    if (layout.kind == ControlKind::Label && !layout.wordWrap)
      EXPECT_GE(box.right - box.left, Scale(layout.pixels.width));
    else
      EXPECT_EQ(box.right - box.left, Scale(layout.pixels.width));
    const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    EXPECT_EQ((style & WS_TABSTOP) != 0,
              layout.kind == ControlKind::PushButton ||
                  layout.kind == ControlKind::HScrollBar);
    EXPECT_EQ((style & WS_BORDER) != 0, layout.border);
  }
}

// Reads the window's pixels off the screen: each coloured label shows its
// colour somewhere in its box, and the game pad's corner lets the form's
// colour through.
TEST_F(Win32FormTest, ColoursAndTheTransparentPicture) {
  SetForegroundWindow(form_);
  Sleep(300);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  const auto boxOnScreen = [&](const Box& box) {
    POINT origin{Scale(box.left), Scale(box.top)};
    ClientToScreen(form_, &origin);
    return RECT{origin.x, origin.y, origin.x + Scale(box.width),
                origin.y + Scale(box.height)};
  };
  const auto shows = [&](const Box& box, COLORREF colour) {
    const RECT area = boxOnScreen(box);
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (GetPixel(screen, x, y) == colour) return true;
    return false;
  };
  for (const ControlLayout& layout : MainFormControls()) {
    if (layout.color.kind == TextColor::Default) continue;
    const COLORREF colour =
        layout.color.kind == TextColor::SystemHighlight
            ? GetSysColor(COLOR_HIGHLIGHT)
            : RGB(layout.color.red, layout.color.green, layout.color.blue);
    EXPECT_TRUE(shows(layout.pixels, colour)) << layout.name;
  }
  const RECT pad = boxOnScreen(FindControl("Image2")->pixels);
  EXPECT_EQ(GetPixel(screen, pad.left, pad.bottom - 1), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(nullptr, screen);
}

TEST_F(Win32FormTest, StartButtonIsAboveTheLabelsItTouches) {
  // Label5's box reaches into the button's top edge: the button must stay
  // on top there, or the label's background erases a strip of its frame.
  const HWND button = Child("Button", std::string(FindControl("btnStart")->text));
  const HWND label5 = Child("Static", std::string(FindControl("Label5")->text));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(label5, nullptr);
  int buttonAt = -1, labelAt = -1;  // places from the top of the stack
  for (int i = 0; i < static_cast<int>(children_.size()); ++i) {
    if (children_[i] == button) buttonAt = i;
    if (children_[i] == label5) labelAt = i;
  }
  EXPECT_LT(buttonAt, labelAt);

  SetForegroundWindow(form_);
  RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);
  RECT box{};
  GetWindowRect(button, &box);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  // The frame's top line, where Label5 overlaps it, is not the face.
  const int x = box.left + Scale(10);
  EXPECT_NE(GetPixel(screen, x, box.top), GetSysColor(COLOR_BTNFACE))
      << "the button's top edge is erased";
  ReleaseDC(nullptr, screen);
}

TEST_F(Win32FormTest, CreditsTooltip) {
  const DWORD thread = GetWindowThreadProcessId(form_, nullptr);
  HWND tooltip = nullptr;
  while ((tooltip = FindWindowExA(nullptr, tooltip, TOOLTIPS_CLASSA, nullptr)))
    if (GetWindowThreadProcessId(tooltip, nullptr) == thread) break;
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(Win32FormTest, StartButtonHasTheFocus) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(form_, nullptr), &info));
  EXPECT_EQ(info.hwndFocus, Child("Button", std::string(FindControl("btnStart")->text)));
}

TEST_F(Win32FormTest, SliderStepsAndEnds) {
  HWND slider = Child("ScrollBar", "");
  ASSERT_NE(slider, nullptr);
  const SliderSettings& range = TimingSlider();
  const auto scroll = [&](int code) {
    SendMessageA(form_, WM_HSCROLL, MAKEWPARAM(code, 0),
                 reinterpret_cast<LPARAM>(slider));
    return TimingText();
  };
  const auto label = [](int value) {
    return "Adjust Timing: " + std::to_string(value) + " Ticks";
  };
  EXPECT_EQ(TimingText(), label(range.value));
  EXPECT_EQ(scroll(SB_LINERIGHT), label(range.value + range.smallChange));
  EXPECT_EQ(scroll(SB_PAGERIGHT),
            label(range.value + range.smallChange + range.largeChange));
  EXPECT_EQ(scroll(SB_LEFT), label(range.minimum));
  EXPECT_EQ(scroll(SB_LINELEFT), label(range.minimum));  // stays at the end
  EXPECT_EQ(scroll(SB_RIGHT), label(range.maximum));
  EXPECT_EQ(scroll(SB_PAGERIGHT), label(range.maximum));
  // Back to where it was, by steps, for whoever looks next.
  scroll(SB_LEFT);
  for (int value = 0; value < range.value; value += range.largeChange)
    scroll(SB_PAGERIGHT);
  EXPECT_EQ(TimingText(), label(range.value));
}

TEST_F(Win32FormTest, CreditsClickShowsTheBox) {
  HWND credits = Child("Static", std::string(FindControl("lblCredits")->text));
  ASSERT_NE(credits, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(credits, GWL_STYLE) & SS_NOTIFY);
  PostMessageA(form_, WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(credits), STN_CLICKED),
               reinterpret_cast<LPARAM>(credits));
  const std::string title(MainForm().title);
  HWND box = nullptr;
  for (int i = 0; i < 250 && box == nullptr; ++i, Sleep(20))
    box = FindWindowA("#32770", title.c_str());
  ASSERT_NE(box, nullptr) << "no credits box";
  char text[512] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_EQ(std::string(text), std::string(Credits().notice) + "\r\n" +
                                   std::string(Credits().url));
  bool hasIcon = false;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT))
    hasIcon |= ClassOf(child) == "Static" &&
               (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
  EXPECT_TRUE(hasIcon) << "the box has no information icon";
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace
}  // namespace brondel
