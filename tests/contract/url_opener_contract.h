#pragma once

// What every UrlOpener must do: hand the system's handler the address as
// given, and a file as the same file (whatever characters its name holds,
// no shell between), and throw when nothing opens it.
//
//   struct SomeUrlOpenerWorld {
//     static constexpr const char* kName;
//     UrlOpener& opener();
//     // An address the world's handler takes.
//     std::string Address();
//     // Makes a file `name` in the world's folder; returns its full path.
//     std::string PutFile(std::string_view name);
//     // What the handler was last handed, an address as it is and a file
//     // as its path; nothing when it was handed nothing within a few
//     // seconds.
//     std::optional<std::string> Handed();
//     // From now on the system has nothing that opens Address() or the
//     // world's files.
//     void RemoveHandlers();
//   };

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system_error.h"
#include "platform/url_opener.h"

namespace brondel {

template <typename World>
class UrlOpenerContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(UrlOpenerContract);

TYPED_TEST_P(UrlOpenerContract, HandsTheHandlerTheAddressAsGiven) {
  const std::string address = this->world_.Address();
  this->world_.opener().Open(0, address);
  EXPECT_EQ(this->world_.Handed(), address);
}

TYPED_TEST_P(UrlOpenerContract, HandsTheHandlerTheSameFile) {
  const std::string file = this->world_.PutFile("my macros & more; 'J\xC3\xA9r\xC3\xB4me'");
  this->world_.opener().OpenFile(0, file);
  EXPECT_EQ(this->world_.Handed(), file);
}

TYPED_TEST_P(UrlOpenerContract, NothingToOpenWithThrows) {
  const std::string file = this->world_.PutFile("macros");
  this->world_.RemoveHandlers();
  EXPECT_THROW(this->world_.opener().Open(0, this->world_.Address()), SystemError);
  EXPECT_THROW(this->world_.opener().OpenFile(0, file), SystemError);
}

REGISTER_TYPED_TEST_SUITE_P(UrlOpenerContract, HandsTheHandlerTheAddressAsGiven,
                            HandsTheHandlerTheSameFile, NothingToOpenWithThrows);

}  // namespace brondel
