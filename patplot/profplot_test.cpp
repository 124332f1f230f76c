// The generic profile plot read back from its PostScript recording: axes, thinning, markers, difference curve, range dialogue.
#include "patplot/profplot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "patplot/intensity_scale.hpp"
#include "support/case_names.hpp"
#include "support/plot_record_test_support.hpp"

namespace vesk {
namespace {

using test::frame_x;
using test::frame_y;
using test::kPageStep;
using test::ProfileRun;
using test::RecordedPage;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// An all-blank string must return before substr, because find_first_not_of gives npos and substr
// would throw for that start. Otherwise "  1.0 " has its first non-blank at 2 and its last at 4,
// so 3 characters are kept.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Tick labels of a page in drawing order: the x axis's below the frame, the
// y axis's turned along its left edge.
std::vector<std::string> x_labels(const RecordedPage& p) {
  // Tick labels are recognised by position alone: unturned text whose baseline lies 0.35 below the
  // frame. The tolerance of 0.01 absorbs the rounding of the recorded coordinates while leaving
  // out the axis title at -0.75.
  std::vector<std::string> out;
  for (const auto& t : p.texts)
    if (t.angle == 0 && std::fabs(t.y + 0.35f) < 0.01f) out.push_back(trimmed(t.text));
  return out;
}
// Same selection for text turned by 90 degrees, 0.1 to the left of the frame; the axis title at
// -0.5 is too far out to match.
std::vector<std::string> y_labels(const RecordedPage& p) {
  std::vector<std::string> out;
  for (const auto& t : p.texts)
    if (t.angle == 90 && std::fabs(t.x + 0.1f) < 0.01f) out.push_back(trimmed(t.text));
  return out;
}

// The returned args hold spans into x and y, not copies, so both vectors must outlive the PROFPLOT
// call and must not be resized before it.
ProfPlotArgs curve(const std::vector<float>& x, const std::vector<float>& y, int options) {
  ProfPlotArgs a;
  a.n1 = static_cast<int>(x.size());
  a.x1 = x;
  a.y1 = y;
  // Taking the smaller and larger end gives a rising range whether x is stored up or down, as long
  // as it is monotonic. No points give 0 to 0, and a single point gives a range of zero width.
  a.xmin = x.empty() ? 0.0f : std::min(x.front(), x.back());
  a.xmax = x.empty() ? 0.0f : std::max(x.front(), x.back());
  a.options = options;
  a.title = "Title of the plot";
  a.title2 = "Second line";
  a.xlabel = "X label";
  a.ylabel = "Y label";
  return a;
}

// --- The frame and its numbered axes ---

struct AxisCase {
  const char* name;
  float x0, x1, y0, y1;
  std::vector<std::string> xlabels;
  // Tested through its first character, so it must be an empty string and not null when no power
  // is expected.
  const char* xpower;  // "" when the labels carry no power of ten
  std::vector<std::string> ylabels;
  const char* ypower;
  friend std::ostream& operator<<(std::ostream& o, const AxisCase& c) { return o << c.name; }
};

class Axes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(Axes, TicksLabelsAndPowerOfTen) {
  const AxisCase& c = GetParam();
  // The one blank line answers the range question that follows the plot, which ends the series
  // after a single page.
  ProfileRun r("\n");
  ProfPlot pp;
  const std::vector<float> x{c.x0, c.x1}, y{c.y0, c.y1};
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, curve(x, y, 4));
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  const RecordedPage& p = pages[0];
  EXPECT_THAT(x_labels(p), ElementsAreArray(c.xlabels));
  EXPECT_THAT(y_labels(p), ElementsAreArray(c.ylabels));
  // The power of ten is drawn at a fixed place near the far end of its axis, so an empty result
  // here means that the labels are plain numbers.
  const auto xp = p.texts_at(10.5f, -0.75f, 0);
  const auto yp = p.texts_at(-0.5f, 5.5f, 90);
  if (*c.xpower) {
    EXPECT_THAT(xp, ElementsAreArray({std::string(c.xpower) + " "}));
  } else {
    EXPECT_TRUE(xp.empty());
  }
  if (*c.ypower) {
    EXPECT_THAT(yp, ElementsAreArray({std::string(c.ypower) + " "}));
  } else {
    EXPECT_TRUE(yp.empty());
  }

  // Each label stands at its tick: ticks of 0.2 inward from both frame edges.
  const DataWindow& w = pp.window();
  // Skipping the 4 characters of "X10E" leaves "  3", which stof reads as 3, so the label "1.0"
  // stands for 1.0 * 10^3 = 1000 in data units. Without a power the exponent is 0 and the factor
  // 1.
  const float first = std::stof(c.xlabels.front()) * std::pow(10.0f, *c.xpower ? std::stof(c.xpower + 4) : 0.0f);
  const float px = frame_x(w, first);
  // The label's text starts 0.35 to the left of its tick, so the lookup shifts by the same amount.
  EXPECT_EQ(p.texts_at(px - 0.35f, -0.35f, 0).size(), 1u) << px;
  int ticks_at_first = 0;
  for (const auto* l : p.lines(1)) {
    // Ticks are two-point strokes; the size test also keeps the reads of points[0] and points[1]
    // within bounds.
    if (l->points.size() != 2 || std::fabs(l->points[0].first - px) > 0.01f) continue;
    const float y0 = l->points[0].second, y1 = l->points[1].second;
    // A tick counts when it starts on the frame edge and runs inward: 0 to 0.2 at the bottom, 7.5
    // to 7.3 at the top. A stroke recorded in the opposite direction would not be counted.
    if ((std::fabs(y0) < 0.01f && std::fabs(y1 - 0.2f) < 0.01f) ||
        (std::fabs(y0 - 7.5f) < 0.01f && std::fabs(y1 - 7.3f) < 0.01f))
      ++ticks_at_first;
  }
  EXPECT_EQ(ticks_at_first, 2);

  // Titles, frame and axis labels.
  EXPECT_EQ(p.texts_at(-0.7f, 8.0f, 0).at(0), "Title of the plot" + std::string(49, ' '));
  // Titles are expected padded with blanks to 66 characters, here 11 + 55 and above 17 + 49. The
  // axis labels below are padded to 20.
  EXPECT_EQ(p.texts_at(-0.7f, 7.6f, 0).at(0), "Second line" + std::string(55, ' '));
  EXPECT_EQ(p.texts_at(0.0f, -0.75f, 0).at(0), "X label             ");
  EXPECT_EQ(p.texts_at(-0.5f, 0.0f, 90).at(0), "Y label             ");
  // The frame is one closed path, so its first corner is repeated as a fifth point. The comparison
  // depends on this starting corner and direction.
  const std::vector<std::pair<float, float>> frame{{0, 0}, {12.5f, 0}, {12.5f, 7.5f}, {0, 7.5f}, {0, 0}};
  bool frame_found = false;
  for (const auto* l : p.lines(1)) {
    // Paths of another length are skipped first, since the loop below indexes both lists with the
    // same i.
    if (l->points.size() != frame.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < frame.size(); ++i)
      same = same && std::fabs(l->points[i].first - frame[i].first) < 0.01f &&
             std::fabs(l->points[i].second - frame[i].second) < 0.01f;
    frame_found = frame_found || same;
  }
  EXPECT_TRUE(frame_found);
}

// Builds expected labels as first + step * i, so rounding errors do not pile up from label to
// label, and prints them with fixed decimals: labels(2, 2, 4, 1) gives "2.0", "4.0", "6.0", "8.0".
std::vector<std::string> labels(float first, float step, int n, int decimals) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << first + step * static_cast<float>(i);
    out.push_back(s.str());
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    ProfPlot, Axes,
    ::testing::Values(
        AxisCase{"Thousands", 1000, 2000, 100, 900, labels(1.0f, 0.1f, 11, 1), "X10E  3", labels(2, 2, 4, 1),
                 "X10E  2"},
        AxisCase{"Hundreds", 100, 900, 0, 1, labels(100, 100, 9, 1), "", labels(0, 0.2f, 6, 1), ""},
        AxisCase{"Thousandths", 0, 10, 0.001f, 0.009f, labels(0, 1, 11, 1), "", labels(0.2f, 0.2f, 4, 1),
                 "X10E -2"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Thinning ---

struct ThinCase {
  int n;
  // Inclusive bounds on the number of points in the drawn path.
  int min_kept, max_kept;
  friend void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.n << " points"; }
};

class CurveThinning : public ::testing::TestWithParam<ThinCase> {};

TEST_P(CurveThinning, CurveKeepsAtMost2400EvenlySpreadPoints) {
  const ThinCase& c = GetParam();
  std::vector<float> x(static_cast<std::size_t>(c.n)), y(x.size());
  // x equals the index, so a point's position shows which data point was kept.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i), y[i] = std::sin(0.01f * x[i]);
  ProfileRun r("\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, curve(x, y, 1));
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  const auto lines = pages[0].lines(2);
  ASSERT_EQ(lines.size(), 1u);
  const auto& pts = lines[0]->points;
  EXPECT_GE(static_cast<int>(pts.size()), c.min_kept);
  EXPECT_LE(static_cast<int>(pts.size()), c.max_kept);
  const DataWindow& w = pp.window();
  // 2400 evenly spread points have 2399 gaps between them, hence the divisor.
  const float step = frame_x(w, x.back()) / 2399.0f;
  // The widest gap allowed is two thinning steps or one data spacing, whichever is larger. With
  // 300 points the data spacing decides, as nothing is thinned; with 30000 points the data lie far
  // closer than a step and the two steps decide.
  const float gap = std::max(2 * step, frame_x(w, 1) - frame_x(w, 0)) + kPageStep;
  EXPECT_NEAR(pts.front().first, frame_x(w, 0), kPageStep);
  // The first point must be kept, but the last may be thinned away, so the path may end up to two
  // steps short of it.
  EXPECT_NEAR(pts.back().first, frame_x(w, x.back()), 2 * step + kPageStep);
  for (std::size_t i = 1; i < pts.size(); ++i)
    ASSERT_LE(pts[i].first - pts[i - 1].first, gap) << i;
}

// 300 points are below the limit and must all survive, so both bounds are 300. For 30000 a small
// shortfall under 2400 is accepted.
INSTANTIATE_TEST_SUITE_P(ProfPlot, CurveThinning,
                         ::testing::Values(ThinCase{300, 300, 300}, ThinCase{30000, 2390, 2400}),
                         [](const auto& info) { return std::to_string(info.param.n) + "Points"; });

// --- Markers and the difference curve ---

TEST(ProfPlotMarkers, RowsPerPhaseAboveTheDifferenceCurveAndItsZeroLine) {
  const int n = 40;
  std::vector<float> x(n), y1(n), y2(n);
  std::vector<int> flags(n, 0);
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i);
    y2[i] = 100.0f + 50.0f * std::exp(-0.05f * (i - 20.0f) * (i - 20.0f));
    // The difference y1 - y2 is 4 * sin(1.3 i) and therefore stays within -4 to 4, around a
    // calculated curve with a single peak at i = 20.
    y1[i] = y2[i] + 4.0f * std::sin(1.3f * static_cast<float>(i));
  }
  flags[10] = flags[30] = 4;  // phase 1
  flags[20] = 16;             // phase 3
  flags[25] = 2;              // excluded: its difference sits on the zero line
  ProfPlotArgs a = curve(x, y1, 0);  // dots: no plus strokes among the bars
  a.n2 = -n;
  a.x2 = x;
  a.y2 = y2;
  // Bits 4 and 16 ask for the rows of phases 1 and 3. Bit 2 makes the flag on point 25 take effect
  // on the difference curve.
  a.marker_word = 4 | 16 | 2;
  a.flags = flags;
  ProfileRun r("\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  const RecordedPage& p = pages[0];

  // The automatic Y range, worked out by hand.
  float lo = 1e30f, hi = -1e30f, dlo = 1e30f, dhi = -1e30f;
  for (int i = 0; i < n; ++i) {
    lo = std::min({lo, y1[i], y2[i]}), hi = std::max({hi, y1[i], y2[i]});
    // The excluded point 25 is counted here too, which does no harm: its difference of about 3.5
    // is not an extreme, so the expected range is the same with or without it.
    dlo = std::min(dlo, y1[i] - y2[i]), dhi = std::max(dhi, y1[i] - y2[i]);
  }
  // The row spacing is a fortieth of the range of the two curves. With lo = 100 and hi = 160, m is
  // 1.5, the base 95.5, and phase 3 lands at 98.5, one spacing below the curves.
  const float m = (hi - lo) / 40.0f;
  const float base = lo - 3 * m;  // phase 3 is the highest marked
  // Lowering the zero line by the largest difference puts the top of the difference curve one
  // spacing below the phase 1 row. Continuing the example with differences from -4 to 4: 95.5 -
  // 1.5 - 4 = 90, and the curve peaks at 94.
  const float diff_base = base - m - dhi;
  const DataWindow& w = pp.window();
  // The lower end is the lowest difference less two spacings, then a margin of 6% of the whole
  // height. In the example 90 - 4 - 3 = 83, and 83 - 0.06 * (160 - 83) = 78.38.
  EXPECT_NEAR(w.ylo, diff_base + dlo - 2 * m - 0.06f * (hi - (diff_base + dlo - 2 * m)), 0.01f);

  const auto phase1 = p.bars(1, 0.1f), phase3 = p.bars(3, 0.1f);
  ASSERT_EQ(phase1.size(), 2u);
  ASSERT_EQ(phase3.size(), 1u);
  EXPECT_TRUE(p.bars(2, 0.1f).empty());  // phase 2 has no bit in the marker word
  EXPECT_NEAR(phase1[0].first, frame_x(w, 10), kPageStep);
  EXPECT_NEAR(phase1[1].first, frame_x(w, 30), kPageStep);
  EXPECT_NEAR(phase3[0].first, frame_x(w, 20), kPageStep);
  EXPECT_NEAR(phase1[0].second, frame_y(w, base), kPageStep);
  // A row's height follows from the phase number, base + (phase - 1) * m, so phase 3 stays two
  // spacings up although phase 2 is not drawn.
  EXPECT_NEAR(phase3[0].second, frame_y(w, base + 2 * m), kPageStep);

  const auto diff = p.lines(6);
  ASSERT_EQ(diff.size(), 1u);
  // The excluded point must still be in the path; it is moved to the zero line, not dropped, so
  // the curve has no gap.
  ASSERT_EQ(diff[0]->points.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float want = i == 25 ? diff_base : y1[i] - y2[i] + diff_base;
    EXPECT_NEAR(diff[0]->points[i].second, frame_y(w, want), kPageStep) << i;
    EXPECT_LT(diff[0]->points[i].second, frame_y(w, base)) << i;
  }
  const auto zero = p.lines(1, 5);
  ASSERT_EQ(zero.size(), 1u);
  ASSERT_EQ(zero[0]->points.size(), 2u);
  EXPECT_NEAR(zero[0]->points[0].first, frame_x(w, 0), kPageStep);
  // The zero line runs from the first to the last data point, 0 to 39, not across the whole frame.
  EXPECT_NEAR(zero[0]->points[1].first, frame_x(w, n - 1), kPageStep);
  EXPECT_NEAR(zero[0]->points[0].second, frame_y(w, diff_base), kPageStep);
  EXPECT_THAT(p.body, ::testing::Contains("[32 8 8 8] 16 sd"));

  // Observed dots and calculated line above the marker rows.
  int dots = 0;
  for (const auto& path : p.paths)
    if (path.colour == 2 && path.dot) {
      ++dots;
      // Phase 3 has the highest row here, so a dot above it is clear of the phase 1 row as well.
      EXPECT_GT(path.points[0].second, phase3[0].second);
    }
  EXPECT_EQ(dots, n);
  ASSERT_EQ(p.lines(4).size(), 1u);
}

TEST(ProfPlotScaling, SecondCurveWidensTheRangeOnlyWithPositiveValues) {
  // Of y2 only 30 and 11 count. The lower end 10 comes from y1 and the upper end 30 from y2;
  // counting -50 or 0 would pull the lower end down.
  const std::vector<float> x{1, 2, 3, 4}, y1{10, 20, 15, 12}, y2{-50, 30, 0, 11};
  ProfPlotArgs a = curve(x, y1, 0);
  a.n2 = 4;
  a.x2 = x;
  a.y2 = y2;
  ProfileRun r("\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);
  const AxisScale want = axis_scale(10, 30, false);
  EXPECT_FLOAT_EQ(pp.window().ylo, want.lo);
  EXPECT_FLOAT_EQ(pp.window().yhi, want.hi);
}

// Automatic scaling over long curves with values that take no part (not
// numbers, infinities, the second curve's zeros and negatives), zeros of both
// signs and a length that leaves points over after each group of four: the
// range is that of the counted values, with the difference curve below.
TEST(ProfPlotScaling, AutomaticRangeCountsOnlyFiniteValuesAtAnyLength) {
  const float inf = HUGE_VALF, nan = std::nanf("");
  // Counted in groups of four, these lengths give less than one group, exactly one, two with one
  // point over, and 250 with one over.
  for (const int n : {3, 4, 9, 1001}) {
    for (const bool sqrt_scale : {false, true}) {
      for (const int second : {0, 1, -1}) {
        for (const bool minus_zero : {false, true}) {
          std::vector<float> x(n), y1(n), y2(n);
          for (int i = 0; i < n; ++i) {
            x[i] = static_cast<float>(i);
            // Multiplying by 37 modulo 101 scatters the values between -20 and 80 in a repeatable
            // way, so the extremes do not sit at the ends. y2 likewise lies between -10 and 86.
            y1[i] = static_cast<float>((i * 37) % 101) - 20.0f;
            y2[i] = static_cast<float>((i * 53) % 97) - 10.0f;
          }
          const int k = n / 2;
          // The special values go to the first, middle and last point, which are distinct even for
          // n = 3.
          y1[0] = nan, y1[n - 1] = inf, y1[k] = 0.0f;
          // The 500 faces a y1 that is not a number: it still raises the top of the range, but its
          // point gives no difference.
          y2[0] = 500.0f, y2[k] = minus_zero ? -0.0f : 0.0f, y2[n - 1] = -inf;
          // For n = 3 index 1 is also k, so these assignments replace the zeros just set there and
          // swap their signs.
          if (minus_zero) y1[1] = -0.0f, y2[1] = 0.0f;
          ProfPlotArgs a = curve(x, y1, 0);
          a.n2 = second * n;
          a.x2 = x;
          a.y2 = y2;
          a.sqrt_scale = sqrt_scale;
          ProfileRun r("\n");
          ProfPlot pp;
          pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);

          auto scaled = [&](float v) { return sqrt_scale ? signed_sqrt(v) : v; };
          float lo = HUGE_VALF, hi = -HUGE_VALF, dlo = HUGE_VALF, dhi = -HUGE_VALF;
          for (int i = 0; i < n; ++i) {
            const float v = scaled(y1[i]), w = scaled(y2[i]);
            if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
            // Written as !(w > 0) so that a value that is not a number is rejected along with
            // zeros and negatives. The first curve's value has been counted by then, whatever w
            // is.
            if (second == 0 || !(w > 0.0f) || !std::isfinite(w)) continue;
            lo = std::min(lo, w), hi = std::max(hi, w);
            // The root is taken of the difference, not of the two curves first: y1 = 25 and y2 =
            // 16 give 3, not 5 - 4 = 1.
            const float d = scaled(y1[i] - y2[i]);
            if (second < 0 && std::isfinite(v)) dlo = std::min(dlo, d), dhi = std::max(dhi, d);
          }
          // This happens for n = 3, where the points are not-a-number, zero and infinity. Without
          // the reset the infinite start values would spread into lo.
          if (dlo > dhi) dlo = dhi = 0.0f;  // no difference counted
          // With no marker rows the difference curve hangs directly below lo, and two fortieths of
          // the range are left under it. The comparison below is exact, so regrouping these float
          // operations could change the last bit and fail the test.
          if (second < 0) lo = (lo - dhi) + dlo - 2.0f * ((hi - lo) / 40.0f);
          // For n = 3 without a second curve the single counted value is 0, so the range would
          // have no height; it becomes 0 to 1.
          if (hi <= lo) hi = lo + 1.0f;
          const AxisScale want = axis_scale(lo, hi, false);
          EXPECT_EQ(pp.window().ylo, want.lo) << n << sqrt_scale << second << minus_zero;
          EXPECT_EQ(pp.window().yhi, want.hi) << n << sqrt_scale << second << minus_zero;
        }
      }
    }
  }
}

// --- The range dialogue ---

struct RangeCase {
  const char* typed;
  float xmin, xmax;
  char kind;
  // Compared for kind 'R' alone; the other cases fill in zeros that are not looked at.
  float ymin, ymax;
  const char* message;  // a line the dialogue prints, or ""
  // Prints the typed text quoted with its line ends escaped, so a failing case stays on one line.
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.typed)); }
};

class RangeAsk : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeAsk, Answers) {
  const RangeCase& c = GetParam();
  // The typed text must hold enough lines for every repeated question, since nothing more can be
  // read once it is used up.
  std::istringstream keyboard(c.typed);
  std::ostringstream console;
  UnitTable units;
  Dialogue d(keyboard, console, units);
  // The whole plot is 1..9; the plot just shown 2..4 with Y from -3 to 7.
  const RangeAnswer a = RANGEASK(d, {1.0f, 9.0f}, {2.0f, 4.0f}, -3.0f, 7.0f);
  EXPECT_EQ(a.kind, c.kind);
  EXPECT_FLOAT_EQ(a.xmin, c.xmin);
  EXPECT_FLOAT_EQ(a.xmax, c.xmax);
  if (c.kind == 'R') {
    EXPECT_FLOAT_EQ(a.ymin, c.ymin);
    EXPECT_FLOAT_EQ(a.ymax, c.ymax);
  }
  const std::string shown = console.str();
  EXPECT_THAT(shown, HasSubstr(" Give X-min and X-max for next plot\n  (default plot=\"0 0\" & <CR> for no plot) >"));
  if (*c.message) {
    EXPECT_THAT(shown, HasSubstr(std::string(c.message) + "\n"));
  }
}

// The current plot is 2 to 4, so "/" and a blank answer start from 2, while "0 0" selects the
// whole 1 to 9. A missing X-max is read from the next line. A bad kind or Y range is asked again
// by itself and keeps the X range already given, whereas a reversed X range has to be typed again
// in full.
INSTANTIATE_TEST_SUITE_P(
    ProfPlot, RangeAsk,
    ::testing::Values(
        RangeCase{"\n", 2, 2, ' ', 0, 0, ""},
        RangeCase{"0 0 A\n", 1, 9, 'A', 0, 0, ""},
        RangeCase{"/ S\n", 2, 4, 'S', 0, 0, ""},
        RangeCase{"5\n8 A\n", 5, 8, 'A', 0, 0, ""},
        // A lone comma keeps the field: the current X-min.
        RangeCase{",6 a\n", 2, 6, 'A', 0, 0, ""},
        RangeCase{"abc\n5 8 A\n", 5, 8, 'A', 0, 0, " *** Uninterpretable string abc          - ERROR - ***"},
        RangeCase{"8 5\n5 8 A\n", 5, 8, 'A', 0, 0, " TMIN must be smaller than TMAX. Try again"},
        RangeCase{"5 8 Q\nA\n", 5, 8, 'A', 0, 0, " A = automatic, R = revise, S = same Y-axis scaling"},
        RangeCase{"5 8 R\n-1 4\n", 5, 8, 'R', -1, 4, ""},
        RangeCase{"5 8 R 3 1\n1 3\n", 5, 8, 'R', 1, 3, " YMIN must be less than YMAX, try again"},
        RangeCase{"/ R 0 20\n", 2, 4, 'R', 0, 20, ""}),
    [](const auto& info) { return test::label(info.param.typed); });

// --- Scaling kinds across a series of plots ---

TEST(ProfPlotScaling, RevisedRangeAndMarkerRowsKeptBySameScaling) {
  std::vector<float> x(30), y(30);
  std::vector<int> flags(30, 0);
  for (int i = 0; i < 30; ++i) x[i] = static_cast<float>(i), y[i] = 100.0f + 10.0f * static_cast<float>(i % 7);
  // The flag bits select phases 1 and 3, leaving an empty row between them that makes the spacing
  // visible.
  flags[5] = 4, flags[15] = 16;
  ProfPlotArgs a = curve(x, y, 0);
  a.marker_word = 4 | 16;
  a.flags = flags;
  // Answers in order: after the automatic plot, same X range with Y revised to 0 to 500; marker
  // location -20 and spacing 5; same X range with the same scaling; blank to stop. That makes
  // three pages.
  ProfileRun r("/ R 0 500\n-20 5\n/ S\n\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 3u);
  const std::string shown = r.run.console.str();
  EXPECT_THAT(shown, HasSubstr(" Enter location and spacing for reflection markers >"));
  EXPECT_THAT(shown, Not(HasSubstr(" Enter spacing for reflection markers >")));  // taken from the line

  // This is the window of the third plot, so finding the revised range in it shows that 'S' kept
  // what 'R' had set. It also serves for the second page, whose Y range is the same.
  const DataWindow& w = pp.window();
  const AxisScale revised = axis_scale(0, 500, false);
  EXPECT_FLOAT_EQ(w.ylo, revised.lo);
  EXPECT_FLOAT_EQ(w.yhi, revised.hi);
  EXPECT_NE(y_labels(pages[0]), y_labels(pages[1]));
  EXPECT_EQ(y_labels(pages[1]), y_labels(pages[2]));
  for (int page : {1, 2}) {
    const auto p1 = pages[page].bars(1, 0.1f), p3 = pages[page].bars(3, 0.1f);
    ASSERT_EQ(p1.size(), 1u);
    ASSERT_EQ(p3.size(), 1u);
    EXPECT_NEAR(p1[0].second, frame_y(w, -20.0f), kPageStep);
    // Phase 3 lies two spacings above the location typed: -20 + 2 * 5 = -10. On the last page the
    // rows must come from memory, as the marker question is not answered again.
    EXPECT_NEAR(p3[0].second, frame_y(w, -10.0f), kPageStep);
  }
}

// --- Points selected by the X range, on rising and falling x ---

struct RangeSelectCase {
  const char* name;
  bool descending;
  // Number of points drawn on the second page, and equally the number of marker bars.
  std::size_t count;
  float first_x, last_x;  // data x of the first and last point drawn
  const char* first_label;
  friend std::ostream& operator<<(std::ostream& o, const RangeSelectCase& c) { return o << c.name; }
};

class ProfPlotRange : public ::testing::TestWithParam<RangeSelectCase> {};

TEST_P(ProfPlotRange, PointsInsideAndOneBelowOnRisingX) {
  const RangeSelectCase& c = GetParam();
  // x from 20 to 100 in steps of 1, stored up or down (d-spacing of
  // constant-wavelength data falls along the points).
  std::vector<float> x(81), y(81);
  for (int i = 0; i <= 80; ++i)
    x[i] = c.descending ? 100.0f - static_cast<float>(i) : 20.0f + static_cast<float>(i), y[i] = static_cast<float>(i % 5);
  // Every point carries a phase 1 reflection: on falling x every mark stays.
  std::vector<int> flags(81, 4);
  ProfPlotArgs a = curve(x, y, 1);
  a.marker_word = 4;
  a.flags = flags;
  // The first page shows the whole curve, the second 40 to 60, and the blank line ends the series.
  ProfileRun r("40 60 A\n\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(x_labels(pages[0]).front(), c.first_label);  // the axis runs up either way
  const DataWindow& w = pp.window();
  const auto line = pages[1].lines(2);
  ASSERT_EQ(line.size(), 1u);
  const auto& pts = line[0]->points;
  ASSERT_EQ(pts.size(), c.count);
  // A point left of the window is drawn on the frame's edge.
  EXPECT_NEAR(pts.front().first, std::max(frame_x(w, c.first_x), 0.0f), kPageStep);
  EXPECT_NEAR(pts.back().first, frame_x(w, c.last_x), kPageStep);
  EXPECT_EQ(pages[1].bars(1, 0.1f).size(), c.count);
}

// Rising x draws 38 to 60, which is 23 points: the 21 in the range and two before it. Falling x
// draws 60 down to 40, exactly the 21 in the range.
INSTANTIATE_TEST_SUITE_P(ProfPlot, ProfPlotRange,
                         ::testing::Values(RangeSelectCase{"Rising", false, 23, 38, 60, "20.0"},
                                           RangeSelectCase{"Falling", true, 21, 60, 40, "20.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Plots with nothing to show ---

struct EmptyCase {
  const char* name;
  int n;
  float flat;  // y of every point
  const char* typed;
  friend void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }
};

class ProfPlotEmpty : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(ProfPlotEmpty, DrawsFrameAndAxes) {
  const EmptyCase& c = GetParam();
  std::vector<float> x(static_cast<std::size_t>(c.n)), y(x.size(), c.flat);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
  ProfPlotArgs a = curve(x, y, 2 | 4 | 8);  // asks first; cursor (no screen: returns at once)
  // Set by hand because curve() gives a range of zero width for no points or one point, and "0 0"
  // selects this default.
  a.xmin = 0, a.xmax = 10;
  ProfileRun r(c.typed);
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, a);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(x_labels(pages[0]).empty());
  EXPECT_FALSE(y_labels(pages[0]).empty());
  // A flat or empty curve must still get a Y range with some height, since mapping data onto the
  // frame divides by it.
  EXPECT_GT(pp.window().yhi, pp.window().ylo);
  EXPECT_FALSE(pages[0].has_text("Mouse (keyboard): Left(W) - Location, Middle(H) - Height, Right(X) - exit"));
}

// NoPointInRange asks for 100 to 200 while x runs from 0 to 10. OnePoint answers 'S' before
// anything has been plotted, so there is no earlier scaling to repeat and the range comes from the
// object's initial 0 to 1.
INSTANTIATE_TEST_SUITE_P(ProfPlot, ProfPlotEmpty,
                         ::testing::Values(EmptyCase{"NoPointInRange", 11, 1, "100 200 A\n\n"},
                                           EmptyCase{"NoPoints", 0, 1, "0 0 A\n\n"},
                                           EmptyCase{"FlatCurve", 11, 5, "0 0 A\n\n"},
                                           EmptyCase{"OnePoint", 1, 5, "0 0 S\n\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfPlotEmpty, BlankFirstRangeAnswerPlotsNothing) {
  std::vector<float> x{1, 2, 3}, y{1, 2, 3};
  // Option 2 asks for the range before the first plot, so this blank line stops the run without a
  // page. Without that option the same input comes after a plot and leaves one page.
  ProfileRun r("\n");
  ProfPlot pp;
  pp.PROFPLOT(r.run.plotter, r.run.dialogue, curve(x, y, 2));
  EXPECT_TRUE(r.pages().empty());
}

}  // namespace
}  // namespace vesk
