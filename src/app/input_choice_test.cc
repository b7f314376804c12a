#include "app/input_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace brondel {
namespace {

TEST(InputChoiceTest, ChosenAsAskedAndByTheSession) {
  const std::string refusal = "/dev/uinput: Permission denied";
  struct Case {
    const char* note;
    InputBackend asked;
    bool wayland;
    bool devicesOpen;
    InputBackend chosen;
    bool looked;  // whether the devices were opened to choose
    std::string error;
    std::string passedOver;
  } const cases[] = {
      {"auto under X11: X11, no device opened", InputBackend::Auto, false, true, InputBackend::X11,
       false, "", ""},
      {"auto under Wayland with the devices", InputBackend::Auto, true, true, InputBackend::Evdev,
       true, "", ""},
      {"auto under Wayland without them: X11, and why", InputBackend::Auto, true, false,
       InputBackend::X11, true, "", refusal},
      {"x11 asked under Wayland", InputBackend::X11, true, true, InputBackend::X11, false, "", ""},
      {"evdev asked under X11", InputBackend::Evdev, false, true, InputBackend::Evdev, true, "",
       ""},
      {"evdev asked and refused: the line, never X11 instead", InputBackend::Evdev, true, false,
       InputBackend::X11, true, "the kernel's input devices cannot be used: " + refusal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    bool looked = false;
    const InputChoice choice = ChooseInput(c.asked, c.wayland, [&]() -> std::optional<std::string> {
      looked = true;
      if (c.devicesOpen) return std::nullopt;
      return refusal;
    });
    EXPECT_EQ(looked, c.looked);
    EXPECT_EQ(choice.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(choice.backend, c.chosen);
    }
    EXPECT_EQ(choice.devicesRefused, c.passedOver);
  }
}

TEST(InputChoiceTest, TheCommandLinesInput) {
  struct Case {
    std::vector<std::string> args;
    std::optional<InputBackend> input;
    std::string error;
  } const cases[] = {
      {{}, std::nullopt, ""},
      {{"--input", "evdev"}, InputBackend::Evdev, ""},
      {{"--input=X11"}, InputBackend::X11, ""},  // any case
      {{"--input", "auto"}, InputBackend::Auto, ""},
      {{"--input", "wayland"}, std::nullopt, "--input must be auto, x11 or evdev, not \"wayland\""},
      {{"--input"}, std::nullopt, "--input needs auto, x11 or evdev"},
      {{"--input", "--no-save"}, std::nullopt,
       "--input needs a value, not the option \"--no-save\" (write --input=--no-save if that is "
       "the value)"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(line.action, c.error.empty() ? CommandLineAction::Run : CommandLineAction::Error)
        << label;
    EXPECT_EQ(line.text, c.error) << label;
    if (c.error.empty()) {
      EXPECT_EQ(line.options.input, c.input) << label;
    }
  }
  EXPECT_NE(ParseCommandLine(std::vector<std::string>{"--help"}).text.find("--input WAY"),
            std::string::npos);
}

// settings.ini's Input: read in any case, a bad value reported and taken
// as auto; a save writes the line back in Brondel's spelling and adds one
// only for a choice other than auto.
TEST(InputChoiceTest, SettingsInput) {
  struct Case {
    const char* text;
    InputBackend read;
    bool problem;
    const char* saved;  // FormatSettings of what was read, over the text
  } const cases[] = {
      {"", InputBackend::Auto, false,
       "# Brondel's settings, written when they change in the window.\n[Brondel]\n"
       "MinKeyTime=40\nKeepMacros=1\nAdjustTiming=300\n"},
      {"Input=EVDEV\n", InputBackend::Evdev, false,
       "Input=evdev\nMinKeyTime=40\nKeepMacros=1\nAdjustTiming=300\n"},
      {"Input = x11\n", InputBackend::X11, false,
       "Input=x11\nMinKeyTime=40\nKeepMacros=1\nAdjustTiming=300\n"},
      {"Input=wayland\n", InputBackend::Auto, true,
       "Input=auto\nMinKeyTime=40\nKeepMacros=1\nAdjustTiming=300\n"},
      {"[Other]\nInput=evdev\n", InputBackend::Auto, false,
       "[Other]\nInput=evdev\n[Brondel]\nMinKeyTime=40\nKeepMacros=1\nAdjustTiming=300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ConfigProblem> problems;
    const Settings settings = ParseSettings(c.text, problems);
    EXPECT_EQ(settings.input, c.read);
    EXPECT_EQ(problems.size(), c.problem ? 1u : 0u);
    const std::string saved = FormatSettings(settings, c.text);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(ParseSettings(saved, problems).input, c.read) << "reads back";
  }
  Settings evdev;
  evdev.input = InputBackend::Evdev;
  EXPECT_NE(FormatSettings(evdev).find("\nInput=evdev\n"), std::string::npos)
      << "a new file gets the line";
  std::vector<ConfigProblem> problems;
  EXPECT_EQ(ParseSettings(FormatSettings(evdev, "MinKeyTime=1\n"), problems).input,
            InputBackend::Evdev)
      << "an old file gets it too";
}

}  // namespace
}  // namespace brondel
