#include "patplot/background.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/case_names.hpp"

namespace vesk {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The same background written independently: double precision, direct
// powers and factorials, Chebyshev polynomials as cos(k acos u).
double ref_q(const HistogramHeader& h, double x) {
  switch (h.type_code[2]) {
    case 'T': return 2 * kPi * h.TOFLIN / x;
    case 'C': return 4 * kPi * std::sin(x * kPi / 360) / h.LAMBDA;
    default: return 4 * kPi * x * std::sin(h.BANKTTH * kPi / 360) / 12.398;
  }
}

double ref_background(const HistogramHeader& h, int n, double x) {
  auto c = [&](int k) { return static_cast<double>(h.BGCOEF[static_cast<std::size_t>(k - 1)]); };
  const double q = ref_q(h, x);
  double sum = 0;
  switch (h.BGTYPE) {
    case 1: {
      const double u = 2 * (x - h.BGLIM1) / (h.BGLIM2 - h.BGLIM1) - 1;
      for (int k = 1; k <= n; ++k) sum += c(k) * std::cos((k - 1) * std::acos(u));
      return sum;
    }
    case 2: {
      const double xd = h.type_code[2] == 'T' ? x * h.XSCALE : x;
      for (int k = 1; k <= n; ++k) sum += c(k) * std::cos((k - 1) * xd * kPi / 180);
      return sum;
    }
    case 3:
      sum = c(1) + c(2) * x;
      for (int k = 3; k + 1 <= n; k += 2) sum += c(k) * std::sin(q * c(k + 1)) / (q * c(k + 1));
      return sum;
    case 4:
      sum = c(1);
      for (int k = 2; k <= n; ++k) sum += c(k) * std::pow(q, 2 * (k - 1)) / std::tgamma(k);
      return sum;
    case 5:
      sum = c(1);
      for (int k = 2; k <= n; ++k) sum += c(k) * std::tgamma(k) / std::pow(q, 2 * (k - 1));
      return sum;
    case 6:
      sum = c(1);
      for (int k = 2; k <= n; ++k) {
        if (k % 2 == 0) sum += c(k) * std::pow(q, k) / std::tgamma(k / 2 + 1);
        else sum += c(k) * std::tgamma((k - 1) / 2 + 1) / std::pow(q, k - 1);
      }
      return sum;
    case 9: {
      if (h.BGNPOW > 0) sum = c(1);
      for (int k = 2; k <= h.BGNPOW; ++k) sum += c(k) * std::pow(q, 2 * (k - 1)) / std::tgamma(k);
      for (int j = 0; j < 12; ++j) {
        const int base = 3 * j + h.BGNPOW;
        if (base + 2 > n) break;
        const double a = c(base + 1), r = c(base + 2), uu = c(base + 3);
        const double s = std::sin(q * r) / (q * r), co = std::cos(q * r), e = std::exp(-q * q * uu / 2);
        const int flag = h.BGTERMFLAG[static_cast<std::size_t>(j)];
        if (flag == 1) sum += a * s * e;
        if (flag == 2) sum += a * e * (co + s) / r;
        if (flag == 3) sum += a * e * (2 * (s - co) / (r * r) - q * q * s);
      }
      return sum;
    }
    default: return 0;
  }
}

HistogramHeader header(const char* type_code, int bgtype, std::vector<float> coefs) {
  HistogramHeader h;
  h.type_code = type_code;
  h.TOFLIN = 5.2f;
  h.XSCALE = 180.0f / 18.0f;
  h.LAMBDA = 1.5406f;
  h.BANKTTH = 9.5f;
  h.BGTYPE = bgtype;
  h.BGNCOEF = static_cast<int>(coefs.size());
  for (std::size_t k = 0; k < coefs.size(); ++k) h.BGCOEF[k] = coefs[k];
  return h;
}

struct SeriesCase {
  const char* name;
  const char* type_code;
  int bgtype;
  std::vector<float> coefs;
  float lim1, lim2;
  std::vector<float> xs;
  friend void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }
};

class BackgroundSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(BackgroundSeries, MatchesDirectDoubleSum) {
  const SeriesCase& tc = GetParam();
  HistogramHeader h = header(tc.type_code, tc.bgtype, tc.coefs);
  h.BGLIM1 = tc.lim1;
  h.BGLIM2 = tc.lim2;
  for (int n = 1; n <= h.BGNCOEF; ++n) {
    for (float x : tc.xs) {
      const double want = ref_background(h, n, x);
      EXPECT_NEAR(BKGFUN(h, n, x), want, 2e-5 * (1 + std::fabs(want))) << "N=" << n << " x=" << x;
    }
  }
}

const std::vector<float> kSix = {120.0f, -35.0f, 12.5f, -4.0f, 1.75f, -0.6f};

INSTANTIATE_TEST_SUITE_P(
    Types, BackgroundSeries,
    ::testing::Values(
        SeriesCase{"ChebyshevTof", "PNT ", 1, kSix, 2.0f, 18.0f, {2.0f, 2.5f, 7.3f, 10.0f, 17.9f, 18.0f}},
        SeriesCase{"ChebyshevTwoTheta", "PXC ", 1, kSix, 5.0f, 150.0f, {5.0f, 44.4f, 149.99f}},
        SeriesCase{"CosineTofScaled", "PNT ", 2, kSix, 2.0f, 18.0f, {2.0f, 6.1f, 17.5f}},
        SeriesCase{"CosineTwoThetaDegrees", "PXC ", 2, kSix, 5.0f, 150.0f, {5.0f, 90.0f, 133.3f}},
        SeriesCase{"DebyeTermsTof", "PNT ", 3, {50.0f, -1.5f, 30.0f, 2.4f, -12.0f, 3.9f}, 2.0f, 18.0f,
                   {2.0f, 4.0f, 11.0f, 18.0f}},
        SeriesCase{"DebyeTermsEnergy", "PXE ", 3, {50.0f, -1.5f, 30.0f, 2.4f, -12.0f, 3.9f, 8.0f}, 10.0f,
                   80.0f, {12.0f, 40.0f, 79.0f}},
        SeriesCase{"PowersOfQ", "PXC ", 4, kSix, 5.0f, 150.0f, {10.0f, 60.0f, 120.0f}},
        SeriesCase{"InversePowersOfQ", "PNT ", 5, kSix, 2.0f, 18.0f, {3.0f, 9.0f, 17.0f}},
        SeriesCase{"AlternatingPowersOfQ", "PXE ", 6, kSix, 10.0f, 80.0f, {15.0f, 40.0f, 70.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Background, DiffuseTermsAddToThePowerPart) {
  // Power part of 2 coefficients, then three (A, R, U) triples, one of each kind.
  HistogramHeader h = header("PNT ", 9, {80.0f, -2.0f, 15.0f, 2.1f, 0.02f, -6.0f, 3.3f, 0.01f, 4.0f, 1.4f, 0.03f});
  h.BGNPOW = 2;
  h.BGTERMFLAG = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (float x : {2.5f, 6.0f, 14.0f}) {
    // N = 10 holds the third triple's A and R; its U is coefficient 11,
    // past N but within BGNCOEF, and still counts.
    for (int n : {2, 4, 7, 10, 11}) {
      const double want = ref_background(h, n, x);
      EXPECT_NEAR(BKGFUN(h, n, x), want, 2e-5 * (1 + std::fabs(want))) << "N=" << n << " x=" << x;
    }
    // Only the power part when no triple fits in N, as the radial distribution asks.
    EXPECT_NEAR(BKGFUN(h, 2, x), 80.0 - 2.0 * std::pow(ref_q(h, x), 2), 1e-3);
  }
  // Without a power part the triples start at the first coefficient.
  HistogramHeader d = header("PXC ", 9, {15.0f, 2.1f, 0.02f, -6.0f, 3.3f, 0.01f});
  d.BGTERMFLAG = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (float x : {20.0f, 75.0f}) {
    const double want = ref_background(d, 6, x);
    EXPECT_NEAR(BKGFUN(d, 6, x), want, 2e-5 * (1 + std::fabs(want))) << x;
    EXPECT_EQ(BKGFUN(d, 1, x), 0.0f);
  }
}

struct StepCase {
  int bgtype;
  int n;
  float x;
  float want;
  friend void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "type " << c.bgtype << " n " << c.n << " at " << c.x;
  }
};

class BackgroundSteps : public ::testing::TestWithParam<StepCase> {};

// Coefficients 1, 2, 4, 8, 16, ... over the range 10 to 50; with N = 5 the
// steps of type 7 are 10 wide (nodes 10, 20, 30, 40, 50) and those of type 8
// are 0.02 wide in 1/X (1/X = 0.1, 0.08, 0.06, 0.04, 0.02).
TEST_P(BackgroundSteps, InterpolatesBetweenNodes) {
  const StepCase& tc = GetParam();
  HistogramHeader h = header("PNT ", tc.bgtype, {1, 2, 4, 8, 16, 32, 64});
  h.BGLIM1 = 10.0f;
  h.BGLIM2 = 50.0f;
  EXPECT_NEAR(BKGFUN(h, tc.n, tc.x), tc.want, 1e-4f) << "type " << tc.bgtype << " N=" << tc.n << " x=" << tc.x;
}

INSTANTIATE_TEST_SUITE_P(
    Types7And8, BackgroundSteps,
    ::testing::Values(
        // One coefficient is a constant.
        StepCase{7, 1, 3.0f, 1.0f}, StepCase{8, 1, 80.0f, 1.0f},
        // Two are a straight line in X for both types: (10*2 + 30*1)/40.
        StepCase{7, 2, 20.0f, 1.25f}, StepCase{8, 2, 20.0f, 1.25f}, StepCase{8, 2, 60.0f, 2.25f},
        // At the range start exactly: the first coefficient.
        StepCase{7, 5, 10.0f, 1.0f}, StepCase{8, 5, 10.0f, 1.0f},
        // Half-way between nodes 2 and 3.
        StepCase{7, 5, 25.0f, 3.0f}, StepCase{8, 5, 1.0f / 0.07f, 3.0f},
        // Range end and one step past it keep c(N); further out nothing.
        StepCase{7, 5, 50.0f, 16.0f}, StepCase{7, 5, 59.0f, 16.0f}, StepCase{7, 5, 60.0f, 0.0f},
        StepCase{7, 5, 500.0f, 0.0f}, StepCase{8, 5, 50.0f, 16.0f}, StepCase{8, 5, 1000.0f, 16.0f},
        // Less than one step below the start extends the first interval:
        // f = -0.5 gives 1.5*1 - 0.5*2.
        StepCase{7, 5, 5.0f, 0.5f}, StepCase{8, 5, 1.0f / 0.11f, 0.5f},
        // One step or more below: the first coefficient.
        StepCase{7, 5, 0.0f, 1.0f}, StepCase{7, 5, -300.0f, 1.0f}, StepCase{8, 5, 5.0f, 1.0f}),
    [](const auto& info) {
      const StepCase& c = info.param;
      return testing::case_name("Type " + std::to_string(c.bgtype) + " n " + std::to_string(c.n) + " at " +
                                ::testing::PrintToString(c.x));
    });

TEST(Background, UnknownTypeAndOutOfRangeCountsAreSafe) {
  HistogramHeader h = header("PNT ", 0, kSix);
  EXPECT_EQ(BKGFUN(h, 6, 5.0f), 0.0f);
  h.BGTYPE = 12;
  EXPECT_EQ(BKGFUN(h, 6, 5.0f), 0.0f);
  // The experiment holds 36 coefficients: a larger count uses those only.
  std::vector<float> many(36, 0.25f);
  HistogramHeader c = header("PNT ", 1, many);
  c.BGLIM1 = 2.0f;
  c.BGLIM2 = 18.0f;
  EXPECT_EQ(BKGFUN(c, 1000, 7.0f), BKGFUN(c, 36, 7.0f));
  EXPECT_EQ(BKGFUN(c, -3, 7.0f), 0.0f);
  c.BGTYPE = 7;
  EXPECT_EQ(BKGFUN(c, 1000, 17.0f), BKGFUN(c, 36, 17.0f));
}

}  // namespace
}  // namespace vesk
