#pragma once

// What every WindowFinder must do with other programs' top-level windows:
// find one by its exact title, activate it, and give a minimized one back to
// the user with the focus.
//
//   struct SomeWindowsWorld {
//     static constexpr const char* kName;
//     WindowFinder& finder();
//     // A shown top-level window of another program, titled `title`.
//     NativeWindow MakeWindow(const std::string& title);
//     // The user minimizes it (iconified through the window manager, or
//     // hidden where none runs) and gives the focus to something else.
//     void Minimize(NativeWindow window);
//     // Whether it is shown and has the focus, waiting a few seconds for
//     // the system to get there.
//     bool ShownWithFocus(NativeWindow window);
//   };

#include <gtest/gtest.h>

#include <string>

#include "platform/system_error.h"
#include "platform/window_finder.h"

namespace brondel {

inline constexpr char kContractWindowTitle[] = "Brondel Contract Window";

template <typename World>
class WindowFinderContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(WindowFinderContract);

TYPED_TEST_P(WindowFinderContract, FindsATitleExactlyAsWritten) {
  auto& world = this->world_;
  const NativeWindow window = world.MakeWindow(kContractWindowTitle);
  world.MakeWindow(std::string(kContractWindowTitle) + " 2");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(world.finder().FindTopLevel(kContractWindowTitle), window);
  const std::string misses[] = {
      "Brondel Contract",                     // a prefix
      std::string(kContractWindowTitle) + " ",  // a trailing space
      "No Such Window",
  };
  for (const std::string& title : misses)
    EXPECT_EQ(world.finder().FindTopLevel(title), 0u) << '"' << title << '"';
}

TYPED_TEST_P(WindowFinderContract, AMissingWindowCannotBeActivatedOrRestored) {
  auto& finder = this->world_.finder();
  EXPECT_THROW(finder.ActivateByTitle("No Such Window"), SystemError);
  EXPECT_THROW(finder.RestoreByTitle("No Such Window"), SystemError);
}

TYPED_TEST_P(WindowFinderContract, RestoreGivesAMinimizedWindowBackWithTheFocus) {
  auto& world = this->world_;
  const NativeWindow window = world.MakeWindow(kContractWindowTitle);
  for (int round = 0; round < 2; ++round) {  // and again: it stays restorable
    SCOPED_TRACE(round);
    world.Minimize(window);
    world.finder().RestoreByTitle(kContractWindowTitle);
    EXPECT_TRUE(world.ShownWithFocus(window));
  }
}

REGISTER_TYPED_TEST_SUITE_P(WindowFinderContract, FindsATitleExactlyAsWritten,
                            AMissingWindowCannotBeActivatedOrRestored,
                            RestoreGivesAMinimizedWindowBackWithTheFocus);

}  // namespace brondel
