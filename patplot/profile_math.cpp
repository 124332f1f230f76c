#include "patplot/profile_math.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/layout.hpp"
#include "patplot/background.hpp"
#include "patplot/profile_flags.hpp"
#include "patplot/single_math.hpp"

namespace vesk {

namespace {

// d of a time of flight with both constants: the root of t = TOFLIN*d +
// TOFQUAD*d^2 written so that it does not cancel when the quadratic term is
// small. The products of the constants are taken once for a whole curve.
struct TofRoot {
  explicit TofRoot(const HistogramHeader& h)
      : zero(h.XZERO), lin(h.TOFLIN), lin2(h.TOFLIN * h.TOFLIN), quad4(4.0f * h.TOFQUAD) {}
  float operator()(float x) const {
    const float t = x - zero;
    return 2.0f * t / (lin + std::sqrt(lin2 + quad4 * t));
  }
#if defined(__SSE2__)
  // Four at a time: the same operations, each rounded as the one above.
  __m128 operator()(__m128 x) const {
    const __m128 t = _mm_sub_ps(x, _mm_set1_ps(zero));
    const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_set1_ps(lin2), _mm_mul_ps(_mm_set1_ps(quad4), t)));
    return _mm_div_ps(_mm_mul_ps(_mm_set1_ps(2.0f), t), _mm_add_ps(_mm_set1_ps(lin), root));
  }
#endif
  float zero, lin, lin2, quad4;
};

}  // namespace

float dspacing(const HistogramHeader& h, float x) {
  switch (h.xkind()) {
    case 'T': {
      if (h.TOFQUAD == 0.0f) return (x - h.XZERO) / h.TOFLIN;
      return TofRoot(h)(x);
    }
    case 'C': {
      const float theta = (x - h.XZERO) / 2.0f;
      return h.LAMBDA / (2.0f * std::sin(theta * DEG));
    }
    case 'E': {
      const float theta = h.BANKTTH / 2.0f;
      return HC_KEV_ANGSTROM / (2.0f * x * std::sin(theta * DEG));
    }
    default: return x;
  }
}

XRange PLOTPREP(const PlotOptions& options, CurrentHistogram& hist) {
  const HistogramHeader& h = hist.header;
  const bool dspace = options.DSPACE, normon = options.NORMON, bkgon = options.BKGON;
  const auto &hx = hist.HX, &hobs = hist.HOBS, &hcalc = hist.HCALC, &hinc = hist.HINC;
  auto &plotx = hist.PLOTX, &ploty1 = hist.PLOTY1, &ploty2 = hist.PLOTY2;
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(hist.NPTS, 0)), hx.size(), hobs.size(),
                                  hcalc.size(), hinc.size(), plotx.size(), ploty1.size(), ploty2.size()});
  // x first, the x quantity decided once for the whole curve.
  if (!dspace) {
    std::copy_n(hx.begin(), n, plotx.begin());
  } else if (h.xkind() == 'T') {
    // A time of flight, the default x of a pulsed-source histogram: four
    // points at a time where the processor allows.
    std::size_t i = 0;
    if (h.TOFQUAD != 0.0f) {
      const TofRoot d(h);
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4) _mm_storeu_ps(&plotx[i], d(_mm_loadu_ps(&hx[i])));
#endif
      for (; i < n; ++i) plotx[i] = d(hx[i]);
    } else {
      const float zero = h.XZERO, lin = h.TOFLIN;
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(&plotx[i], _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(&hx[i]), _mm_set1_ps(zero)), _mm_set1_ps(lin)));
#endif
      for (; i < n; ++i) plotx[i] = (hx[i] - zero) / lin;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) plotx[i] = dspacing(h, hx[i]);
  }
  // A point without an incident intensity plots at zero. Without the
  // background the background is zero, and the loops are written without
  // branches so that they run several points at a time: a long histogram
  // passes here at every plot.
  auto point = [](float obs, float calc, float inc, float b, bool normalised, float& y1, float& y2) {
    // All ones for a counted point: the values are kept by a mask, not a
    // branch, which the compiler turns into several points at a time.
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>(inc > 0.0f);
    const float v1 = normalised ? obs - b : inc * (obs - b);
    const float v2 = normalised ? calc - b : inc * (calc - b);
    y1 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v1) & keep);
    y2 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v2) & keep);
  };
  if (bkgon) {
    for (std::size_t i = 0; i < n; ++i)
      point(hobs[i], hcalc[i], hinc[i], BKGFUN(h, h.BGNCOEF, hx[i]), normon, ploty1[i], ploty2[i]);
  } else if (normon) {
    for (std::size_t i = 0; i < n; ++i) point(hobs[i], hcalc[i], hinc[i], 0.0f, true, ploty1[i], ploty2[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i) point(hobs[i], hcalc[i], hinc[i], 0.0f, false, ploty1[i], ploty2[i]);
  }
  if (n == 0) return {};
  // d falls as 2-theta or energy rises: the plot still runs from small to large d.
  if (dspace && (h.xkind() == 'C' || h.xkind() == 'E')) return {plotx[n - 1], plotx[0]};
  return {plotx[0], plotx[n - 1]};
}

namespace {

// The first point from i to last that the thinning may keep: not left out
// by its flag, and at or past `next` along the curve's direction; last + 1
// when none is. Most points of a long curve are passed over, four at a time
// where the processor allows.
int next_candidate(std::span<const float> x, std::span<const int> flags, int i, int last, float next,
                   bool descending, bool skip_flagged) {
  auto candidate = [&](int k) {
    const std::size_t ku = static_cast<std::size_t>(k);
    if (skip_flagged && ku < flags.size() && (flags[ku] & kLeaveOutBit) != 0) return false;
    const float xk = x[ku];
    return descending ? xk <= next : xk >= next;
  };
#if defined(__SSE2__)
  const __m128 at = _mm_set1_ps(next);
  const __m128i leave_out = _mm_set1_epi32(kLeaveOutBit), zero = _mm_setzero_si128();
  for (; i + 3 <= last; i += 4) {
    if (skip_flagged && static_cast<std::size_t>(i) + 4 > flags.size()) break;
    const __m128 v = _mm_loadu_ps(x.data() + i);
    __m128 ok = descending ? _mm_cmple_ps(v, at) : _mm_cmpge_ps(v, at);
    if (skip_flagged) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags.data() + i));
      ok = _mm_and_ps(ok, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(f, leave_out), zero)));
    }
    const int found = _mm_movemask_ps(ok);
    if (found != 0) return i + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  for (; i <= last; ++i)
    if (candidate(i)) return i;
  return last + 1;
}

}  // namespace

Thinning thin_curve(std::span<const float> x, int first, int last, bool descending, int marker_word,
                     std::span<const int> flags, bool difference, std::span<int> kept) {
  Thinning t;
  const int n = static_cast<int>(x.size());
  first = std::max(first, 0);
  last = std::min(last, n - 1);
  const int room = std::min(MAXTHIN, static_cast<int>(kept.size()));
  if (first > last || room <= 0) return t;
  const float x0 = x[static_cast<std::size_t>(first)];
  t.step = (x[static_cast<std::size_t>(last)] - x0) / static_cast<float>(MAXTHIN - 1);
  const bool skip_flagged = (marker_word & kLeaveOutBit) != 0;
  float next = x0;
  for (int i = next_candidate(x, flags, first, last, next, descending, skip_flagged); i <= last;
       i = next_candidate(x, flags, i + 1, last, next, descending, skip_flagged)) {
    const float xi = x[static_cast<std::size_t>(i)];
    // Past the limit the newest point takes the last place.
    if (t.count < room) ++t.count;
    kept[static_cast<std::size_t>(t.count - 1)] = i;
    next = difference ? next + t.step : x0 + static_cast<float>(t.count) * t.step;
    if (descending ? xi < next : xi > next) next = xi;
  }
  return t;
}

int highest_phase(int marker_word) {
  for (int k = kMaxPhases; k >= 1; --k)
    if ((marker_word & phase_bit(k)) != 0) return k;
  return 0;
}

namespace {

// Fortran SIGN(a, b) for integers: |a| with the sign of b, plus for b = 0.
int isign(int a, int b) { return b >= 0 ? std::abs(a) : -std::abs(a); }

// INT(LOG10(|v|)), with a power of ten that the logarithm misses by a
// rounding error still giving its own exponent.
int decade(float v) {
  const float l = std::log10(std::fabs(v));
  const float r = std::round(l);
  if (std::fabs(l - r) < 1e-6f) return nint(l);
  return int_trunc(l);
}

}  // namespace

AxisScale axis_scale(float lo, float hi, bool x_axis) {
  const float fraction = x_axis ? 0.04f : 0.06f;
  const float limit = x_axis ? 12.0f : 7.0f;
  AxisScale a;
  // Nothing sensible can be numbered on a range that is not finite.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0.0f;
    hi = 1.0f;
  }
  // A range of one value (a flat curve) still needs a frame of some height.
  if (std::fabs(hi - lo) / std::max(std::fabs(hi) + std::fabs(lo), 1e-7f) <= 1e-5f) {
    lo -= 1.0f;
    hi += 1.0f;
  }
  const float g = fraction * (hi - lo);
  a.lo = lo - g;
  a.hi = hi + g;
  a.span = a.hi - a.lo;
  a.e = nint(std::log10(a.span));
  float tick = std::pow(10.0f, static_cast<float>(a.e)) / 10.0f;
  if (a.span / tick >= limit) tick *= 2.0f;
  if (a.span / tick >= limit) tick *= 2.5f;
  if (a.span / tick >= limit) tick *= 2.0f;
  a.tick = tick;

  // Ticks closer to the window ends than a fraction of the margin are left out.
  int k = int_trunc((lo - g + 0.6f * g) / tick);
  if (lo - g >= 0.0f) k += 1;
  a.first = static_cast<float>(k) * tick;
  if (hi + g >= 0.0f) {
    k = int_trunc((hi + g - 0.6f * g) / tick);
    a.last = static_cast<float>(k) * tick;
  } else {
    k = int_trunc(std::fabs(hi + g - 0.3f * g) / tick) + 1;
    a.last = -static_cast<float>(k) * tick;
  }

  // Exponents the labels can show in their own digits are not taken out.
  auto shown = [x_axis](int p) {
    if (p == 1 || (x_axis && p == 2)) return 0;
    return p;
  };
  const int p1 = a.first == 0.0f ? 0 : shown(decade(a.first));
  if (a.last != 0.0f) {
    const int p2 = shown(decade(a.last));
    a.exponent = isign(std::max(std::abs(p1), std::abs(p2)), p2);
  } else {
    a.exponent = p1;
  }
  a.decimals = std::max(a.exponent - a.e + 1, 1);
  a.count = std::clamp(nint((a.last - a.first) / tick) + 1, 0, 1000);
  return a;
}

float tick_value(const AxisScale& a, int i) { return a.first + static_cast<float>(i) * a.tick; }

float frame_position(const AxisScale& a, float v, float length) { return (v - a.lo) * length / a.span; }

std::string tick_label(const AxisScale& a, float v, bool x_axis) {
  const float w = v / std::pow(10.0f, static_cast<float>(a.exponent));
  int width = a.decimals + 3;
  if (w <= -100.0f) width = a.decimals + 5;
  else if (w <= -10.0f || (x_axis && w >= 100.0f)) width = a.decimals + 4;
  std::string label;
  auto fits = [](const std::string& s) {
    return !s.empty() && s.size() <= 8 && s.find('*') == std::string::npos;
  };
  if (width <= 8) {
    const std::string layout = format_layout("('(F',I1,'.',I1,')')", width, a.decimals);
    label = format_layout(layout, w);
  }
  if (!fits(label) && a.decimals <= 6) {
    // A value that rounds past its planned width (-9.99 to -10.0) still fits
    // the field when the label may take all 8 characters.
    const std::string layout = format_layout("('(F',I1,'.',I1,')')", 8, a.decimals);
    label = format_layout(layout, w);
    label.erase(0, label.find_first_not_of(' '));
  }
  if (!fits(label)) label = format_layout("(1PE8.1)", w);
  label.resize(8, ' ');
  return label;
}

std::string exponent_label(const AxisScale& a) {
  if (a.exponent == 0) return {};
  std::string label = format_layout("('X10E',I3)", a.exponent);
  label.resize(8, ' ');
  return label;
}

}  // namespace vesk
