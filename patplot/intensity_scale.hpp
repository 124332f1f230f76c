// The square-root intensity scale of the pattern plot: weak peaks shown beside strong ones.
#pragma once
#include <cmath>

namespace vesk {

// sign(v)*sqrt(|v|): counts below a subtracted background and negative
// differences keep their side of the zero line.
inline float signed_sqrt(float v) { return std::copysign(std::sqrt(std::fabs(v)), v); }

}  // namespace vesk
