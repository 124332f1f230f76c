// The P command's plot read back from its recording: labels, caption, curves and markers by option.
#include "patplot/pattern_plot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/plot_record_test_support.hpp"

namespace vesk {
namespace {

using test::frame_x;
using test::kPageStep;
using test::ProfileRun;
using test::small_histogram;

// The same small pattern as any of the three x quantities.
CurrentHistogram histogram_of_kind(const char* code) {
  CurrentHistogram h = small_histogram();
  // The code is held both in the histogram and in its header, and the two are kept equal here;
  // pattern_plot takes the x quantity from the header.
  h.code = code;
  h.header.type_code = code;
  h.header.TOFLIN = 5.0f;    // t in msec: d = t / 5
  h.header.BANKTTH = 90.0f;  // energy-dispersive detector
  return h;
}

// One row of the table: the option settings, then the exact padded texts and the curves they
// should give. `second` expects one line in lines(4); `difference` expects one more in each of
// lines(6) and lines(1, 5).
struct LabelCase {
  const char* name;
  const char* code;
  bool dspace, normon, diffon, calcok, markon;
  const char* xlabel;
  const char* ylabel;
  const char* caption;
  bool second, difference;
  friend std::ostream& operator<<(std::ostream& o, const LabelCase& c) { return o << c.name; }
};

class PatternPlotLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PatternPlotLabels, LabelsCaptionAndCurvesFollowOptions) {
  const LabelCase& c = GetParam();
  CurrentHistogram h = histogram_of_kind(c.code);
  h.CALCOK = c.calcok;
  PlotOptions o;
  o.DSPACE = c.dspace, o.NORMON = c.normon, o.DIFFON = c.diffon, o.MARKON = c.markon;
  // The single empty line is the user's answer after the plot; it ends the series, so one page is
  // recorded.
  ProfileRun r("\n");
  ProfPlot pp;
  pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  EXPECT_THAT(p.texts_at(-0.7f, 8.0f, 0), ::testing::ElementsAre(h.title));
  EXPECT_THAT(p.texts_at(-0.7f, 7.6f, 0), ::testing::ElementsAre(h.subtitle + c.caption));
  EXPECT_THAT(p.texts_at(0.0f, -0.75f, 0), ::testing::ElementsAre(c.xlabel));
  EXPECT_THAT(p.texts_at(-0.5f, 0.0f, 90), ::testing::ElementsAre(c.ylabel));
  // The label is checked in pp as well as on the page, because the error analysis takes it from
  // there after the plot.
  EXPECT_EQ(pp.pattern_xlabel, c.xlabel);

  // Observed plus marks, one vertical stroke each.
  EXPECT_EQ(p.bars(2, 0.1f).size(), static_cast<std::size_t>(h.NPTS));
  // A difference plot keeps this second curve: the TwoThetaDifference row expects it together with
  // both difference lines.
  EXPECT_EQ(p.lines(4).size(), c.second ? 1u : 0u);
  EXPECT_EQ(p.lines(6).size(), c.difference ? 1u : 0u);
  EXPECT_EQ(p.lines(1, 5).size(), c.difference ? 1u : 0u);
  // Phase 1 at two points, phase 3 at one of them.
  EXPECT_EQ(p.bars(1, 0.1f).size(), c.markon ? 2u : 0u);
  EXPECT_EQ(p.bars(3, 0.1f).size(), c.markon ? 1u : 0u);
}

// In the TofNormalisedInD row the x label follows DSPACE while the y label still follows the type
// code, hence counts per musec over a d-spacing axis. With neither DIFFON nor CALCOK set, n2 is 0
// and the caption names the observed profile alone.
INSTANTIATE_TEST_SUITE_P(
    PatternPlot, PatternPlotLabels,
    ::testing::Values(
        LabelCase{"TofCounts", "PNT ", false, false, false, true, false, "TOF, msec           ",
                  "Counts/musec.       ", " Obsd. and Calc. Profiles ", true, false},
        LabelCase{"TofNormalisedInD", "PNT ", true, true, false, false, true, "D-spacing, A        ",
                  "Norm. count/musec.  ", " Observed Profile         ", false, false},
        LabelCase{"TwoThetaDifference", "PNC ", false, false, true, true, true, "2-Theta, deg        ",
                  "Counts              ", " Obsd. and Diff. Profiles ", true, true},
        LabelCase{"EnergyNormalised", "PXE ", false, true, false, true, false, "Energy, keV         ",
                  "Norm. Counts        ", " Obsd. and Calc. Profiles ", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternPlot, UnknownXQuantityKeepsThePreviousXLabel) {
  // Two pattern_plot calls follow, and each uses up one empty answer.
  ProfileRun r("\n\n");
  ProfPlot pp;
  PlotOptions o;
  // With DSPACE on, the d-spacing label would be written for both histograms and the unknown type
  // code would never matter.
  o.DSPACE = false;
  CurrentHistogram tof = histogram_of_kind("PNT ");
  pattern_plot(r.run.plotter, r.run.dialogue, pp, tof, o);
  // Q is none of T, C or E, so no label is assigned. Both calls must share pp, since the TOF label
  // expected on the second page survives only there.
  CurrentHistogram odd = histogram_of_kind("PNQ ");
  pattern_plot(r.run.plotter, r.run.dialogue, pp, odd, o);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_THAT(pages[1].texts_at(0.0f, -0.75f, 0), ::testing::ElementsAre("TOF, msec           "));
}

TEST(PatternPlot, DSpacingOfConstantWavelengthDataRunsFromSmallestToLargest) {
  CurrentHistogram h = histogram_of_kind("PNC ");
  PlotOptions o;
  // Zero also clears the ask-scale and cursor bits, so the run needs no more input than the one
  // empty line.
  o.PLOTOPT = 0;  // dots: one recorded point per observed point
  ProfileRun r("\n");
  ProfPlot pp;
  pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
  // PLOTX is filled by pattern_plot, so it can be read only after the call. By Bragg's law d falls
  // as 2-theta rises, which puts the largest d first.
  const float dmax = h.PLOTX.front(), dmin = h.PLOTX.back();  // points stored in rising 2-theta
  ASSERT_GT(dmax, dmin);
  EXPECT_FLOAT_EQ(pp.pattern_range.lo, dmin);
  EXPECT_FLOAT_EQ(pp.pattern_range.hi, dmax);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  std::vector<float> dots;
  for (const auto& path : pages[0].paths)
    if (path.colour == 2 && path.dot) dots.push_back(path.points[0].first);
  // Stops the test before front() and back() are used on a list that could be empty.
  ASSERT_EQ(dots.size(), static_cast<std::size_t>(h.NPTS));
  // The first point (lowest 2-theta, largest d) is drawn at the right.
  EXPECT_NEAR(dots.front(), frame_x(pp.window(), dmax), kPageStep);
  EXPECT_NEAR(dots.back(), frame_x(pp.window(), dmin), kPageStep);
  // The drawn window reaches below the smallest d, although pattern_range.lo equals it exactly:
  // the margin belongs to the window, not to the stored range.
  EXPECT_LT(pp.window().xlo, dmin);
}

}  // namespace
}  // namespace vesk
