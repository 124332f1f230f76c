#include "patplot/error_analysis_math.hpp"

#include <algorithm>
#include <cmath>

namespace vesk {

int ERRCALC(std::span<const float> hobs, std::span<const float> hcalc, std::span<const float> hwgt,
            std::span<float> ploty1, std::span<float> ploty2) {
  const std::size_t n = std::min({hobs.size(), hcalc.size(), hwgt.size(), ploty1.size(), ploty2.size()});
  int count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    float delta = 0.0f;
    // A negative weight (or none) gives no sigma; leaving it in would put a
    // NaN into the sort of the probability plot.
    if (hwgt[i] > 0.0f) delta = std::sqrt(hwgt[i]) * (hobs[i] - hcalc[i]);
    if (!(hwgt[i] > 0.0f) || !std::isfinite(delta)) {
      ploty1[i] = 0.0f;
      continue;
    }
    ploty1[i] = delta;
    ploty2[static_cast<std::size_t>(count)] = delta;
    ++count;
  }
  return count;
}

void expected_deltas(int n, std::span<float> expected) {
  n = std::min(n, static_cast<int>(expected.size()));
  for (int i = 1; i <= n; ++i) {
    const float p = static_cast<float>(i) / static_cast<float>(n + 1);
    float q = p;
    float sign = -1.0f;
    if (p > 0.5f) {
      q = 1.0f - p;
      sign = 1.0f;
    }
    // Abramowitz and Stegun 26.2.23.
    const float t = std::sqrt(std::log(1.0f / (q * q)));
    const float z = t - (2.515517f + 0.802853f * t + 0.010328f * t * t) /
                            (1.0f + 1.432788f * t + 0.189269f * t * t + 0.001308f * t * t * t);
    expected[static_cast<std::size_t>(i - 1)] = sign * std::fabs(z);
  }
  // The approximation misses 0 at p = 1/2 by its own error.
  if (n % 2 == 1) expected[static_cast<std::size_t>((n + 1) / 2 - 1)] = 0.0f;
}

LineFit LINEFIT(std::span<const float> x, std::span<const float> y, float a, float b) {
  const std::size_t npts = std::min(x.size(), y.size());
  float n = 0.0f, sx = 0.0f, sy = 0.0f, sxy = 0.0f, sxx = 0.0f;
  float xlo = 0.0f, xhi = 0.0f;
  for (std::size_t i = 0; i < npts; ++i) {
    if (!(x[i] >= a && x[i] <= b)) continue;
    if (n == 0.0f) xlo = xhi = x[i];
    xlo = std::min(xlo, x[i]);
    xhi = std::max(xhi, x[i]);
    n += 1.0f;
    sx += x[i];
    sy += y[i];
    sxy += x[i] * y[i];
    sxx += x[i] * x[i];
  }
  LineFit fit;
  if (n == 0.0f) return fit;
  // Points at a single x make both denominators 0; rounding in single
  // precision need not, so the case is recognised from the points themselves.
  const bool one_x = xlo == xhi;
  const float d1 = n * sxx - sx * sx;
  fit.intercept = (one_x || d1 == 0.0f) ? 0.0f : (sxx * sy - sxy * sx) / d1;
  const float d2 = sx * sx - n * sxx;
  fit.slope = (one_x || d2 == 0.0f) ? sx / n : (sx * sy - n * sxy) / d2;
  return fit;
}

}  // namespace vesk
