#pragma once

// What every FileFinder must answer, whichever backend it is: one table of
// folders and patterns run against each implementation, so that the
// simulated files the launcher's tests stand on match the real ones.
//
// A world is the finder under test plus folders and files of its own:
//
//   struct SomeFilesWorld {
//     static constexpr const char* kName;  // the instance's name
//     FileFinder& finder();
//     // A new, empty folder `name` inside the world's own; its path.
//     std::string NewFolder(std::string_view name);
//     void AddFile(std::string_view folder, std::string_view name);
//     void AddFolder(std::string_view folder, std::string_view name);
//     // The bare name of the running program's file.
//     std::string ProgramFileName();
//   };
//
// Each build runs the contract over the simulated world and the disk with
// INSTANTIATE_CONTRACTS (contracts.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_finder.h"
#include "platform/system_error.h"

namespace brondel {

template <typename World>
class FileFinderContract : public ::testing::Test {
 protected:
  FileFinder& finder() { return world_.finder(); }
  World world_;
};

TYPED_TEST_SUITE_P(FileFinderContract);

TYPED_TEST_P(FileFinderContract, FirstOrdinaryFileThatMatches) {
  struct Entry {
    const char* name;
    bool folder = false;
  };
  struct Row {
    const char* note;
    std::vector<Entry> entries;
    const char* pattern;
    std::vector<std::string> answers;  // any one of them; "" is none
  };
  const Row rows[] = {
      {"an empty folder", {}, "*vgs.exe", {""}},
      {"near misses", {{"readme.txt"}, {"vgs.exe.bak"}, {"vgs.ex"}, {"vgsexe"}},
       "*vgs.exe", {""}},
      {"the bare name", {{"readme.txt"}, {"vgs.exe"}}, "*vgs.exe", {"vgs.exe"}},
      {"any case, as Windows names match", {{"PsxVGS.EXE"}}, "*vgs.exe",
       {"PsxVGS.EXE"}},
      {"a folder does not count", {{"dir_vgs.exe", true}}, "*vgs.exe", {""}},
      {"a folder is passed over", {{"dir_vgs.exe", true}, {"x_vgs.exe"}},
       "*vgs.exe", {"x_vgs.exe"}},
      {"a name that starts with a dot", {{".vgs.exe"}}, "*vgs.exe",
       {".vgs.exe"}},
      // The order is the file system's, which the contract does not fix.
      {"two matches: either one", {{"a_vgs.exe"}, {"b_vgs.exe"}}, "*vgs.exe",
       {"a_vgs.exe", "b_vgs.exe"}},
      {"? stands for one character", {{"vs.exe"}, {"vgs.exe"}}, "v?s.exe",
       {"vgs.exe"}},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    const std::string folder =
        this->world_.NewFolder("row" + std::to_string(++number));
    for (const Entry& entry : row.entries) {
      if (entry.folder)
        this->world_.AddFolder(folder, entry.name);
      else
        this->world_.AddFile(folder, entry.name);
    }
    const std::string found = this->finder().FirstMatch(folder, row.pattern);
    EXPECT_NE(std::find(row.answers.begin(), row.answers.end(), found),
              row.answers.end())
        << "found \"" << found << "\"";
  }
}

// A folder that cannot be searched is an error, not an empty answer.
TYPED_TEST_P(FileFinderContract, AFolderThatIsNotThereThrows) {
  const std::string folder = this->world_.NewFolder("base");
  this->world_.AddFile(folder, "readme.txt");
  EXPECT_THROW(
      this->finder().FirstMatch(this->finder().JoinPath(folder, "missing"),
                                "*vgs.exe"),
      SystemError);
  EXPECT_THROW(
      this->finder().FirstMatch(this->finder().JoinPath(folder, "readme.txt"),
                                "*"),
      SystemError);
}

// The launcher looks for the emulator beside the program's own file.
TYPED_TEST_P(FileFinderContract, ProgramFolderHoldsTheProgram) {
  const std::string folder = this->finder().ProgramFolder();
  ASSERT_FALSE(folder.empty());
  const std::string program = this->world_.ProgramFileName();
  EXPECT_EQ(this->finder().FirstMatch(folder, program), program);
  // Without a trailing separator (the test never runs from a root folder).
  EXPECT_FALSE(folder.ends_with('/') || folder.ends_with('\\')) << folder;
}

REGISTER_TYPED_TEST_SUITE_P(FileFinderContract, FirstOrdinaryFileThatMatches,
                            AFolderThatIsNotThereThrows,
                            ProgramFolderHoldsTheProgram);

}  // namespace brondel
