#include "patplot/rdf_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vesk {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(QOfPoint, TwoPiOverD) {
  for (float quad : {0.0f, -0.012f, 0.0035f}) {
    HistogramHeader h;
    h.type_code = "PNT ";
    h.TOFLIN = 5.18f;
    h.TOFQUAD = quad;
    h.XZERO = 0.0071f;
    for (double d : {0.45, 1.0, 2.2, 6.0}) {
      const double t = h.TOFLIN * d + quad * d * d + h.XZERO;
      EXPECT_NEAR(q_of_point(h, static_cast<float>(t)), 2 * kPi / d, 2e-6 * (2 * kPi / d)) << quad;
    }
  }
  HistogramHeader c;
  c.type_code = "PXC ";
  c.LAMBDA = 0.7093f;
  c.XZERO = -0.02f;
  EXPECT_NEAR(q_of_point(c, 60.0f), 4 * kPi * std::sin(60.02 / 2 * kPi / 180) / 0.7093, 2e-5);
  HistogramHeader e;
  e.type_code = "PXE ";
  e.BANKTTH = 11.6f;
  EXPECT_NEAR(q_of_point(e, 40.0f), 4 * kPi * std::sin(5.8 * kPi / 180) * 40 / 12.398, 2e-5);
}

TEST(QOfPoint, RangeRisesWithQ) {
  const std::vector<float> hx = {3.0f, 5.0f, 9.0f};
  HistogramHeader t;
  t.type_code = "PNT ";
  t.TOFLIN = 5.0f;
  QRange r = q_range(t, hx);  // the last point in time has the smallest Q
  EXPECT_FLOAT_EQ(r.qmin, q_of_point(t, 9.0f));
  EXPECT_FLOAT_EQ(r.qmax, q_of_point(t, 3.0f));
  HistogramHeader c;
  c.type_code = "PXC ";
  c.LAMBDA = 1.5f;
  r = q_range(c, hx);
  EXPECT_FLOAT_EQ(r.qmin, q_of_point(c, 3.0f));
  EXPECT_FLOAT_EQ(r.qmax, q_of_point(c, 9.0f));
}

TEST(ModifiedIntensity, SineWindowOverTheRange) {
  const QRange r{1.3f, 27.9f};
  for (float y : {1.0f, -4.0e6f, 3.0e7f}) {
    EXPECT_EQ(modified_intensity(y, 2.5f, r.qmin, r), 0.0f) << y;
    EXPECT_EQ(modified_intensity(y, 2.5f, r.qmax, r), 0.0f) << y;
  }
  const float mid = 0.5f * (r.qmin + r.qmax);
  EXPECT_NEAR(modified_intensity(12.5f, 2.5f, mid, r), 10.0 * 26.6 / kPi, 1e-4);
  EXPECT_NEAR(modified_intensity(12.5f, 2.5f, r.qmin + 0.25f * 26.6f, r), 10.0 * std::sqrt(0.5) * 26.6 / kPi, 1e-4);
  EXPECT_EQ(modified_intensity(5.0f, 0.0f, 3.0f, QRange{3.0f, 3.0f}), 0.0f);
}

TEST(QGrid, BinCentres) {
  std::vector<float> g(512);
  q_grid(QRange{2.0f, 12.24f}, g);
  EXPECT_FLOAT_EQ(g[0], 2.0f + 0.01f);
  EXPECT_FLOAT_EQ(g[511], 12.24f - 0.01f);
  EXPECT_NEAR(g[100] - g[99], 0.02f, 1e-6f);
}

struct RebinCase {
  const char* name;
  std::vector<float> q, v;
  std::vector<float> want;
  friend void PrintTo(const RebinCase& c, std::ostream* os) { *os << c.name; }
};

class Rebin : public ::testing::TestWithParam<RebinCase> {};

TEST_P(Rebin, WorkedByHand) {
  const RebinCase& tc = GetParam();
  std::vector<float> bins(tc.want.size(), -1.0f);
  REBIN(tc.q, tc.v, bins);
  for (std::size_t j = 0; j < bins.size(); ++j) EXPECT_NEAR(bins[j], tc.want[j], 1e-5f) << "bin " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rebin,
    ::testing::Values(
        // Q 0..4, intervals carrying 1, 2, 3, 4; two bins of width 2.
        // Bin 1 (hi 2): opening part (1-0)*1 of value 1; m runs to 2 (Q(3) = 2
        // is not below 2); interval 2 in full, weight 1 value 2; straddler
        // a = 2, h = 1, f = 1: weight 1 value 2 again. (1+2+2)/3.
        // Bin 2 (hi 4): opening part (1-1)*1 = 0; m runs to 4; intervals 3
        // and 4 in full (3, 4); straddler a = 4, f = 1: 4 again. (3+4+4)/3.
        RebinCase{"DoubleCountAtExactEdges", {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, {5.0f / 3.0f, 11.0f / 3.0f}},
        // Q 0, 1, 3 carrying 10, 20; two bins of width 1.5.
        // Bin 1 (hi 1.5): opening 1*1 of 10; m = 2; interval 2 in full,
        // weight 2 of 20; straddler a = 2, h = 2, f = 0.25: weight 0.5 of 20.
        // (10 + 40 + 10)/3.5.
        // Bin 2 (hi 3): opening (1-0.25)*2 = 1.5 of 20; m stays 2 (the last
        // interval); nothing in full; straddler f = 1: weight 2 of 20. 20.
        RebinCase{"FractionCarriedIntoNextBin", {0, 1, 3}, {10, 20, 30}, {60.0f / 3.5f, 20.0f}},
        // Q 0, 1, 2 carrying 0 and 6; three bins of width 2/3.
        // Bin 1 (hi 2/3): opening 1 of 0; m = 1; straddler a = 1, f = 2/3: 0.
        // Bin 2 (hi 4/3): opening 1/3 of 0; m = 2; interval 2 in full (1 of
        // 6); straddler a = 2, f = 1/3: 1/3 of 6. 8/(5/3) = 4.8.
        // Bin 3 (hi 2): opening 2/3 of 6; straddler f = 1: 1 of 6. 6.
        RebinCase{"MoreBinsThanIntervals", {0, 1, 2}, {0, 6, 100}, {0.0f, 4.8f, 6.0f}},
        // One interval: every bin holds its value; the last point's is never used.
        RebinCase{"OneInterval", {0, 2}, {6, 9}, {6, 6, 6, 6}},
        // No Q range to divide.
        RebinCase{"SinglePoint", {3}, {7}, {0, 0}},
        RebinCase{"AllAtOneQ", {3, 3, 3}, {7, 8, 9}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Low-pass filter written from its definition: a direct DFT of the padded
// values in double, the same factors, a direct inverse DFT.
std::vector<double> ref_smooth(const std::vector<float>& v, double s, std::size_t m) {
  std::vector<double> re(m, 0.0), im(m, 0.0), cs(m), sn(m);
  for (std::size_t k = 0; k < m; ++k) {
    cs[k] = std::cos(2 * kPi * static_cast<double>(k) / static_cast<double>(m));
    sn[k] = std::sin(2 * kPi * static_cast<double>(k) / static_cast<double>(m));
  }
  for (std::size_t k = 0; k < m; ++k)
    for (std::size_t j = 0; j < v.size(); ++j) {
      re[k] += v[j] * cs[(j * k) % m];
      im[k] -= v[j] * sn[(j * k) % m];
    }
  for (std::size_t k = 1; k < m; ++k) {
    const std::size_t kk = std::min(k, m - k);  // frequency k and -k alike
    const double f = std::max(0.0, 1.0 - std::pow(s * static_cast<double>(kk) / static_cast<double>(m), 2));
    re[k] *= f;
    im[k] *= f;
  }
  std::vector<double> out(v.size());
  for (std::size_t j = 0; j < v.size(); ++j) {
    double sum = 0;
    for (std::size_t k = 0; k < m; ++k) sum += re[k] * cs[(j * k) % m] - im[k] * sn[(j * k) % m];
    out[j] = sum / static_cast<double>(m);
  }
  return out;
}

std::vector<float> noisy_curve(std::size_t n) {
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> v(n);
  for (std::size_t j = 0; j < n; ++j)
    v[j] = 20.0f * std::sin(0.05f * static_cast<float>(j)) * std::exp(-0.004f * static_cast<float>(j)) + noise(gen);
  return v;
}

TEST(FftSmooth, PaddedLength) {
  struct Case {
    int n;
    float s;
    int m;
  };
  for (const Case& c : {Case{512, 10, 1024}, Case{512, 0, 512}, Case{512, 0.4f, 512}, Case{512, 0.5f, 1024},
                        Case{512, 256, 1024}, Case{512, 256.5f, 2048}, Case{512, 768, 2048}, Case{5, 0, 8},
                        Case{1, 0, 2}, Case{0, 0, 2}})
    EXPECT_EQ(fft_padded_length(c.n, c.s), c.m) << c.n << " " << c.s;
  EXPECT_TRUE(smoothing_factor_allowed(768.0f));
  EXPECT_FALSE(smoothing_factor_allowed(768.5f));
}

TEST(FftSmooth, FactorZeroLeavesValuesUnchanged) {
  for (std::size_t n : {1u, 2u, 5u, 512u}) {
    const std::vector<float> v = noisy_curve(n);
    std::vector<float> w = v;
    FFTSMOOTH(w, 0.0f);
    for (std::size_t j = 0; j < n; ++j) ASSERT_NEAR(w[j], v[j], 1e-4f) << "n=" << n << " j=" << j;
  }
}

TEST(FftSmooth, MatchesDirectTransformFilter) {
  // Factor 10 pads to 1024 and removes frequencies from 103 up; 300 and 768
  // pad to 2048; 1.3 removes only the highest.
  for (float s : {10.0f, 1.3f, 300.0f, 768.0f}) {
    const std::vector<float> v = noisy_curve(512);
    std::vector<float> w = v;
    FFTSMOOTH(w, s);
    const std::vector<double> want = ref_smooth(v, s, static_cast<std::size_t>(fft_padded_length(512, s)));
    for (std::size_t j = 0; j < 512; ++j) ASSERT_NEAR(w[j], want[j], 2e-4) << "s=" << s << " j=" << j;
  }
}

TEST(RdfTrans, MatchesDirectSineTransform) {
  std::vector<float> g(512), f(512);
  q_grid(QRange{0.5f, 20.5f}, g);
  // A single shell at 2.3 angstrom under a Debye-Waller-like fall-off.
  for (std::size_t j = 0; j < 512; ++j) f[j] = g[j] * std::exp(-0.02f * g[j] * g[j]) * std::sin(2.3f * g[j]);
  const std::vector<float> g0 = g, f0 = f;
  RDFTRANS(g, f, 10.0f);

  const double dq = (static_cast<double>(g0[511]) - g0[0]) / 512;
  double peak = 0, peak_r = 0, biggest = 0;
  std::vector<double> want(512);
  for (std::size_t k = 0; k < 512; ++k) {
    const double r = static_cast<double>(k) * 10.0 / 511;
    double sum = 0;
    for (std::size_t j = 0; j < 512; ++j) sum += f0[j] * std::sin((g0[0] + (j + 0.5) * dq) * r) * dq;
    want[k] = 2 / kPi * sum;
    biggest = std::max(biggest, std::fabs(want[k]));
  }
  for (std::size_t k = 0; k < 512; ++k) {
    EXPECT_NEAR(g[k], k * 10.0 / 511, 1e-5) << k;
    ASSERT_NEAR(f[k], want[k], 1e-4 * biggest) << k;
    if (f[k] > peak) peak = f[k], peak_r = g[k];
  }
  EXPECT_EQ(g[0], 0.0f);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_NEAR(peak_r, 2.3, 0.05);
}

// A histogram of header h and these points, as the R command hands it over.
CurrentHistogram with_points(const HistogramHeader& h, std::vector<float> hx, std::vector<int> flags,
                             std::vector<float> obs = {}, std::vector<float> calc = {}) {
  CurrentHistogram hist;
  hist.header = h;
  hist.NPTS = static_cast<int>(hx.size());
  hist.HX.assign(hx.begin(), hx.end());
  hist.HFLAG.assign(flags.begin(), flags.end());
  hist.HOBS.assign(obs.begin(), obs.end());
  hist.HCALC.assign(calc.begin(), calc.end());
  return hist;
}

HistogramHeader cw_header() {
  HistogramHeader h;
  h.type_code = "PXC ";
  h.LAMBDA = 0.7f;
  h.BGTYPE = 1;
  h.BGNCOEF = 2;
  h.BGCOEF[0] = 2.0f;
  h.BGCOEF[1] = 0.5f;
  h.BGLIM1 = 5.0f;
  h.BGLIM2 = 100.0f;
  return h;
}

TEST(QModify, BackgroundOfNCoefficientsRemoved) {
  const HistogramHeader h = cw_header();
  std::vector<float> hx(60), y(60, 2.0f);
  for (std::size_t i = 0; i < hx.size(); ++i) hx[i] = 10.0f + static_cast<float>(i);
  std::vector<int> flags(60, 0);
  std::vector<float> px(60), py(60), grid(NQBINS), smooth(NQBINS);
  // With one coefficient the background is the intensity itself: nothing left.
  QRange r = QMODIFY(with_points(h, hx, flags), y, 1, 10.0f, {px, py, grid, smooth});
  EXPECT_FLOAT_EQ(r.qmin, q_of_point(h, 10.0f));
  EXPECT_FLOAT_EQ(r.qmax, q_of_point(h, 69.0f));
  for (std::size_t i = 0; i < 60; ++i) {
    EXPECT_EQ(px[i], q_of_point(h, hx[i]));
    EXPECT_EQ(py[i], 0.0f);
  }
  EXPECT_FLOAT_EQ(grid[0], r.qmin + 0.5f * (r.qmax - r.qmin) / 512);
  EXPECT_TRUE(std::all_of(smooth.begin(), smooth.end(), [](float v) { return std::fabs(v) < 1e-5f; }));
  // With two, the first-order term remains.
  QMODIFY(with_points(h, hx, flags), y, 2, 10.0f, {px, py, grid, smooth});
  EXPECT_NEAR(py[30], modified_intensity(2.0f, 2.0f + 0.5f * (2.0f * (40.0f - 5.0f) / 95.0f - 1.0f), px[30], r),
              1e-5f);
  EXPECT_NE(py[30], 0.0f);
}

TEST(QModify, SmoothPartOfDiffuseBackgrounds) {
  HistogramHeader h = cw_header();
  h.BGNCOEF = 11;
  h.BGNPOW = 2;
  const std::pair<int, int> cases[] = {{1, 11}, {3, 2}, {9, 2}, {7, 11}};
  for (auto [type, n] : cases) {
    h.BGTYPE = type;
    EXPECT_EQ(rdf_background_count(h), n) << type;
  }
}

TEST(QModify, ExcludedPointsContributeNothing) {
  const HistogramHeader h = cw_header();
  std::vector<float> hx(60), y(60, 50.0f);
  for (std::size_t i = 0; i < hx.size(); ++i) hx[i] = 10.0f + static_cast<float>(i);
  std::vector<int> flags(60, 2);
  std::vector<float> px(60), py(60), grid(NQBINS), smooth(NQBINS);
  QMODIFY(with_points(h, hx, flags), y, 2, 10.0f, {px, py, grid, smooth});
  EXPECT_TRUE(std::all_of(py.begin(), py.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(smooth.begin(), smooth.end(), [](float v) { return v == 0.0f; }));
}

TEST(QResid, TimeOfFlightReversedIntoRisingQ) {
  HistogramHeader h;
  h.type_code = "PNT ";
  h.TOFLIN = 5.0f;
  std::vector<float> hx(100), obs(100), calc(100, 1.0f);
  for (std::size_t i = 0; i < hx.size(); ++i) {
    hx[i] = 2.0f + 0.15f * static_cast<float>(i);
    obs[i] = 1.0f + static_cast<float>(i);  // residual = file index
  }
  std::vector<int> flags(100, 0);
  flags[10] = 2;
  std::vector<float> px(100), py(100), grid(NQBINS), smooth(NQBINS);
  const QRange r = QRESID(with_points(h, hx, flags, obs, calc), 10.0f, {px, py, grid, smooth});
  EXPECT_EQ(px.front(), r.qmin);
  EXPECT_EQ(px.back(), r.qmax);
  EXPECT_TRUE(std::is_sorted(px.begin(), px.end()));
  for (std::size_t i = 1; i + 1 < 100; ++i) {
    const std::size_t p = 99 - i;  // file point plotted at place i
    EXPECT_FLOAT_EQ(px[i], q_of_point(h, hx[p]));
    const float want = p == 10 ? 0.0f : modified_intensity(static_cast<float>(p), 0.0f, px[i], r);
    EXPECT_FLOAT_EQ(py[i], want) << i;
  }
  EXPECT_TRUE(std::all_of(smooth.begin(), smooth.end(), [](float v) { return std::isfinite(v); }));
}

TEST(QModify, TooFewPointsGiveAFlatCurve) {
  const HistogramHeader h = cw_header();
  const std::vector<float> hx = {20.0f}, y = {7.0f};
  std::vector<float> px(1), py(1), grid(NQBINS), smooth(NQBINS, 3.0f);
  QMODIFY(with_points(h, hx, {}), y, 2, 10.0f, {px, py, grid, smooth});
  EXPECT_EQ(py[0], 0.0f);
  EXPECT_TRUE(std::all_of(smooth.begin(), smooth.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace vesk
