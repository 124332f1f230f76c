// Normalised residuals of a fitted powder profile and their normal probability plot.
#pragma once
#include <span>

namespace vesk {

// delta/sigma = (observed - calculated) * sqrt(weight) of every point into
// `ploty1` (0 for points without weight), and of the weighted points alone,
// in point order, into the front of `ploty2`. Returns how many points are
// weighted. A weight that is not positive, or a residual that is not a
// finite number, marks the point as unweighted.
int ERRCALC(std::span<const float> hobs, std::span<const float> hcalc, std::span<const float> hwgt,
            std::span<float> ploty1, std::span<float> ploty2);

// The delta/sigma expected at ranks 1..n of a sample of n from the unit
// normal distribution (rational approximation of the normal quantile, error
// below 4.5e-4), into expected[0..n-1]; the middle rank of an odd n is 0.
void expected_deltas(int n, std::span<float> expected);

// Slope and intercept of a least-squares line.
struct LineFit {
  float slope = 0.0f;
  float intercept = 0.0f;
};

// The least-squares line y = slope*x + intercept through the points whose x
// lies in [a, b]. No point gives 0 and 0; points all at one x give intercept
// 0 and slope equal to that x.
LineFit LINEFIT(std::span<const float> x, std::span<const float> y, float a, float b);

}  // namespace vesk
