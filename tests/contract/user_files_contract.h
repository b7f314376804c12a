#pragma once

// What every UserFiles must do, whichever backend it is: the simulated
// files the window's tests stand on and the disk behave alike for plain
// files, folders, devices and pipes, links, exclusive creation and renames.
//
// A world is the files under test plus a folder of its own:
//
//   struct SomeUserFilesWorld {
//     static constexpr const char* kName;  // the instance's name
//     UserFiles& files();
//     std::string Path(std::string_view name);  // `name` in the world's folder
//     void PutFile(std::string_view name, std::string_view content);
//     void PutFolder(std::string_view name);
//     // A name that is neither file nor folder (a pipe, a device); empty
//     // when the world has none.
//     std::string OtherPath();
//     // Makes `name` a link to `target` (a full path); false when the world
//     // cannot make links.
//     bool PutLink(std::string_view name, std::string_view target);
//     // What the plain file `name` holds; nothing when it is not one.
//     std::optional<std::string> Content(std::string_view name);
//   };

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/system_error.h"
#include "platform/user_files.h"

namespace brondel {

template <typename World>
class UserFilesContract : public ::testing::Test {
 protected:
  UserFiles& files() { return world_.files(); }
  World world_;
};

TYPED_TEST_SUITE_P(UserFilesContract);

TYPED_TEST_P(UserFilesContract, KindsAndReads) {
  auto& w = this->world_;
  UserFiles& files = this->files();
  w.PutFile("plain.txt", "brondel-macros 1\n");
  w.PutFile("empty.txt", "");
  w.PutFolder("folder");
  const bool links = w.PutLink("link.txt", w.Path("plain.txt")) &&
                     w.PutLink("dangling.txt", w.Path("nowhere.txt"));
  struct Row {
    const char* note;
    std::string path;
    PathKind kind;
    std::optional<std::string> content;  // nothing: Read answers nothing
    bool throws;
  };
  std::vector<Row> rows = {
      {"a plain file", w.Path("plain.txt"), PathKind::Regular, "brondel-macros 1\n", false},
      {"an empty file", w.Path("empty.txt"), PathKind::Regular, "", false},
      {"nothing by that name", w.Path("missing.txt"), PathKind::Missing, std::nullopt, false},
      {"in a folder that is not there", w.Path("none") + "/x.txt", PathKind::Missing,
       std::nullopt, false},
      {"a folder is never read", w.Path("folder"), PathKind::Folder, std::nullopt, true},
  };
  if (const std::string other = w.OtherPath(); !other.empty())
    rows.push_back({"a pipe or a device: refused at once, never waited on", other,
                    PathKind::Other, std::nullopt, true});
  if (links) {
    rows.push_back({"a link: what it names", w.Path("link.txt"), PathKind::Regular,
                    "brondel-macros 1\n", false});
    rows.push_back({"a link to nothing", w.Path("dangling.txt"), PathKind::Missing,
                    std::nullopt, false});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    EXPECT_EQ(files.Kind(row.path), row.kind);
    if (row.throws) {
      EXPECT_THROW(files.Read(row.path, 1000), SystemError);
    } else {
      EXPECT_EQ(files.Read(row.path, 1000), row.content);
    }
  }
}

TYPED_TEST_P(UserFilesContract, ReadsAreBounded) {
  auto& w = this->world_;
  w.PutFile("ten.txt", "0123456789");
  EXPECT_EQ(this->files().Read(w.Path("ten.txt"), 10), "0123456789") << "up to the bound";
  EXPECT_THROW(this->files().Read(w.Path("ten.txt"), 9), SystemError) << "past it: refused whole";
  EXPECT_EQ(w.Content("ten.txt"), "0123456789") << "and left as it is";
}

TYPED_TEST_P(UserFilesContract, CreateMakesOnlyNewFiles) {
  auto& w = this->world_;
  UserFiles& files = this->files();
  std::unique_ptr<FileWriter> writer = files.Create(w.Path("new.txt"));
  writer->Write("abc");
  writer->Flush();
  writer->Close();
  EXPECT_EQ(w.Content("new.txt"), "abc");

  w.PutFile("old.txt", "kept");
  EXPECT_THROW(files.Create(w.Path("old.txt")), SystemError);
  EXPECT_EQ(w.Content("old.txt"), "kept");
  // Never through a link planted at the name, even one to nothing.
  w.PutFile("victim.txt", "not ours");
  if (w.PutLink("planted.tmp", w.Path("victim.txt")) &&
      w.PutLink("planted2.tmp", w.Path("created-by-link.txt"))) {
    EXPECT_THROW(files.Create(w.Path("planted.tmp")), SystemError);
    EXPECT_THROW(files.Create(w.Path("planted2.tmp")), SystemError);
    EXPECT_EQ(w.Content("victim.txt"), "not ours");
    EXPECT_FALSE(w.Content("created-by-link.txt"));
  }
}

TYPED_TEST_P(UserFilesContract, RenamesReplaceOrRefuse) {
  auto& w = this->world_;
  UserFiles& files = this->files();
  w.PutFile("a.txt", "A");
  w.PutFile("b.txt", "B");
  w.PutFile("c.txt", "C");
  EXPECT_THROW(files.RenameNoReplace(w.Path("a.txt"), w.Path("b.txt")), SystemError);
  EXPECT_EQ(w.Content("a.txt"), "A");
  EXPECT_EQ(w.Content("b.txt"), "B") << "an existing name is never replaced";
  files.RenameNoReplace(w.Path("a.txt"), w.Path("free.txt"));
  EXPECT_FALSE(w.Content("a.txt"));
  EXPECT_EQ(w.Content("free.txt"), "A");
  files.Rename(w.Path("c.txt"), w.Path("b.txt"));
  EXPECT_EQ(w.Content("b.txt"), "C");
  EXPECT_FALSE(w.Content("c.txt"));
  files.Remove(w.Path("b.txt"));
  EXPECT_FALSE(w.Content("b.txt"));
  files.Remove(w.Path("b.txt"));  // nothing there: nothing to do
}

TYPED_TEST_P(UserFilesContract, ResolveFollowsLinksToTheFileAWriteLandsOn) {
  auto& w = this->world_;
  UserFiles& files = this->files();
  w.PutFile("plain.txt", "x");
  EXPECT_EQ(files.Resolve(w.Path("plain.txt")), w.Path("plain.txt"));
  EXPECT_EQ(files.Resolve(w.Path("missing.txt")), w.Path("missing.txt"));
  if (!w.PutLink("one.txt", w.Path("plain.txt")) || !w.PutLink("two.txt", w.Path("one.txt")) ||
      !w.PutLink("dangling.txt", w.Path("later.txt")))
    GTEST_SKIP() << "no links in this world";
  EXPECT_EQ(files.Resolve(w.Path("one.txt")), w.Path("plain.txt"));
  EXPECT_EQ(files.Resolve(w.Path("two.txt")), w.Path("plain.txt")) << "a chain of links";
  EXPECT_EQ(files.Resolve(w.Path("dangling.txt")), w.Path("later.txt"))
      << "a link to a file yet to be made";
}

REGISTER_TYPED_TEST_SUITE_P(UserFilesContract, KindsAndReads, ReadsAreBounded,
                            CreateMakesOnlyNewFiles, RenamesReplaceOrRefuse,
                            ResolveFollowsLinksToTheFileAWriteLandsOn);

}  // namespace brondel
