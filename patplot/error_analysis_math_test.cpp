/*
 * Checks the residual, expected-value and line-fit routines against hand-worked numbers and
 * against slower double-precision references. The references use other methods than the code under
 * test, bisection for the quantile and centred sums for the fit, so a shared formula error cannot
 * hide.
 */
#include "patplot/error_analysis_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vesk {
namespace {

TEST(ErrCalc, WeightedPointsOnlyInTheCompactList) {
  const std::vector<float> obs = {10, 12, 9, 20, 7, 5};
  const std::vector<float> calc = {8, 12, 10, 18, 7, 4};
  const std::vector<float> wgt = {0.25f, 4, 0, 0.25f, -1, 1};
  std::vector<float> y1(6, 99), y2(6, 99);
  // The second point has weight 4 and residual 0, so it is counted although its y1 looks like that
  // of an unweighted point. The first gives sqrt(0.25) * (10 - 8) = 1.
  ASSERT_EQ(ERRCALC(obs, calc, wgt, y1, y2), 4);
  EXPECT_EQ(y1, (std::vector<float>{1, 0, 0, 1, 0, 1}));
  // Zero and negative weights are left out; the others keep point order.
  EXPECT_EQ(std::vector<float>(y2.begin(), y2.begin() + 4), (std::vector<float>{1, 0, 1, 1}));
  EXPECT_EQ(ERRCALC({}, {}, {}, y1, y2), 0);
}

// The normal quantile by bisection of the distribution function in double
// precision, independent of any rational approximation.
double normal_quantile(double p) {
  double lo = -40, hi = 40;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    // Half of erfc(-mid/sqrt(2)) is the normal distribution function at mid; it rises with mid, so
    // a value below p moves the lower end up.
    if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p) lo = mid;
    else hi = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ExpectedDeltas, WithinTheApproximationsErrorOfTheNormalQuantile) {
  for (int n : {1, 2, 3, 5, 10, 99, 1000, 20000}) {
    std::vector<float> e(static_cast<std::size_t>(n));
    expected_deltas(n, e);
    for (int i = 1; i <= n; ++i) {
      const double want = normal_quantile(static_cast<double>(i) / (n + 1));
      // The 2e-5 on top of the approximation's bound leaves room for single-precision rounding.
      ASSERT_NEAR(e[static_cast<std::size_t>(i - 1)], want, 4.5e-4 + 2e-5) << "rank " << i << " of " << n;
    }
    if (n % 2 == 1) {
      EXPECT_EQ(e[static_cast<std::size_t>((n - 1) / 2)], 0.0f) << n;
    }
  }
}

TEST(ExpectedDeltas, FivePoints) {
  // The ranks stand for p = 1/6, 1/3, 1/2, 2/3 and 5/6, so the values mirror about the middle.
  std::vector<float> e(5);
  expected_deltas(5, e);
  const float want[] = {-0.97f, -0.43f, 0.0f, 0.43f, 0.97f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(e[static_cast<std::size_t>(i)], want[i], 0.005f) << i;
}

// Least squares in double through centred sums.
void ref_fit(const std::vector<float>& x, const std::vector<float>& y, float a, float b, double& slope,
             double& intercept) {
  double n = 0, mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] >= a && x[i] <= b) n += 1, mx += x[i], my += y[i];
  // The window must hold at least two different x values; otherwise this division or the one by
  // sxx is by zero.
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] >= a && x[i] <= b) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  slope = sxy / sxx;
  intercept = my - slope * mx;
}

TEST(LineFit, MatchesLeastSquaresOverTheWindow) {
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  std::vector<float> x, y;
  for (int i = 0; i < 400; ++i) {
    const float xi = -4.0f + 8.0f * static_cast<float>(i) / 399.0f;
    x.push_back(xi);
    // Outside the window the points run off the line: they must not count.
    y.push_back(std::fabs(xi) > 2.0f ? 50.0f : 1.1f * xi - 0.3f + noise(gen));
  }
  double slope, intercept;
  ref_fit(x, y, -2.0f, 2.0f, slope, intercept);
  const LineFit fit = LINEFIT(x, y, -2.0f, 2.0f);
  EXPECT_NEAR(fit.slope, slope, 1e-4);
  EXPECT_NEAR(fit.intercept, intercept, 1e-4);
  // Compares with the slope the data were built from, not just with the reference; the looser
  // tolerance allows for the noise.
  EXPECT_NEAR(fit.slope, 1.1, 0.05);
}

TEST(LineFit, WindowEndsAreIncluded) {
  // The points at -2, 0 and 2 lie on y = 2x + 1; the one at 3 would pull the slope far up if it
  // were counted.
  const std::vector<float> x = {-2, 0, 2, 3}, y = {-3, 1, 5, 100};
  const LineFit fit = LINEFIT(x, y, -2.0f, 2.0f);
  EXPECT_FLOAT_EQ(fit.slope, 2.0f);
  EXPECT_FLOAT_EQ(fit.intercept, 1.0f);
}

TEST(LineFit, DegenerateWindows) {
  const std::vector<float> x = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 5.0f}, y = {1, 2, 3, 4, 5, 6, 7, 8};
  LineFit fit = LINEFIT(x, y, 3.0f, 4.0f);  // no point inside
  EXPECT_EQ(fit.slope, 0.0f);
  EXPECT_EQ(fit.intercept, 0.0f);
  // Seven equal x values whose single-precision sums may not cancel exactly. The slope is their
  // sum over 7, hence the comparison within rounding.
  fit = LINEFIT(x, y, -2.0f, 2.0f);  // points at one x only
  EXPECT_EQ(fit.intercept, 0.0f);
  EXPECT_FLOAT_EQ(fit.slope, 0.3f);
  // With both ends at 5 only the last point is inside, and 5 / 1 is exact.
  fit = LINEFIT(x, y, 5.0f, 5.0f);  // a single point
  EXPECT_EQ(fit.intercept, 0.0f);
  EXPECT_EQ(fit.slope, 5.0f);
}

}  // namespace
}  // namespace vesk
