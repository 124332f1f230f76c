#include "patplot/background.hpp"

#include <algorithm>
#include <cmath>

#include "patplot/single_math.hpp"

namespace vesk {

namespace {

// Coefficient k (counted from 1); those past `limit` or past the 36 that the
// experiment can hold count as 0.
float coef(const HistogramHeader& h, int k, int limit) {
  if (k < 1 || k > limit || k > static_cast<int>(h.BGCOEF.size())) return 0.0f;
  return h.BGCOEF[k - 1];
}

// sin(u)/u, with its limit 1 at u = 0 (a zero coefficient in a Debye-like term).
float sinc(float u) { return u == 0.0f ? 1.0f : std::sin(u) / u; }

// Types 7 and 8: interpolation between N coefficients at equal steps of X
// (type 7) or of 1/X (type 8) over the background range.
float interpolated(const HistogramHeader& h, int n, float x, bool reciprocal) {
  if (n <= 0) return 0.0f;
  const float c1 = coef(h, 1, n);
  if (n == 1) return c1;
  const float lim1 = h.BGLIM1, lim2 = h.BGLIM2;
  if (lim2 == lim1) return c1;  // a range of no width has only its first value
  if (n == 2) return ((x - lim1) * coef(h, 2, n) + (lim2 - x) * c1) / (lim2 - lim1);
  float s, delta;
  if (reciprocal) {
    s = (1.0f / lim1 - 1.0f / lim2) / static_cast<float>(n - 1);
    delta = 1.0f / lim1 - 1.0f / x;
  } else {
    s = (lim2 - lim1) / static_cast<float>(n - 1);
    delta = x - lim1;
  }
  if (s == 0.0f || !std::isfinite(s)) return c1;
  const int k = int_trunc(delta / s) + 1;
  // One step or more below the range start there is no interval to extend.
  if (k < 1) return c1;
  // From the range end on, the last value holds for one step and then
  // nothing: coefficients past N count as 0.
  if (k >= n) return coef(h, k, n);
  const float f = std::fmod(delta, s) / s;
  return (1.0f - f) * coef(h, k, n) + f * coef(h, k + 1, n);
}

// Type 9: a power series in Q plus up to 12 diffuse-scattering terms.
float diffuse(const HistogramHeader& h, int n, float q) {
  const int npow = h.BGNPOW;
  float sum = 0.0f;
  if (npow > 0) {
    // The power part does not depend on how many coefficients are asked for.
    sum = coef(h, 1, h.BGNCOEF);
    float p = 1.0f;
    for (int k = 2; k <= std::min(npow, 36); ++k) {
      p = p * q * q / static_cast<float>(k - 1);
      sum += coef(h, k, h.BGNCOEF) * p;
    }
  }
  const float q2 = q * q;
  for (int j = 1; j <= 12; ++j) {
    const int base = 3 * (j - 1) + npow;
    if (base + 2 > n) continue;
    const float a = coef(h, base + 1, h.BGNCOEF);
    const float r = coef(h, base + 2, h.BGNCOEF);
    const float uu = coef(h, base + 3, h.BGNCOEF);
    const float u = q * r;  // a dimensionless product: its sine takes radians
    const float s = sinc(u);
    const float co = std::cos(u);
    const float e = std::exp(-q2 * uu / 2.0f);
    switch (h.BGTERMFLAG[static_cast<std::size_t>(j - 1)]) {
      case 1: sum += a * s * e; break;
      // A distance of 0 has no shell to scatter from: no term rather than infinity.
      case 2: if (r != 0.0f) sum += a * e * (co + s) / r; break;
      case 3: if (r != 0.0f) sum += a * e * (2.0f * (s - co) / (r * r) - q2 * s); break;
      default: break;
    }
  }
  return sum;
}

}  // namespace

float background_q(const HistogramHeader& h, float x) {
  switch (h.xkind()) {
    case 'T': return TWOPI * h.TOFLIN / x;
    case 'C': return 2.0f * TWOPI * std::sin(x / 2.0f * DEG) / h.LAMBDA;
    case 'E': return 2.0f * TWOPI * x * std::sin(h.BANKTTH / 2.0f * DEG) / HC_KEV_ANGSTROM;
    default: return 0.0f;
  }
}

float BKGFUN(const HistogramHeader& h, int ncoef, float x) {
  const int n = std::clamp(ncoef, 0, 36);
  const float q = background_q(h, x);
  float sum = 0.0f;
  switch (h.BGTYPE) {
    case 1: {  // Chebyshev polynomials over the background range
      const float width = h.BGLIM2 - h.BGLIM1;
      const float u = width == 0.0f ? -1.0f : 2.0f * (x - h.BGLIM1) / width - 1.0f;
      float tkm2 = 0.0f, tkm1 = 0.0f;
      for (int k = 1; k <= n; ++k) {
        const float tk = k == 1 ? 1.0f : k == 2 ? u : 2.0f * u * tkm1 - tkm2;
        sum += coef(h, k, n) * tk;
        tkm2 = tkm1;
        tkm1 = tk;
      }
      return sum;
    }
    case 2: {  // cosine series in degrees; time of flight scaled onto 180 degrees
      const float xd = h.xkind() == 'T' ? x * h.XSCALE : x;
      for (int k = 1; k <= n; ++k) sum += coef(h, k, n) * std::cos(static_cast<float>(k - 1) * xd * DEG);
      return sum;
    }
    // The leading terms of types 3 to 6 do not depend on the count asked for.
    case 3: {  // straight line plus Debye-like terms
      sum = coef(h, 1, 36) + coef(h, 2, 36) * x;
      for (int j = 1; j <= (n - 2) / 2; ++j) sum += coef(h, 2 * j + 1, n) * sinc(q * coef(h, 2 * j + 2, n));
      return sum;
    }
    case 4: {  // power series in Q squared
      sum = coef(h, 1, 36);
      float p = 1.0f;
      for (int k = 2; k <= n; ++k) {
        p = p * q * q / static_cast<float>(k - 1);
        sum += coef(h, k, n) * p;
      }
      return sum;
    }
    case 5: {  // inverse power series in Q squared
      sum = coef(h, 1, 36);
      float p = 1.0f;
      for (int k = 2; k <= n; ++k) {
        p = p * static_cast<float>(k - 1) / (q * q);
        sum += coef(h, k, n) * p;
      }
      return sum;
    }
    case 6: {  // alternating direct and inverse powers of Q squared
      sum = coef(h, 1, 36);
      float p = 1.0f;
      for (int k = 2; k <= n; ++k) {
        float f;
        if (k % 2 == 0) {
          p = p * q * q / static_cast<float>(k / 2);
          f = p;
        } else {
          f = 1.0f / p;
        }
        sum += coef(h, k, n) * f;
      }
      return sum;
    }
    case 7: return interpolated(h, n, x, false);
    case 8: return interpolated(h, n, x, true);
    case 9: return diffuse(h, n, q);
    default: return 0.0f;
  }
}

}  // namespace vesk
