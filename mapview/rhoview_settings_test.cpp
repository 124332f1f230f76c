// The viewer's own arithmetic of its settings: contour levels from an
// interval, and turns of the plot axes about x, y or z.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "mapview/rhoview.hpp"
#include "support/case_names.hpp"

namespace vesk {
namespace {

// Checks the level and rotation arithmetic by value, with no map, dialogue or plotter. Each
// parameter struct carries the inputs with the expected result, and a table after each test body
// feeds the cases through it. A plain test at the end covers a refused axis letter.
struct IntervalCase {
  float RHOLOW, CINT, RHOMAX;
  std::vector<float> levels;
  friend std::ostream& operator<<(std::ostream& o, const IntervalCase& c) {
    return o << c.RHOLOW << " step " << c.CINT;
  }
};

class IntervalLevels : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalLevels, FromTheMultipleBelowTheLowestRho) {
  const IntervalCase& c = GetParam();
  ViewerSettings s;
  s.RHOLOW = c.RHOLOW;
  s.CINT = c.CINT;
  levels_from_interval(s, c.RHOMAX);
  EXPECT_EQ(s.RHOTOP, c.RHOMAX);
  // Stops the case on a wrong count, since the loop below would otherwise read past the end of
  // levels.
  ASSERT_EQ(s.NCONT, static_cast<int>(c.levels.size()));
  for (int i = 0; i < s.NCONT; ++i) EXPECT_NEAR(s.CONVAL[i], c.levels[i], 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rhoview, IntervalLevels,
    ::testing::Values(IntervalCase{0.0f, 1.0f, 6.0f, {1, 2, 3, 4, 5, 6}},
                      IntervalCase{-0.5f, 0.2f, 3.0f, {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f,
                                                       1.6f, 1.8f, 2.0f, 2.2f, 2.4f, 2.6f}},
                      IntervalCase{1.0f, 2.0f, 6.0f, {2, 4}},              // base 0: the multiple below 1
                      IntervalCase{0.0f, 4.0f, 6.0f, {4}},                 // one interval: the interval itself
                      IntervalCase{0.0f, 7.0f, 6.0f, {3}},                 // beyond the range: its middle
                      IntervalCase{-1.0f, 0.5f, -0.8f, {-0.9f}},           // interval above RHOMAX
                      IntervalCase{0.0f, 1.0e-30f, 6.0f, std::vector<float>(16, 0.0f)}),  // at most 16
    testing::Printed{});

struct RotationCase {
  char axis;
  float angle;
  Mat3 expected;  // from PLOTMAT with columns (1,2,3), (4,5,6), (7,8,9)
  friend std::ostream& operator<<(std::ostream& o, const RotationCase& c) { return o << c.axis << " " << c.angle; }
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, TurnsTwoPlotAxes) {
  const RotationCase& c = GetParam();
  // Nine different values let a column that was moved or negated be recognized in the result.
  Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_TRUE(rotate_plot_axes(m, c.axis, c.angle));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-5f) << i;
}

// Quarter and half turns only move or negate whole columns. Y at 90 degrees puts old column 2 into
// column 0 and minus old column 0 into column 2, which fixes the direction of the turn.
INSTANTIATE_TEST_SUITE_P(Rhoview, Rotation,
                         ::testing::Values(RotationCase{'Z', 90.0f, {-4, -5, -6, 1, 2, 3, 7, 8, 9}},
                                           RotationCase{'X', 90.0f, {1, 2, 3, -7, -8, -9, 4, 5, 6}},
                                           RotationCase{'Y', 90.0f, {7, 8, 9, 4, 5, 6, -1, -2, -3}},
                                           RotationCase{'Z', 180.0f, {-1, -2, -3, -4, -5, -6, 7, 8, 9}}),
                         testing::Printed{});

TEST(Rhoview, RotationAboutAnUnknownAxisChangesNothing) {
  Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(rotate_plot_axes(m, 'W', 30.0f));
  // Compared exactly, without a tolerance, because the refusal returns before any element is
  // written.
  EXPECT_EQ(m, (Mat3{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace vesk
