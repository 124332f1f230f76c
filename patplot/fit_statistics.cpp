/*
 * Computes Rp and Rwp over the points of one x range in a single pass, skipping those that are
 * excluded, lack a positive finite weight or have non-finite intensities.
 */
#include "patplot/fit_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "patplot/profile_flags.hpp"

namespace vesk {

FitStatistics fit_statistics(const FitProfile& profile, XRange xr) {
  const std::size_t n = std::min({profile.x.size(), profile.obs.size(), profile.calc.size(), profile.weight.size()});
  // Sums in double: a histogram of tens of thousands of points would lose
  // the last digits of Rwp in single precision.
  double abs_diff = 0.0, abs_obs = 0.0, w_diff2 = 0.0, w_obs2 = 0.0;
  FitStatistics s;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = profile.x[i];
    // Written as a negated test so that a NaN x is skipped too.
    if (!(x >= xr.lo && x <= xr.hi)) continue;
    // A point beyond the end of the flags counts as not excluded.
    const int flag = i < profile.flags.size() ? profile.flags[i] : 0;
    if ((flag & kExcludedBit) != 0) continue;
    const double w = profile.weight[i];
    if (!(w > 0.0) || !std::isfinite(w)) continue;
    const double yo = profile.obs[i], yc = profile.calc[i];
    if (!std::isfinite(yo) || !std::isfinite(yc)) continue;
    abs_diff += std::fabs(yo - yc);
    abs_obs += std::fabs(yo);
    w_diff2 += w * (yo - yc) * (yo - yc);
    w_obs2 += w * yo * yo;
    ++s.points;
  }
  // Both sums are divisors; if either is 0, the result stays undefined but keeps its point count.
  if (s.points > 0 && abs_obs > 0.0 && w_obs2 > 0.0) {
    s.defined = true;
    s.Rp = abs_diff / abs_obs;
    s.Rwp = std::sqrt(w_diff2 / w_obs2);
  }
  return s;
}

}  // namespace vesk
