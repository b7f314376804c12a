#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brondel {

// The main window's layout, held once as data: the Qt and the Win32 window
// are both built from it.

enum class ControlKind { PushButton, Label, HScrollBar, Picture, Timer };

// Left and top edge within the client area, then width and height.
struct Box {
  int left;
  int top;
  int width;
  int height;
};

enum class TextColor { Default, Rgb, SystemHighlight };

struct ColorStyle {
  TextColor kind = TextColor::Default;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct FontStyle {
  std::string_view family;  // empty: the toolkit's default font
  double points = 0;        // 0: the default size
  bool bold = false;
  bool underline = false;
};

enum class Picture { None, ProgramIcon, GamePad };

struct ControlLayout {
  std::string_view name;
  ControlKind kind;
  std::string_view text;  // "&" marks the access key
  Box twips;
  Box pixels;             // at 96 dpi, 15 twips to the pixel
  ColorStyle color;
  FontStyle font;
  int tabIndex;           // -1: takes no place in the tab order
  std::string_view tooltip;
  bool wordWrap;
  bool border;            // a single-line border around the control
  Picture picture;
};

struct FormLayout {
  std::string_view name;
  std::string_view title;
  Box clientTwips;
  Box clientPixels;
  int dpi;  // the dpi the pixel boxes are given at
};

struct SliderSettings {
  int minimum;
  int maximum;
  int value;
  int smallChange;  // an arrow click
  int largeChange;  // a click beside the thumb
};

struct TimerSettings {
  int intervalMs;
  bool enabled;
};

// The credits line and its box.
struct CreditsTexts {
  std::string_view notice;
  std::string_view url;
};

const FormLayout& MainForm();
// Every control in tab order, then the pictures and the timer.
std::span<const ControlLayout> MainFormControls();
const ControlLayout* FindControl(std::string_view name);
const SliderSettings& TimingSlider();
const TimerSettings& PollingTimer();
const CreditsTexts& Credits();

// The version resource of the program file.
struct VersionInfo {
  std::string_view comments;
  std::string_view companyName;
  std::string_view fileDescription;
  std::string_view fileVersion;
  std::string_view internalName;
  std::string_view legalCopyright;
  std::string_view legalTrademarks;
  std::string_view originalFilename;
  std::string_view productName;
  std::string_view productVersion;
};
const VersionInfo& Version();

// The title of the program's own message boxes.
inline constexpr std::string_view kAppTitle = "Brondel";

}  // namespace brondel
