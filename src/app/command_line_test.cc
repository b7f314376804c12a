#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/key_chart.h"

namespace brondel {
namespace {

CommandLine Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

TEST(CommandLineTest, GoodArguments) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::int32_t> minKeyTime;
    std::optional<std::string> macrosFile;
    bool noSave;
  };
  const Case cases[] = {
      {{}, {}, {}, false},                              // the defaults
      {{"--min-key-time", "0"}, 0, {}, false},          // the lowest
      {{"--min-key-time", "1000"}, 1000, {}, false},    // the highest
      {{"--min-key-time=25"}, 25, {}, false},           // value after "="
      {{"--min-key-time", "0040"}, 40, {}, false},      // leading zeros
      {{"--min-key-time", "5", "--min-key-time", "7"}, 7, {}, false},  // last wins
      {{"--macros", "my macros.txt"}, {}, "my macros.txt", false},
      {{"--macros=a=b.txt"}, {}, "a=b.txt", false},     // only the first "=" splits
      {{"--macros", "-dash"}, {}, "-dash", false},      // a value may start with "-"
      {{"--no-save"}, {}, {}, true},
      {{"--no-save", "--min-key-time", "60", "--macros", "m"}, 60, "m", true},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(line.action, CommandLineAction::Run) << label << line.text;
    EXPECT_EQ(line.text, "") << label;
    EXPECT_EQ(line.options.minKeyTime, c.minKeyTime) << label;
    EXPECT_EQ(line.options.macrosFile, c.macrosFile) << label;
    EXPECT_EQ(line.options.noSave, c.noSave) << label;
  }
}

TEST(CommandLineTest, BadArgumentsGiveOneLineNamingTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::string range = "a whole number of milliseconds from 0 to 1000";
  const Case cases[] = {
      {{"--min-key-time"}, "--min-key-time needs " + range},  // no value
      {{"--min-key-time", "1001"}, "--min-key-time must be " + range + ", not \"1001\""},
      {{"--min-key-time", "-1"}, "--min-key-time must be " + range + ", not \"-1\""},
      {{"--min-key-time", "4.5"}, "--min-key-time must be " + range + ", not \"4.5\""},
      {{"--min-key-time", ""}, "--min-key-time must be " + range + ", not \"\""},
      {{"--min-key-time="}, "--min-key-time must be " + range + ", not \"\""},
      {{"--min-key-time", " 40"}, "--min-key-time must be " + range + ", not \" 40\""},
      {{"--min-key-time", "99999999999999999999"},  // no overflow to a small value
       "--min-key-time must be " + range + ", not \"99999999999999999999\""},
      // An option where its value should be: the value was forgotten.
      {{"--min-key-time", "--no-save"},
       "--min-key-time needs a value, not the option \"--no-save\" (write "
       "--min-key-time=--no-save if that is the value)"},
      {{"--macros", "--no-save"},
       "--macros needs a value, not the option \"--no-save\" (write "
       "--macros=--no-save if that is the value)"},
      {{"--macros", "--help"},
       "--macros needs a value, not the option \"--help\" (write --macros=--help if "
       "that is the value)"},
      {{"--macros"}, "--macros needs a file name"},
      {{"--macros="}, "--macros needs a file name"},
      {{"--no-save=yes"}, "--no-save takes no value"},
      {{"--help=x"}, "--help takes no value"},
      {{"--min-key-tim", "40"}, "unknown option \"--min-key-tim\" (see --help)"},
      {{"-h"}, "unknown option \"-h\" (see --help)"},
      {{"40"}, "unexpected argument \"40\" (see --help)"},
      // The first bad argument is the one named, even before --help.
      {{"--min-key-time", "x", "--help"}, "--min-key-time must be " + range + ", not \"x\""},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(line.action, CommandLineAction::Error) << label;
    EXPECT_EQ(line.text, c.error) << label;
    EXPECT_EQ(line.text.find('\n'), std::string::npos) << label;
  }
}

TEST(CommandLineTest, HelpAndVersionAnswerAtOnce) {
  const CommandLine version = Parse({"--version"});
  EXPECT_EQ(version.action, CommandLineAction::Version);
  EXPECT_EQ(version.text, "Brondel " BRONDEL_VERSION);

  // --help wins over what follows it, bad or not.
  const CommandLine help = Parse({"--no-save", "--help", "--min-key-time", "x"});
  EXPECT_EQ(help.action, CommandLineAction::Help);
  for (const char* option :
       {"--min-key-time MS", "0 to 1000", "default 40", "--macros FILE",
        "--no-save", "--help", "--version"})
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  EXPECT_NE(help.text.back(), '\n');
}

// --help names every key of the tests' chart, as a word of its own or in
// the runs "A to Z", "0 to 9", "F1 to F24"; its lines fit a terminal.
TEST(CommandLineTest, HelpListsEveryKeyNameAndRecordKeys) {
  const std::string help = Parse({"--help"}).text;
  for (const char* text : {"RecordKeys", "default (A S D W", "all (every key", "A to Z",
                           "0 to 9", "F1 to F24"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  for (const ChartKey& key : ChartKeys()) {
    const std::string name(key.name);
    const bool inRun = name.size() == 1 || (name[0] == 'F' && name.size() <= 3 &&
                                            name.find_first_not_of("0123456789", 1) ==
                                                std::string::npos);
    if (inRun) continue;
    EXPECT_TRUE(help.find(" " + name + " ") != std::string::npos ||
                help.find(" " + name + "\n") != std::string::npos ||
                help.ends_with(" " + name))
        << name;
  }
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace brondel
