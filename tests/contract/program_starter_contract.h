#pragma once

// What every ProgramStarter must do: start a program in the folder that
// holds its program file (where an emulator looks for its BIOS, plugins
// and memory cards), hand it its arguments as the command line splits
// them, take the whole name of a program file as the program whatever
// characters it holds (never through a shell), and throw when there is
// nothing to start.
//
//   struct SomeProgramStarterWorld {
//     static constexpr const char* kName;
//     ProgramStarter& starter();
//     // Puts a program `name` into the world's folder `folder` (made as
//     // needed) that, started, reports the folder it runs in and its
//     // arguments; returns its full path as the system spells it.
//     std::string PutProbe(std::string_view folder, std::string_view name);
//     // What the last started probe reported: its folder, then its
//     // arguments; nothing when none reported within a few seconds.
//     std::optional<std::vector<std::string>> Report();
//     // The full path of the world's folder `folder`, as a program started
//     // in it finds its own working folder.
//     std::string FolderPath(std::string_view folder);
//     // A full path where no file is.
//     std::string Missing();
//   };

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/program_starter.h"
#include "platform/quote_argument.h"
#include "platform/system_error.h"

namespace brondel {

template <typename World>
class ProgramStarterContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(ProgramStarterContract);

// Started from our own folder, the program finds itself in its own, with
// a quoted argument kept whole.
TYPED_TEST_P(ProgramStarterContract, StartsAProgramInItsFolderWithItsArguments) {
  const std::string probe = this->world_.PutProbe("emu folder", "probe");
  this->world_.starter().Start(QuoteArgument(probe) + " plain \"two words\"",
                               kShowNormalFocus);
  const auto report = this->world_.Report();
  ASSERT_TRUE(report.has_value()) << "the program never ran: " << probe;
  EXPECT_EQ(*report, (std::vector<std::string>{this->world_.FolderPath("emu folder"), "plain",
                                               "two words"}));
}

// A program file named with what a shell or a command line would cut at
// runs as itself, with no argument.
TYPED_TEST_P(ProgramStarterContract, StartFileTakesTheWholeNameAsTheProgram) {
  const std::string probe = this->world_.PutProbe("odd", "run & play; now 'x'");
  this->world_.starter().StartFile(probe, kShowNormalFocus);
  const auto report = this->world_.Report();
  ASSERT_TRUE(report.has_value()) << "the program never ran: " << probe;
  EXPECT_EQ(*report, std::vector<std::string>{this->world_.FolderPath("odd")});
}

TYPED_TEST_P(ProgramStarterContract, NothingToStartThrows) {
  const std::string missing = this->world_.Missing();
  EXPECT_THROW(this->world_.starter().Start(QuoteArgument(missing) + " x", kShowNormalFocus),
               SystemError);
  EXPECT_THROW(this->world_.starter().StartFile(missing, kShowNormalFocus), SystemError);
}

REGISTER_TYPED_TEST_SUITE_P(ProgramStarterContract, StartsAProgramInItsFolderWithItsArguments,
                            StartFileTakesTheWholeNameAsTheProgram, NothingToStartThrows);

}  // namespace brondel
