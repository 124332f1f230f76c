/*
 * Checks the d-spacing, preparation, thinning and axis functions of the header against values
 * worked out in the tests. Forward formulas in double supply the d-spacings, small tables supply
 * the prepared counts and the axis ticks, and hand-made curves exercise the thinning. Each
 * preparation test fills a histogram through one helper, runs PLOTPREP and reads the work arrays
 * back. The thinning tests hand over a buffer of MAXTHIN places, which thin_curve needs, and read
 * just the first `count` of them. The last thinning test compares the result with a plain
 * one-point-at-a-time pass, which spells out the rule in full.
 */
#include "patplot/profile_math.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

namespace vesk {
namespace {

// Double, like the sums it enters, so that the expected d carries far less rounding than the float
// result it is compared with.
constexpr double kPi = 3.14159265358979323846;

TEST(DSpacing, TimeOfFlightRoundTrip) {
  // t = TOFLIN*d + TOFQUAD*d^2 + XZERO is what the refinement fits; d back from t.
  for (float quad : {0.0f, -0.012f, 0.0035f}) {
    HistogramHeader h;
    h.type_code = "PNT ";
    h.TOFLIN = 5.18f;
    h.TOFQUAD = quad;
    h.XZERO = 0.0071f;
    // The time is worked out in double and narrowed to float just for the call, so the tolerance
    // of 2e-6 relative, about 17 float epsilons, has to cover that narrowing and the inversion.
    for (double d : {0.45, 1.0, 1.7, 3.25, 6.0}) {
      const double t = h.TOFLIN * d + quad * d * d + h.XZERO;
      EXPECT_NEAR(dspacing(h, static_cast<float>(t)), d, 2e-6 * d) << "TOFQUAD=" << quad;
    }
  }
}

TEST(DSpacing, ConstantWavelengthAndEnergy) {
  HistogramHeader c;
  c.type_code = "PXC ";
  c.LAMBDA = 1.5406f;
  c.XZERO = 0.035f;
  // XZERO is added to the angle passed in, so the expected d comes back only if dspacing takes the
  // offset off before it halves the angle.
  for (double tth : {8.0, 45.5, 90.0, 155.0}) {
    const double want = 1.5406 / (2 * std::sin(tth / 2 * kPi / 180));
    EXPECT_NEAR(dspacing(c, static_cast<float>(tth + 0.035)), want, 2e-6 * want) << tth;
  }
  HistogramHeader e;
  e.type_code = "PXE ";
  e.BANKTTH = 11.6f;
  // Here x is the energy and the angle stays fixed at BANKTTH, so d falls as x rises, as it does
  // for constant wavelength.
  for (double kev : {12.0, 30.0, 75.0}) {
    const double want = 12.398 / (2 * kev * std::sin(11.6 / 2 * kPi / 180));
    EXPECT_NEAR(dspacing(e, static_cast<float>(kev)), want, 2e-6 * want) << kev;
  }
}

struct PrepCase {
  const char* name;
  bool normon, bkgon;
  std::array<float, 3> y1, y2;
  // GoogleTest finds this by argument-dependent lookup and prints the case name in failure
  // messages instead of the raw bytes of the struct.
  friend void PrintTo(const PrepCase& c, std::ostream* os) { *os << c.name; }
};

class PlotPrep : public ::testing::TestWithParam<PrepCase> {};

// A histogram of these points with work arrays of their size.
CurrentHistogram points(std::vector<float> hx, std::vector<float> hobs, std::vector<float> hcalc,
                        std::vector<float> hinc) {
  CurrentHistogram hist;
  hist.NPTS = static_cast<int>(hx.size());
  // PLOTPREP stops at the shortest array, so the work arrays get the full point count here; left
  // empty, they would let no point through.
  hist.PLOTX = hist.PLOTY1 = hist.PLOTY2 = BulkVector<float>(hx.size(), 0.0f);
  hist.HX.assign(hx.begin(), hx.end());
  hist.HOBS.assign(hobs.begin(), hobs.end());
  hist.HCALC.assign(hcalc.begin(), hcalc.end());
  hist.HINC.assign(hinc.begin(), hinc.end());
  return hist;
}

// Three points; the middle one has no incident spectrum. The background is a
// one-term Chebyshev series, 1 everywhere.
TEST_P(PlotPrep, CountsOrNormalisedLessBackground) {
  const PrepCase& tc = GetParam();
  CurrentHistogram hist = points({10, 20, 30}, {5, 6, 7}, {4, 5, 6}, {2, 0, 3});
  HistogramHeader& h = hist.header;
  h.type_code = "PXC ";
  h.LAMBDA = 1.5f;
  h.BGTYPE = 1;
  h.BGNCOEF = 1;
  h.BGCOEF[0] = 1.0f;
  // The limits enclose x = 10 to 30, so the three points lie inside the range over which the
  // background is defined.
  h.BGLIM1 = 5.0f;
  h.BGLIM2 = 100.0f;
  PlotOptions o;
  o.DSPACE = false;
  o.NORMON = tc.normon;
  o.BKGON = tc.bkgon;
  const XRange r = PLOTPREP(o, hist);
  const auto &px = hist.PLOTX, &y1 = hist.PLOTY1, &y2 = hist.PLOTY2;
  EXPECT_EQ(px, hist.HX);
  EXPECT_EQ(r.lo, 10.0f);
  EXPECT_EQ(r.hi, 30.0f);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(y1[i], tc.y1[i]) << i;
    EXPECT_FLOAT_EQ(y2[i], tc.y2[i]) << i;
  }
}

// With observed 5, 6, 7, incident 2, 0, 3 and background 1, counts are 5*2 = 10 and 7*3 = 21. The
// background comes off before the incident factor goes on: (5-1)*2 = 8 and (7-1)*3 = 18. The
// middle point stays at 0 in each mode, not at -1 when the background is subtracted.
INSTANTIATE_TEST_SUITE_P(Modes, PlotPrep,
                         ::testing::Values(PrepCase{"Counts", false, false, {10, 0, 21}, {8, 0, 18}},
                                           PrepCase{"CountsLessBackground", false, true, {8, 0, 18}, {6, 0, 15}},
                                           PrepCase{"Normalised", true, false, {5, 0, 7}, {4, 0, 6}},
                                           PrepCase{"NormalisedLessBackground", true, true, {4, 0, 6}, {3, 0, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotPrep, DSpacingRangeRunsFromSmallestD) {
  CurrentHistogram hist = points({10, 20, 30}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  const auto& px = hist.PLOTX;
  PlotOptions o;
  o.DSPACE = true;
  o.NORMON = true;
  hist.header.type_code = "PXC ";
  hist.header.LAMBDA = 1.5f;
  XRange r = PLOTPREP(o, hist);
  EXPECT_GT(px[0], px[2]);  // stored in rising 2-theta, so d falls
  EXPECT_EQ(r.lo, px[2]);
  EXPECT_EQ(r.hi, px[0]);
  // A fresh header drops the wavelength set above. The second PLOTPREP starts again from HX, which
  // the first left alone, and px, being a reference, then shows the new values: 10/5 = 2 up to
  // 30/5 = 6.
  hist.header = HistogramHeader{};
  hist.header.type_code = "PNT ";
  hist.header.TOFLIN = 5.0f;
  r = PLOTPREP(o, hist);
  EXPECT_FLOAT_EQ(px[0], 2.0f);  // zero quadratic constant: d = t/TOFLIN
  EXPECT_EQ(r.lo, px[0]);
  EXPECT_EQ(r.hi, px[2]);
}

// Times of flight become d point by point as dspacing gives it, bit for bit,
// with a quadratic constant or without, however many points there are.
TEST(PlotPrep, TimeOfFlightDSpacingOfEveryPoint) {
  // With the constant at -1.5 the fitted time peaks near 4.6, so the points from the third on (x =
  // 8.022 and up) have no real d. The first point, 0.37, lies below XZERO in every run.
  for (const float quad : {-1.5f, 0.0f, 2.25f}) {
    for (const int n : {1, 4, 11}) {
      SCOPED_TRACE(::testing::Message() << "TOFQUAD " << quad << ", " << n << " points");
      std::vector<float> x;
      for (int i = 0; i < n; ++i) x.push_back(0.37f + 1.913f * static_cast<float>(i * i));
      const std::vector<float> one(x.size(), 1.0f);
      CurrentHistogram hist = points(x, one, one, one);
      hist.header.type_code = "PNT ";
      hist.header.TOFLIN = 5.03f;
      hist.header.TOFQUAD = quad;
      hist.header.XZERO = 0.41f;
      PlotOptions o;
      o.DSPACE = true;
      PLOTPREP(o, hist);
      // Bit patterns are compared because a float comparison would fail on two identical NaNs and
      // would take -0 for 0.
      for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(hist.PLOTX[i]), std::bit_cast<std::uint32_t>(dspacing(hist.header, x[i])))
            << "point " << i;
    }
  }
}

// Each value is worked out from its index rather than by repeated addition, so rounding does not
// build up along the ramp.
std::vector<float> ramp(int n, float x0, float dx) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = x0 + dx * static_cast<float>(i);
  return x;
}

TEST(Thinning, DenseCurveKeepsEvenlySpacedPoints) {
  for (bool descending : {false, true}) {
    const std::vector<float> x = descending ? ramp(10000, 9999.0f, -1.0f) : ramp(10000, 0.0f, 1.0f);
    std::vector<int> kept(MAXTHIN);
    const Thinning t = thin_curve(x, 0, 9999, descending, 0, {}, false, kept);
    // x0 + 2399*step may round past the last point, which is then not reached.
    ASSERT_GE(t.count, MAXTHIN - 1);
    ASSERT_LE(t.count, MAXTHIN);
    // MAXTHIN points have 2399 gaps between them, hence 9999/2399 = 4.168. Targets 0, 4.168 and
    // 8.336 keep the points 0, 5 and 9.
    EXPECT_FLOAT_EQ(t.step, (descending ? -9999.0f : 9999.0f) / 2399.0f);
    EXPECT_EQ(kept[0], 0);
    // If rounding loses the final target, the last kept point belongs to the one before it: 9999 -
    // 4.168 = 9994.83, so point 9995.
    EXPECT_GE(kept[static_cast<std::size_t>(t.count - 1)], 9995);
    for (int c = 1; c < t.count; ++c) {
      // The c-th kept point is the first at or past x0 + c*step.
      const float target = x[0] + static_cast<float>(c) * t.step;
      const float got = x[static_cast<std::size_t>(kept[static_cast<std::size_t>(c)])];
      // Points stand 1 apart, so the first one at or past a target overshoots it by less than 1;
      // the small extra allows for float rounding.
      ASSERT_LT(std::fabs(got - target), 1.0f + 1e-3f) << "point " << c << (descending ? " descending" : "");
      ASSERT_GT(kept[static_cast<std::size_t>(c)], kept[static_cast<std::size_t>(c - 1)]);
    }
  }
}

TEST(Thinning, SparseCurveKeepsEveryPointOfItsIndexRange) {
  const std::vector<float> x = ramp(300, 1.0f, 0.5f);
  std::vector<int> kept(MAXTHIN);
  // The step is 49.5/2399, about 0.02, against a point spacing of 0.5, so no point is passed over.
  // The kept indices count from the start of the whole array, not from `first`.
  const Thinning t = thin_curve(x, 20, 119, false, 0, {}, false, kept);
  ASSERT_EQ(t.count, 100);
  for (int c = 0; c < 100; ++c) EXPECT_EQ(kept[static_cast<std::size_t>(c)], 20 + c);
}

TEST(Thinning, MarkerBit15LeavesFlaggedPointsOut) {
  const std::vector<float> x = ramp(10, 0.0f, 1.0f);
  std::vector<int> flags(10, 4);
  for (std::size_t i = 1; i < 10; i += 2) flags[i] |= 0x8000;
  std::vector<int> kept(MAXTHIN);
  // A point is left out when both the marker word and its own flag word have bit 15. Odd points
  // are flagged, so 0, 2, 4, 6 and 8 remain.
  Thinning t = thin_curve(x, 0, 9, false, 0x8000 | 4, flags, false, kept);
  ASSERT_EQ(t.count, 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(kept[static_cast<std::size_t>(c)], 2 * c);
  t = thin_curve(x, 0, 9, false, 4, flags, false, kept);  // bit 15 not asked for
  EXPECT_EQ(t.count, 10);
}

TEST(Thinning, DifferenceCurveStepsOnFromItsLastPosition) {
  // Dense points at 0..99, a gap, then points every 0.5 from 9000 to 9999.5.
  std::vector<float> x = ramp(100, 0.0f, 1.0f);
  const std::vector<float> tail = ramp(2000, 9000.0f, 0.5f);
  x.insert(x.end(), tail.begin(), tail.end());
  const int last = static_cast<int>(x.size()) - 1;
  std::vector<int> kept(MAXTHIN);
  const Thinning profile = thin_curve(x, 0, last, false, 0, {}, false, kept);
  // The profile's next position counts from the first point, far behind
  // after the gap: every later point is kept.
  EXPECT_EQ(profile.count, 24 + 2000);
  const Thinning diff = thin_curve(x, 0, last, false, 0, {}, true, kept);
  ASSERT_LT(diff.count, 400);
  // Places 24 and 25 are 9000 and 9000.5: the point beyond the gap pulls the next position up to
  // itself, so its neighbour is kept too. Even stepping begins with place 26, at 9004.5, and each
  // gap then differs from the step by at most the point spacing of 0.5.
  for (int c = 26; c < diff.count; ++c) {
    const float gap = x[static_cast<std::size_t>(kept[static_cast<std::size_t>(c)])] -
                      x[static_cast<std::size_t>(kept[static_cast<std::size_t>(c - 1)])];
    ASSERT_GE(gap, diff.step - 0.5f) << c;
    ASSERT_LE(gap, diff.step + 0.5f) << c;
  }
}

TEST(Thinning, NewestPointTakesTheLastPlace) {
  // One x for all: every point reaches the next position.
  const std::vector<float> x(3000, 7.0f);
  std::vector<int> kept(MAXTHIN);
  // Equal x give a step of 0. The first 2400 points fill the places, after which each later point
  // overwrites the last one, ending with 2999.
  const Thinning t = thin_curve(x, 0, 2999, false, 0, {}, false, kept);
  EXPECT_EQ(t.count, MAXTHIN);
  EXPECT_EQ(kept[MAXTHIN - 2], MAXTHIN - 2);
  EXPECT_EQ(kept[MAXTHIN - 1], 2999);
  // A range with first above last is empty and gives a count of 0.
  EXPECT_EQ(thin_curve(x, 5, 4, false, 0, {}, false, kept).count, 0);
}

// Points that step back, are not numbers or are flagged, with fewer flags
// than points: each kept point is the first after the last kept one that
// reaches the next position, as one point at a time finds it.
TEST(Thinning, IrregularCurveKeepsWhatAPointByPointPassKeeps) {
  // The remainder term climbs by 2 a point and drops by 11 when it wraps, so x repeatedly steps
  // back by 10.5 on a curve that rises overall.
  std::vector<float> x(5003);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<float>(i) * 0.5f + static_cast<float>((i * 7919) % 13) - 6.0f;
  for (std::size_t i = 17; i < x.size(); i += 101) x[i] = std::nanf("");
  std::vector<int> flags(4001, 4);
  for (std::size_t i = 3; i < flags.size(); i += 5) flags[i] |= 0x8000;
  for (const bool descending : {false, true}) {
    for (const bool difference : {false, true}) {
      std::vector<float> xs = x;
      if (descending) std::reverse(xs.begin(), xs.end());
      std::vector<int> kept(MAXTHIN);
      // Points 1 to size-2 are thinned, so a pass that started at the array's front or ran to its
      // end would show up as different indices.
      const int last = static_cast<int>(xs.size()) - 2;
      const Thinning t = thin_curve(xs, 1, last, descending, 0x8000, flags, difference, kept);
      std::vector<int> want;
      float next = xs[1];
      for (int i = 1; i <= last; ++i) {
        // Points beyond the end of the flags count as unflagged.
        if (static_cast<std::size_t>(i) < flags.size() && (flags[static_cast<std::size_t>(i)] & 0x8000) != 0) continue;
        const float xi = xs[static_cast<std::size_t>(i)];
        // The comparisons are negated so that a NaN, for which both are false, is skipped.
        if (descending ? !(xi <= next) : !(xi >= next)) continue;
        if (want.size() < static_cast<std::size_t>(MAXTHIN)) want.push_back(i); else want.back() = i;
        // The profile's position is rebuilt from the first point and the number kept, the
        // difference curve's from its previous position. The step comes from the result under
        // test, so this pass judges which points are kept.
        next = difference ? next + t.step : xs[1] + static_cast<float>(want.size()) * t.step;
        // A point already past the new position becomes the position itself, so that a difference
        // curve does not keep every point after a gap while its position catches up.
        if (descending ? xi < next : xi > next) next = xi;
      }
      ASSERT_EQ(t.count, static_cast<int>(want.size())) << descending << difference;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), kept.begin())) << descending << difference;
    }
  }
}

TEST(MarkerRows, HighestPhase) {
  // Phase k has bit k+1: 4 is bit 2, so phase 1, and bits 3 and 6 are phases 2 and 5, of which 5
  // is returned. Bits 0, 1 and 15 name no phase.
  const std::array<std::pair<int, int>, 6> cases = {{{0, 0}, {0x8000, 0}, {4, 1}, {1 << 10, 9},
                                                     {(1 << 3) | (1 << 6) | 0x8000, 5}, {2 | 1, 0}}};
  for (auto [word, phase] : cases) EXPECT_EQ(highest_phase(word), phase) << word;
}

struct AxisCase {
  const char* name;
  float lo, hi;
  bool x_axis;
  float tick, first, last;
  int count, exponent;
  const char* first_label;
  const char* last_label;
  const char* exponent_text;
  friend void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }
};

class Axis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(Axis, TicksLabelsAndExponent) {
  const AxisCase& tc = GetParam();
  const AxisScale a = axis_scale(tc.lo, tc.hi, tc.x_axis);
  EXPECT_FLOAT_EQ(a.tick, tc.tick);
  EXPECT_FLOAT_EQ(a.first, tc.first);
  EXPECT_FLOAT_EQ(a.last, tc.last);
  EXPECT_EQ(a.count, tc.count);
  EXPECT_EQ(a.exponent, tc.exponent);
  EXPECT_FLOAT_EQ(tick_value(a, a.count - 1), tc.last);
  EXPECT_EQ(tick_label(a, a.first, tc.x_axis), tc.first_label);
  EXPECT_EQ(tick_label(a, tick_value(a, a.count - 1), tc.x_axis), tc.last_label);
  EXPECT_EQ(exponent_label(a), tc.exponent_text);
  // Every tick lies on the frame.
  const float length = tc.x_axis ? 12.5f : 7.5f;
  for (int i = 0; i < a.count; ++i) {
    const float p = frame_position(a, tick_value(a, i), length);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, length);
  }
}

// Ticks are multiples of the tick size inside the window: 100 to 900 with tick 200 gives 200, 400,
// 600 and 800. The same range keeps plain labels on x but takes out 10^2 on y. In the last case
// -1000025/10^6 is -1.000025, nine characters, so exponent form is used and both end labels read
// alike.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Axis,
    ::testing::Values(
        AxisCase{"XThousands", 1000, 2000, true, 100, 1000, 2000, 11, 3, " 1.0    ", " 2.0    ", "X10E  3 "},
        AxisCase{"XHundredsWithoutExponent", 100, 900, true, 100, 100, 900, 9, 0, "100.0   ", "900.0   ", ""},
        AxisCase{"YHundreds", 100, 900, false, 200, 200, 800, 4, 2, " 2.0    ", " 8.0    ", "X10E  2 "},
        AxisCase{"YNegativeHundreds", -900, -100, false, 200, -800, -200, 4, 2, "-8.0    ", "-2.0    ",
                 "X10E  2 "},
        AxisCase{"YAcrossZero", -1, 1, false, 0.5f, -1, 1, 5, 0, "-1.0    ", " 1.0    ", ""},
        AxisCase{"XSmall", 0.001f, 0.002f, true, 1e-4f, 0.001f, 0.002f, 11, -3, " 1.0    ", " 2.0    ",
                 "X10E -3 "},
        // A flat range is widened by one on each side.
        AxisCase{"XSingleValue", 5, 5, true, 0.2f, 4, 6, 11, 0, " 4.0    ", " 6.0    ", ""},
        // Labels that need more than 8 characters change to exponent form.
        AxisCase{"XNarrowNegative", -1000025, -1000000, true, 5, -1000025, -1000000, 6, 6, "-1.0E+00",
                 "-1.0E+00", "X10E  6 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Axis, ZeroTickIsLabelledWithoutSign) {
  const AxisScale a = axis_scale(-1.0f, 1.0f, false);
  // The ticks are -1, -0.5, 0, 0.5 and 1, so index 2 is zero. This comparison also accepts -0; the
  // label check after it is what rules out a minus sign.
  EXPECT_EQ(tick_value(a, 2), 0.0f);
  EXPECT_EQ(tick_label(a, tick_value(a, 2), false), " 0.0    ");
}

}  // namespace
}  // namespace vesk
