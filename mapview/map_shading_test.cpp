// The shading of a section: which ramp and range a section gets, the ramps themselves, and the section image.
#include "mapview/map_shading.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/case_names.hpp"

namespace vesk {
namespace {

struct ScaleCase {
  const char* name;
  float RHOLOW, lowest, highest;  // the lowest rho to plot and the section's range
  float low, high, floor;
  bool diverging;
};

class ShadeScaleOf : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ShadeScaleOf, RampAndRangeFollowTheLowestPlottedDensity) {
  const ScaleCase& c = GetParam();
  ViewerSettings s;
  s.RHOLOW = c.RHOLOW;
  SectionGrid grid;
  grid.lowest = c.lowest, grid.highest = c.highest;
  const ShadeScale scale = shade_scale(s, grid);
  EXPECT_EQ(scale.diverging, c.diverging);
  EXPECT_FLOAT_EQ(scale.low, c.low);
  EXPECT_FLOAT_EQ(scale.high, c.high);
  EXPECT_FLOAT_EQ(scale.floor, c.floor);
}

INSTANTIATE_TEST_SUITE_P(
    Shading, ShadeScaleOf,
    ::testing::Values(
        // An observed map plotted from 0: its Fourier ripples below 0 are not plotted.
        ScaleCase{"ObservedMapFromZero", 0.0f, -0.2f, 7.5f, 0.0f, 7.5f, 0.0f, false},
        ScaleCase{"LowestAboveRholow", 1.0f, 2.0f, 5.0f, 2.0f, 5.0f, 2.0f, false},
        // A difference map plotted from below zero: white at zero, as far below as above.
        ScaleCase{"DifferenceMapMorePositive", -1.0f, -0.08f, 0.56f, -0.56f, 0.56f, -0.08f, true},
        ScaleCase{"DifferenceMapMoreNegative", -1.0f, -0.9f, 0.3f, -0.9f, 0.9f, -0.9f, true},
        ScaleCase{"RholowAboveTheLowestIsTheFloor", -0.3f, -0.9f, 0.2f, -0.3f, 0.3f, -0.3f, true},
        ScaleCase{"AllBelowZero", -5.0f, -3.0f, -1.0f, -3.0f, 3.0f, -3.0f, true},
        // Nothing above the floor: all of it the lowest colour, the bar one unit high.
        ScaleCase{"FlatSection", 0.0f, 2.0f, 2.0f, 2.0f, 3.0f, 2.0f, false},
        ScaleCase{"RholowAboveTheSection", 4.0f, 1.0f, 3.0f, 4.0f, 5.0f, 4.0f, false}),
    testing::NameField{});

// Grey (luminance) of a ramp colour, as a black and white print shows it.
float grey(const ImageColour& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Sequential: white at the bottom, every step darker. Diverging: dark blue,
// white at zero, dark red, each half darker away from zero, so that a grey
// print still reads how far from zero a density is.
TEST(Shading, RampsRunThroughTheirStopsAndReadInGrey) {
  EXPECT_EQ(ramp_colour(false, 0.0f), (ImageColour{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ramp_colour(true, 0.5f), (ImageColour{1.0f, 1.0f, 1.0f}));
  const ImageColour dark_blue = ramp_colour(false, 1.0f), below = ramp_colour(true, 0.0f), above = ramp_colour(true, 1.0f);
  EXPECT_GT(dark_blue.b, dark_blue.r + 0.2f);
  EXPECT_GT(below.b, below.r + 0.2f) << "below zero is blue";
  EXPECT_GT(above.r, above.b + 0.2f) << "above zero is red";
  // Values out of 0..1 take the ends.
  EXPECT_EQ(ramp_colour(false, -1.0f), ramp_colour(false, 0.0f));
  EXPECT_EQ(ramp_colour(true, 2.0f), above);

  constexpr int kSteps = 64;
  for (int k = 0; k < kSteps; ++k) {
    const float t0 = static_cast<float>(k) / kSteps, t1 = static_cast<float>(k + 1) / kSteps;
    SCOPED_TRACE(t0);
    EXPECT_GT(grey(ramp_colour(false, t0)), grey(ramp_colour(false, t1)));
    if (t1 <= 0.5f) {
      EXPECT_LT(grey(ramp_colour(true, t0)), grey(ramp_colour(true, t1)));
    }
    if (t0 >= 0.5f) {
      EXPECT_GT(grey(ramp_colour(true, t0)), grey(ramp_colour(true, t1)));
    }
  }
  // The darkest greys stand well apart from white: a print shows the range.
  EXPECT_LT(grey(dark_blue), 0.25f);
  EXPECT_LT(grey(below), 0.25f);
  EXPECT_LT(grey(above), 0.25f);
}

// A 3 by 3 grid (two squares each way) gives a 2 by 2 image; each cell has
// the colour of the mean of its corners, held within the plotted range.
TEST(Shading, SectionImageHasOneCellPerGridSquare) {
  SectionGrid grid;
  grid.Np = 3;
  grid.K = 1;
  // Rows from the bottom; x fastest.
  grid.values = {0.0f, 1.0f, 2.0f,  //
                 1.0f, 2.0f, 3.0f,  //
                 -8.0f, -8.0f, 4.0f};
  ShadeScale scale;
  scale.low = 0.0f, scale.high = 4.0f, scale.floor = 0.0f;
  const std::shared_ptr<PlotImage> image = section_image(grid, scale);
  ASSERT_EQ(image->nx, 2);
  ASSERT_EQ(image->ny, 2);
  ASSERT_EQ(image->palette.size(), 256u);
  ASSERT_TRUE(image->consistent());
  EXPECT_EQ(image->palette.front(), ramp_colour(false, 0.0f));
  EXPECT_EQ(image->palette.back(), ramp_colour(false, 1.0f));
  // Centres 1.0, 2.0 (bottom row), then -3.25 (held at the floor 0) and 0.25.
  const std::vector<int> levels = {64, 128, 0, 16};
  for (std::size_t k = 0; k < levels.size(); ++k) EXPECT_EQ(image->cells[k], levels[k]) << "cell " << k;
}

TEST(Shading, ColourBarNamesTheEndsAndQuarters) {
  ShadeScale diverging;
  diverging.low = -0.3f, diverging.high = 0.3f, diverging.floor = -0.1f, diverging.diverging = true;
  const std::array<float, 5> d = colour_bar_values(diverging);
  const float expected_d[5] = {-0.3f, -0.15f, 0.0f, 0.15f, 0.3f};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(d[k], expected_d[k]);
  EXPECT_FALSE(std::signbit(d[2]));

  ShadeScale sequential;
  sequential.low = 1.0f, sequential.high = 9.0f, sequential.floor = 1.0f;
  const std::array<float, 5> s = colour_bar_values(sequential);
  const float expected_s[5] = {1.0f, 3.0f, 5.0f, 7.0f, 9.0f};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(s[k], expected_s[k]);
}

}  // namespace
}  // namespace vesk
