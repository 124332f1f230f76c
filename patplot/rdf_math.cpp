#include "patplot/rdf_math.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "patplot/background.hpp"
#include "patplot/profile_flags.hpp"
#include "patplot/single_math.hpp"

namespace vesk {

float q_of_point(const HistogramHeader& h, float x) {
  switch (h.xkind()) {
    case 'T': {
      const float t = x - h.XZERO;
      if (h.TOFQUAD == 0.0f) return TWOPI * h.TOFLIN / t;
      // 2*pi/d with d the root of t = TOFLIN*d + TOFQUAD*d^2, in the form
      // pi*(TOFLIN + sqrt(...))/t that does not cancel for a small TOFQUAD.
      return PI * (h.TOFLIN + std::sqrt(h.TOFLIN * h.TOFLIN + 4.0f * h.TOFQUAD * t)) / t;
    }
    case 'C': return FOURPI * std::sin((x - h.XZERO) / 2.0f * DEG) / h.LAMBDA;
    case 'E': return FOURPI * std::sin(h.BANKTTH / 2.0f * DEG) * x / HC_KEV_ANGSTROM;
    default: return 0.0f;
  }
}

QRange q_range(const HistogramHeader& h, std::span<const float> hx) {
  if (hx.empty()) return {};
  const float q1 = q_of_point(h, hx.front());
  const float qn = q_of_point(h, hx.back());
  if (h.xkind() == 'T') return {qn, q1};
  return {q1, qn};
}

float modified_intensity(float y, float b, float q, QRange r) {
  const float width = r.qmax - r.qmin;
  if (width == 0.0f) return 0.0f;
  const float f = (q - r.qmin) / width;
  // sin(pi*f) = sin(pi*(1-f)): the smaller argument gives an exact 0 at Qmax.
  const float window = std::sin(PI * std::min(f, 1.0f - f));
  return (y - b) * window * width / PI;
}

void q_grid(QRange r, std::span<float> grid) {
  const float step = (r.qmax - r.qmin) / static_cast<float>(grid.size());
  for (std::size_t j = 1; j <= grid.size(); ++j)
    grid[j - 1] = r.qmin + (static_cast<float>(j) - 0.5f) * step;
}

void REBIN(std::span<const float> q, std::span<const float> v, std::span<float> bins) {
  const int n = static_cast<int>(std::min(q.size(), v.size()));
  std::fill(bins.begin(), bins.end(), 0.0f);
  if (n < 2 || bins.empty()) return;
  // 1-based access, as the intervals are counted.
  auto Q = [&](int k) { return q[static_cast<std::size_t>(k - 1)]; };
  auto V = [&](int k) { return v[static_cast<std::size_t>(k - 1)]; };
  const float w = (Q(n) - Q(1)) / static_cast<float>(bins.size());
  if (!(w > 0.0f) || !std::isfinite(w)) return;
  int m = 0, last = 1;
  float u = V(1), h = Q(2) - Q(1), f = 0.0f;
  for (std::size_t j = 1; j <= bins.size(); ++j) {
    const float hi = Q(1) + static_cast<float>(j) * w;
    // What the previous straddling interval left outside its bin.
    float weight = (1.0f - f) * h;
    float sum = weight * u;
    while (Q(m + 1) < hi && m < n - 1) ++m;
    for (int k = last + 1; k <= m; ++k) {
      const float hk = Q(k + 1) - Q(k);
      weight += hk;
      sum += hk * V(k);
    }
    const int a = std::max(m, 1);
    u = V(a);
    h = Q(m + 1) - Q(a);
    // Points at one Q make an interval of no width: nothing of it is inside.
    f = h == 0.0f ? 0.0f : (hi - Q(a)) / h;
    weight += f * h;
    sum += f * h * u;
    bins[j - 1] = weight == 0.0f ? 0.0f : sum / weight;
    last = m;
  }
}

bool smoothing_factor_allowed(float s) { return s <= MAXSMOOTH; }

int fft_padded_length(int n, float s) {
  // Far past any factor the caller allows; keeps the work array bounded.
  constexpr int cap = 1 << 20;
  const int want = std::max(int_trunc(static_cast<float>(n) + 2.0f * s), n);
  int m = 2;
  while (m < want && m < cap) m *= 2;
  return m;
}

namespace {

using cfloat = std::complex<float>;

// In-place radix-2 transform of a power-of-two length, exp(-2 pi i jk/n)
// forward and exp(+...) inverse, without the 1/n.
void fft(std::vector<cfloat>& a, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  const double sign = inverse ? 1.0 : -1.0;
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t half = len / 2;
    for (std::size_t k = 0; k < half; ++k) {
      // Each twiddle from its own angle: no drift over long transforms.
      const double ang = sign * 2.0 * 3.14159265358979323846 * static_cast<double>(k) / static_cast<double>(len);
      const cfloat wk(static_cast<float>(std::cos(ang)), static_cast<float>(std::sin(ang)));
      for (std::size_t i = k; i < n; i += len) {
        const cfloat t = wk * a[i + half];
        a[i + half] = a[i] - t;
        a[i] += t;
      }
    }
  }
}

// exp(-2 pi i k/m)
cfloat twiddle(std::size_t k, std::size_t m) {
  const double ang = -2.0 * 3.14159265358979323846 * static_cast<double>(k) / static_cast<double>(m);
  return {static_cast<float>(std::cos(ang)), static_cast<float>(std::sin(ang))};
}

}  // namespace

void FFTSMOOTH(std::span<float> values, float s) {
  const int n = static_cast<int>(values.size());
  if (n == 0) return;
  const std::size_t m = static_cast<std::size_t>(fft_padded_length(n, s));
  const std::size_t half = m / 2;
  // The M real values packed as M/2 complex ones: even points real, odd imaginary.
  std::vector<cfloat> z(half);
  auto padded = [&](std::size_t i) { return i < values.size() ? values[i] : 0.0f; };
  for (std::size_t k = 0; k < half; ++k) z[k] = {padded(2 * k), padded(2 * k + 1)};
  fft(z, false);

  // Spectrum of the real values at frequencies 0..M/2, filtered as it is formed.
  std::vector<cfloat> x(half + 1);
  const float mf = static_cast<float>(m);
  for (std::size_t k = 0; k <= half; ++k) {
    const cfloat zk = z[k % half];
    const cfloat zc = std::conj(z[(half - k) % half]);
    const cfloat even = 0.5f * (zk + zc);
    const cfloat odd = cfloat(0.0f, -0.5f) * (zk - zc);
    float factor = 1.0f;
    if (k == half) {
      factor = std::max(0.0f, 1.0f - s * s / 4.0f);
    } else if (k > 0) {
      const float r = s * static_cast<float>(k) / mf;
      factor = std::max(0.0f, 1.0f - r * r);
    }
    x[k] = factor * (even + twiddle(k, m) * odd);
  }

  // Back to M/2 complex values and their inverse transform.
  for (std::size_t k = 0; k < half; ++k) {
    const cfloat xc = std::conj(x[half - k]);
    const cfloat even = 0.5f * (x[k] + xc);
    const cfloat odd = 0.5f * (x[k] - xc) * std::conj(twiddle(k, m));
    z[k] = even + cfloat(0.0f, 1.0f) * odd;
  }
  fft(z, true);
  const float scale = 1.0f / static_cast<float>(half);
  for (std::size_t k = 0; k < half; ++k) {
    if (2 * k < values.size()) values[2 * k] = z[k].real() * scale;
    if (2 * k + 1 < values.size()) values[2 * k + 1] = z[k].imag() * scale;
  }
}

void RDFTRANS(std::span<float> grid, std::span<float> values, float rmax) {
  const std::size_t n = std::min(grid.size(), values.size());
  if (n == 0) return;
  const float q1 = grid[0];
  const float dq = (grid[n - 1] - grid[0]) / static_cast<float>(n);
  // The Q points and values are read while the arrays are being overwritten.
  std::vector<float> qs(n), fs(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t j = 1; j <= n; ++j) qs[j - 1] = q1 + (static_cast<float>(j) - 0.5f) * dq;
  const float rstep = n > 1 ? rmax / static_cast<float>(n - 1) : 0.0f;
  for (std::size_t k = 1; k <= n; ++k) {
    const float r = static_cast<float>(k - 1) * rstep;
    float sum = 0.0f;
    for (std::size_t j = 0; j < n; ++j) sum += fs[j] * std::sin(qs[j] * r) * dq;
    grid[k - 1] = r;
    values[k - 1] = 2.0f / PI * sum;
  }
}

int rdf_background_count(const HistogramHeader& h) {
  if (h.BGTYPE == 9) return h.BGNPOW;
  if (h.BGTYPE == 3) return 2;
  return h.BGNCOEF;
}

namespace {

// The shared steps of QMODIFY and QRESID: `above(i)` is the intensity above
// background of point i (0-based, in file order).
template <class Above>
QRange q_modify(const CurrentHistogram& hist, std::size_t n, Above above, float factor, QCurves to) {
  const HistogramHeader& h = hist.header;
  const std::span<const float> hx = hist.HX;
  const std::span<const int> hflag = hist.HFLAG;
  const std::span<float> plotx = to.plotx, ploty = to.ploty, grid = to.grid, smoothed = to.smoothed;
  const QRange r = q_range(h, hx.first(n));
  const bool reversed = h.xkind() == 'T';
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = reversed ? n - 1 - i : i;
    const float q = q_of_point(h, hx[p]);
    const bool excluded = p < hflag.size() && (hflag[p] & kExcludedBit) != 0;
    plotx[i] = q;
    ploty[i] = excluded ? 0.0f : modified_intensity(above(p), 0.0f, q, r);
  }
  const std::size_t b = std::min(grid.size(), smoothed.size());
  q_grid(r, grid.first(b));
  REBIN(plotx.first(n), ploty.first(n), smoothed.first(b));
  FFTSMOOTH(smoothed.first(b), factor);
  return r;
}

}  // namespace

QRange QMODIFY(const CurrentHistogram& hist, std::span<const float> y, int ncoef, float factor, QCurves to) {
  const auto& hx = hist.HX;
  const std::size_t n = std::min({hx.size(), y.size(), to.plotx.size(), to.ploty.size()});
  auto above = [&](std::size_t p) { return y[p] - BKGFUN(hist.header, ncoef, hx[p]); };
  return q_modify(hist, n, above, factor, to);
}

QRange QRESID(const CurrentHistogram& hist, float factor, QCurves to) {
  const auto &hobs = hist.HOBS, &hcalc = hist.HCALC;
  const std::size_t n = std::min({hist.HX.size(), hobs.size(), hcalc.size(), to.plotx.size(), to.ploty.size()});
  auto above = [&](std::size_t p) { return hobs[p] - hcalc[p]; };
  return q_modify(hist, n, above, factor, to);
}

}  // namespace vesk
