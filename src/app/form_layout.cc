#include "app/form_layout.h"

#include <array>

namespace brondel {

namespace {

constexpr ColorStyle kDefaultColor{};
constexpr ColorStyle kDarkBlue{TextColor::Rgb, 0, 0, 128};
constexpr ColorStyle kBlue{TextColor::Rgb, 0, 0, 255};
constexpr ColorStyle kHighlight{TextColor::SystemHighlight};
constexpr FontStyle kDefaultFont{};
constexpr FontStyle kCreditsFont{"Arial", 6.75, false, true};

constexpr FormLayout kForm{
    "formBrondel", "Brondel Player [Experimental]",
    {0, 0, 3600, 2715}, {0, 0, 240, 181}, 96};

// clang-format off
constexpr std::array<ControlLayout, 14> kControls{{
  {"btnStart", ControlKind::PushButton, "&Start VGS",
   {2115, 1440, 1440, 495}, {141, 96, 96, 33},
   kDefaultColor, kDefaultFont, 0, "", false, false, Picture::None},
  {"lblCredits", ControlKind::Label, "(C) 2026 Brondel Team",
   {60, 1605, 1425, 225}, {4, 107, 95, 15},
   kBlue, kCreditsFont, 1, "brondel.example.org", false, false, Picture::None},
  {"Label2", ControlKind::Label, "Record and play keystrokes with a single key.",
   {660, 165, 2220, 435}, {44, 11, 148, 29},
   kDefaultColor, kDefaultFont, 2, "", true, false, Picture::None},
  {"Label3", ControlKind::Label, "Start Recording: Shift + Fn Key",
   {45, 720, 2325, 285}, {3, 48, 155, 19},
   kDarkBlue, kDefaultFont, 3, "", false, false, Picture::None},
  {"Label4", ControlKind::Label, "Stop Recording: Fn Key",
   {45, 945, 2745, 255}, {3, 63, 183, 17},
   kDarkBlue, kDefaultFont, 4, "", false, false, Picture::None},
  {"Label5", ControlKind::Label, "Play Keystrokes: Fn Key",
   {45, 1185, 2745, 285}, {3, 79, 183, 19},
   kDarkBlue, kDefaultFont, 5, "", false, false, Picture::None},
  // HScroll1: the timing slider, in ticks taken off each recorded delay.
  {"HScroll1", ControlKind::HScrollBar, "",
   {-15, 2160, 3570, 195}, {-1, 144, 238, 13},
   kDefaultColor, kDefaultFont, 6, "", false, false, Picture::None},
  {"lblTiming", ControlKind::Label, "Adjust Timing: 300 Ticks",
   {0, 1950, 2775, 195}, {0, 130, 185, 13},
   kDefaultColor, kDefaultFont, 7, "", false, false, Picture::None},
  // Label1 and Label6: the Scroll Lock legend (the light is on while a
  // recording runs).
  {"Label1", ControlKind::Label, "ScrLock = ON",
   {2505, 720, 1020, 210}, {167, 48, 68, 14},
   kDefaultColor, kDefaultFont, 8, "", false, false, Picture::None},
  {"Label6", ControlKind::Label, "ScrLock = OFF",
   {2490, 1065, 1095, 210}, {166, 71, 73, 14},
   kDefaultColor, kDefaultFont, 9, "", false, false, Picture::None},
  // Label7: the status line. Its one extra display setting is a
  // single-line border.
  {"Label7", ControlKind::Label, "Default keys reading only...",
   {15, 2415, 3570, 270}, {1, 161, 238, 18},
   kHighlight, kDefaultFont, 10, "", false, true, Picture::None},
  {"Image1", ControlKind::Picture, "",
   {105, 105, 480, 480}, {7, 7, 32, 32},
   kDefaultColor, kDefaultFont, -1, "", false, false, Picture::ProgramIcon},
  {"Image2", ControlKind::Picture, "",
   {2865, 0, 645, 660}, {191, 0, 43, 44},
   kDefaultColor, kDefaultFont, -1, "", false, false, Picture::GamePad},
  // Timer1: the 1 ms poll; each tick reads the keyboard and may record or
  // play (FormBrondel::Timer1_Timer).
  {"Timer1", ControlKind::Timer, "",
   {0, 0, 0, 0}, {0, 0, 0, 0},
   kDefaultColor, kDefaultFont, -1, "", false, false, Picture::None},
}};
// clang-format on

constexpr SliderSettings kSlider{0, 5000, 300, 1, 10};
constexpr TimerSettings kTimer{1, true};
constexpr CreditsTexts kCredits{"Brondel 1.00 (C) 2026 The Brondel Team",
                               "https://brondel.example.org/"};
constexpr VersionInfo kVersion{
    "Brondel",        "The Brondel Team", "Brondel",
    "1.00",           "Brondel",          "Copyright (C) 2026 The Brondel Team",
    "Brondel is a name of The Brondel Team",
    "Brondel.exe",    "Brondel",          "1.00"};

}  // namespace

const FormLayout& MainForm() { return kForm; }
std::span<const ControlLayout> MainFormControls() { return kControls; }

const ControlLayout* FindControl(std::string_view name) {
  for (const ControlLayout& control : kControls)
    if (control.name == name) return &control;
  return nullptr;
}

const SliderSettings& TimingSlider() { return kSlider; }
const TimerSettings& PollingTimer() { return kTimer; }
const CreditsTexts& Credits() { return kCredits; }
const VersionInfo& Version() { return kVersion; }

}  // namespace brondel
