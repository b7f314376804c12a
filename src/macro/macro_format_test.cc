#include "macro/macro_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/readable_keys.h"

namespace brondel {
namespace {

using Kind = MacroElement::Kind;

std::vector<MacroElement> ReadAll(std::string_view macro) {
  MacroReader reader(macro, 1, 2);
  std::vector<MacroElement> elements;
  for (;;) {
    MacroElement element = reader.Next();
    if (element.kind == Kind::End) return elements;
    elements.push_back(element);
    if (elements.size() > 1000) return elements;
  }
}

TEST(MacroFormatTest, WritesDelayFieldsAndEvents) {
  std::string text;
  AppendEvent(text, kDownMarkCode, 65);
  AppendDelayField(text, 120);
  AppendEvent(text, kUpMarkCode, 65);
  AppendDelayField(text, 0);
  AppendDelayField(text, 4294967295u);
  EXPECT_TRUE(IsMacro(text, "+A |120| -A |0| |4294967295|"));
}

TEST(MacroFormatTest, DelayNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"120|", 120},       {"0|", 0},          {"|", 0},       {"", 0},
      {"x12|", 0},         // no digits at the start
      {"1002.5|", 1002.5}, {"7.|", 7},         {".5|", 0.5},
      {"12a3|", 12},       {"9999999999", 9999999999.0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDelayNumber(c.text), c.value) << c.text;
}

TEST(MacroFormatTest, ReaderRules) {
  // A delay field, a digit key after it, the "{" opener, stray characters,
  // and a mark whose key character is "|".
  const std::string macro =
      "\x01" "A|75|\x01" "1xy{40|\x02" "A\x01|9\x02" "1";
  const std::vector<MacroElement> elements = ReadAll(macro);
  ASSERT_EQ(elements.size(), 7u);
  EXPECT_EQ(elements[0].kind, Kind::Press);
  EXPECT_EQ(elements[0].key, 'A');
  EXPECT_EQ(elements[1].kind, Kind::Delay);
  EXPECT_EQ(elements[1].delay, 75);
  EXPECT_EQ(elements[2].kind, Kind::Press);
  EXPECT_EQ(elements[2].key, '1') << "a key character, not part of a number";
  EXPECT_EQ(elements[3].kind, Kind::Delay) << "'x' and 'y' skipped, '{' opens";
  EXPECT_EQ(elements[3].delay, 40);
  EXPECT_EQ(elements[4].kind, Kind::Release);
  EXPECT_EQ(elements[5].kind, Kind::Press);
  EXPECT_EQ(elements[5].key, '|');
  EXPECT_EQ(elements[6].kind, Kind::Release) << "'9' skipped";
  EXPECT_EQ(elements[6].key, '1');
}

TEST(MacroFormatTest, ReaderWindowAndEndings) {
  struct Case {
    std::string macro;
    Kind kind;
    double delay;
  };
  const Case cases[] = {
      // Only 10 characters are looked at: a longer number is cut.
      {"|123456789012|", Kind::Delay, 1234567890},
      {"|1234567890|", Kind::Delay, 1234567890},
      // A field that "{" opens still closes at "|" only.
      {"{12{3|", Kind::Delay, 12},
      {"|500", Kind::OpenDelay, 500},
      {"{7", Kind::OpenDelay, 7},
      {"\x01", Kind::MarkAtEnd, 0},
      {"\x02", Kind::MarkAtEnd, 0},
  };
  for (const Case& c : cases) {
    const std::vector<MacroElement> elements = ReadAll(c.macro);
    ASSERT_EQ(elements.size(), 1u) << c.macro;
    EXPECT_EQ(elements[0].kind, c.kind) << c.macro;
    EXPECT_EQ(elements[0].delay, c.delay) << c.macro;
  }
}

TEST(MacroFormatTest, EmptyAndJunkStringsHoldNoElements) {
  EXPECT_TRUE(ReadAll("").empty());
  EXPECT_TRUE(ReadAll("abc}0123\x03\xff").empty());
}

}  // namespace
}  // namespace brondel
