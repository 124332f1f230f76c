// Agreement factors Rp and Rwp of a powder fit over the points of a plotted X range.
#pragma once
#include <span>

#include "patplot/profile_math.hpp"

namespace vesk {

// The profile values of a histogram's points beside the x they are plotted at
// (x may be d-spacing): observed and calculated intensities (both with the
// background, on the profile file's scale), weights and flag words.
struct FitProfile {
  std::span<const float> x, obs, calc, weight;
  std::span<const int> flags;  // may be shorter than x: missing words count as 0
};

// Rp and Rwp of the points used; both 0 when `points` is 0 or a sum in a
// denominator is 0 (then `defined` is false).
struct FitStatistics {
  int points = 0;
  bool defined = false;
  double Rp = 0.0;   // sum |yo - yc| / sum |yo|
  double Rwp = 0.0;  // sqrt(sum w (yo - yc)^2 / sum w yo^2)
};

// Rp and Rwp over the points with xr.lo <= x <= xr.hi (xr.lo not above
// xr.hi), leaving out excluded points and points without a positive weight:
// neither took part in the least-squares fit.
FitStatistics fit_statistics(const FitProfile& profile, XRange xr);

}  // namespace vesk
