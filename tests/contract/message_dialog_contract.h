#pragma once

// What every MessageDialog must do: show its title and text as given
// (UTF-8, lines broken where the text has "\r\n", as the logic writes
// them), return once the user has closed the box, and tell Yes from No.
//
//   struct SomeMessageDialogWorld {
//     static constexpr const char* kName;
//     MessageDialog& dialogs();
//     // The next box that opens is answered as its user would: by its OK
//     // button, or by Yes or No.
//     void AnswerNextBox(BoxAnswer answer);
//     // What the last answered box showed: its title, then each line of
//     // its text; nothing when no box was answered.
//     std::optional<std::vector<std::string>> LastBox();
//   };

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/message_dialog.h"

namespace brondel {

enum class BoxAnswer { Ok, Yes, No };

template <typename World>
class MessageDialogContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(MessageDialogContract);

TYPED_TEST_P(MessageDialogContract, ShowsTheTitleAndTextAsGivenUntilTheUserClosesIt) {
  this->world_.AnswerNextBox(BoxAnswer::Ok);
  this->world_.dialogs().Show("macros.txt in C:\\Users\\J\xC3\xA9r\xC3\xB4me \xE5\xB1\xB1\xE7\x94\xB0\r\n"
                              "was kept as macros.txt.bad",
                              kMessageExclamation, "Br\xC3\xB6ndel");
  EXPECT_EQ(this->world_.LastBox(),
            (std::vector<std::string>{"Br\xC3\xB6ndel",
                                      "macros.txt in C:\\Users\\J\xC3\xA9r\xC3\xB4me "
                                      "\xE5\xB1\xB1\xE7\x94\xB0",
                                      "was kept as macros.txt.bad"}));
}

TYPED_TEST_P(MessageDialogContract, ConfirmTellsYesFromNo) {
  this->world_.AnswerNextBox(BoxAnswer::Yes);
  EXPECT_TRUE(this->world_.dialogs().Confirm("Start it?", "Brondel"));
  this->world_.AnswerNextBox(BoxAnswer::No);
  EXPECT_FALSE(this->world_.dialogs().Confirm("Start it?", "Brondel"));
  EXPECT_EQ(this->world_.LastBox(), (std::vector<std::string>{"Brondel", "Start it?"}));
}

REGISTER_TYPED_TEST_SUITE_P(MessageDialogContract,
                            ShowsTheTitleAndTextAsGivenUntilTheUserClosesIt,
                            ConfirmTellsYesFromNo);

}  // namespace brondel
