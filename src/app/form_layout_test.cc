#include "app/form_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace brondel {
namespace {

TEST(FormLayoutTest, PixelBoxesAreTheTwipBoxesAt96Dpi) {
  const FormLayout& form = MainForm();
  EXPECT_EQ(form.clientPixels.width * 15, form.clientTwips.width);
  EXPECT_EQ(form.clientPixels.height, 181);
  for (const ControlLayout& control : MainFormControls()) {
    const Box& t = control.twips;
    const Box& p = control.pixels;
    EXPECT_EQ(p.left, t.left / 15) << control.name;
    EXPECT_EQ(p.top, t.top / 15) << control.name;
    EXPECT_EQ(p.width, t.width / 15) << control.name;
    EXPECT_EQ(p.height, t.height / 15) << control.name;
  }
}

TEST(FormLayoutTest, TabOrderStartsAtTheButtonAndHasNoGaps) {
  std::set<int> indices;
  for (const ControlLayout& control : MainFormControls())
    if (control.tabIndex >= 0) indices.insert(control.tabIndex);
  EXPECT_EQ(indices.size(), 11u);
  EXPECT_EQ(*indices.rbegin(), 10);
  EXPECT_EQ(MainFormControls()[0].name, "btnStart");
  EXPECT_EQ(MainFormControls()[0].tabIndex, 0);
  ASSERT_NE(FindControl("lblTiming"), nullptr);
  EXPECT_EQ(FindControl("lblTiming")->text, "Adjust Timing: 300 Ticks");
  EXPECT_EQ(FindControl("nothing"), nullptr);
}

TEST(FormLayoutTest, SliderStartsWhereTheTimingLabelSays) {
  EXPECT_EQ(TimingSlider().value, 300);
  EXPECT_EQ(TimingSlider().maximum, 5000);
  EXPECT_EQ(PollingTimer().intervalMs, 1);
}

}  // namespace
}  // namespace brondel
