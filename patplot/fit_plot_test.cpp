// The square-root intensity scale and the fit statistics and legend of the pattern plot, read back from
// the colour PostScript and checked against numpy (testdata/fit_reference.py).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "console/layout.hpp"
#include "patplot/fit_statistics.hpp"
#include "patplot/pattern_plot.hpp"
#include "patplot/plot_legend.hpp"
#include "support/plot_record_test_support.hpp"

namespace vesk {
namespace {

using test::frame_x;
using test::frame_y;
using test::kPageStep;
using test::ProfileRun;
using test::RecordedPage;

// The small pattern against 2-theta with what a fit leaves behind: two
// excluded points and three without a positive weight, all with values that
// would change Rp and Rwp if they were counted; a negative count (an
// over-subtracted background) and a point without incident factor.
CurrentHistogram fitted_histogram() {
  CurrentHistogram h = test::small_histogram();
  for (int i : {10, 11}) h.HFLAG[static_cast<std::size_t>(i)] |= 2, h.HOBS[static_cast<std::size_t>(i)] = 500.0f;
  h.HWGT[20] = 0.0f, h.HWGT[21] = 0.0f, h.HWGT[22] = -1.0f;
  h.HOBS[20] = 400.0f, h.HOBS[22] = 300.0f;
  h.HOBS[5] = -4.0f;
  h.HINC[30] = 0.0f;
  for (std::size_t i = 0; i < h.HWGT.size(); ++i) h.HWGT[i] *= 1.0f + 0.01f * static_cast<float>(i % 7);
  h.ORFLAGS = 0;
  for (int f : h.HFLAG) h.ORFLAGS |= f;
  return h;
}

// What numpy makes of the histogram's points over one X range.
struct Reference {
  double Rp = 0, Rwp = 0;
  int points = 0;
  std::vector<double> obs, calc, diff;  // on the square-root scale, per point
};

Reference numpy_reference(const CurrentHistogram& h, const test::ScratchDir& dir, float xmin, float xmax) {
  const auto table = dir.path() / "points.txt";
  {
    std::ofstream out(table);
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.NPTS); ++i) {
      char line[256];  // every float written exactly, so numpy sums the same values
      std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g %.17g\n", h.HFLAG[i], h.HX[i], h.HOBS[i], h.HCALC[i],
                    h.HINC[i], h.HWGT[i]);
      out << line;
    }
  }
  const auto result = dir.path() / "reference.txt";
  const std::string command = "/usr/bin/python3 " + std::string(VESK_SOURCE_DIR) +
                              "/patplot/testdata/fit_reference.py '" + table.string() + "' " +
                              std::to_string(xmin) + " " + std::to_string(xmax);
  EXPECT_EQ(test::run_command(command, result), 0) << test::file_text(result);
  Reference r;
  std::ifstream in(result);
  in >> r.Rp >> r.Rwp >> r.points;
  for (double a, b, d; in >> a >> b >> d;) r.obs.push_back(a), r.calc.push_back(b), r.diff.push_back(d);
  EXPECT_EQ(r.obs.size(), static_cast<std::size_t>(h.NPTS));
  return r;
}

TEST(SquareRootScale, EveryCurveIsTheSignedRootOfItsCounts) {
  CurrentHistogram h = fitted_histogram();
  PlotOptions o;
  o.DSPACE = false, o.DIFFON = true, o.SQRTON = true;
  o.PLOTOPT = 0;  // dots: one recorded point per observed point
  ProfileRun r("\n");
  ProfPlot pp;
  pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
  const Reference ref = numpy_reference(h, r.dir, 0.0f, 1000.0f);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  const RecordedPage& p = pages[0];
  EXPECT_THAT(p.texts_at(-0.5f, 0.0f, 90), ::testing::ElementsAre("sqrt(Counts)        "));

  std::vector<std::pair<float, float>> dots;
  for (const auto& path : p.paths)
    if (path.colour == 2 && path.dot) dots.push_back(path.points[0]);
  const auto calc = p.lines(4);
  const auto diff = p.lines(6);
  const auto zero = p.lines(1, 5);
  ASSERT_EQ(dots.size(), ref.obs.size());
  ASSERT_EQ(calc.size(), 1u);
  ASSERT_EQ(calc[0]->points.size(), ref.calc.size());
  ASSERT_EQ(diff.size(), 1u);
  ASSERT_EQ(diff[0]->points.size(), ref.diff.size());
  ASSERT_EQ(zero.size(), 1u);
  const DataWindow& w = pp.window();
  // The difference curve hangs from its zero line on the same scale.
  const float base = zero[0]->points[0].second;
  const float per_unit = 7.5f / (w.yhi - w.ylo);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(dots[i].first, frame_x(w, h.HX[i]), kPageStep);
    EXPECT_NEAR(dots[i].second, frame_y(w, static_cast<float>(ref.obs[i])), kPageStep);
    EXPECT_NEAR(calc[0]->points[i].second, frame_y(w, static_cast<float>(ref.calc[i])), kPageStep);
    EXPECT_NEAR(diff[0]->points[i].second - base, static_cast<float>(ref.diff[i]) * per_unit, 2 * kPageStep);
  }
  // The negative count stays below the zero of the scale.
  EXPECT_LT(ref.obs[5], 0.0);
  EXPECT_LT(dots[5].second, frame_y(w, 0.0f));
}

struct LabelCase {
  const char* code;
  bool normon;
  const char* ylabel;
};

TEST(SquareRootScale, YLabelsFitTheirField) {
  const LabelCase cases[] = {{"PNT ", false, "sqrt(Counts/musec.) "},
                             {"PNT ", true, "sqrt(Norm.cnt/musec)"},
                             {"PNC ", false, "sqrt(Counts)        "},
                             {"PXE ", true, "sqrt(Norm. Counts)  "}};
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.ylabel);
    CurrentHistogram h = test::small_histogram();
    h.code = h.header.type_code = c.code;
    h.header.TOFLIN = 5.0f, h.header.BANKTTH = 90.0f;
    PlotOptions o;
    o.NORMON = c.normon, o.SQRTON = true;
    ProfileRun r("\n");
    ProfPlot pp;
    pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
    const auto pages = r.pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0].texts_at(-0.5f, 0.0f, 90), ::testing::ElementsAre(c.ylabel));
  }
}

TEST(FitStatistics, AgreeWithNumpyOverEachPlottedRange) {
  const CurrentHistogram h = fitted_histogram();
  test::ScratchDir dir;
  const FitProfile profile{h.HX, h.HOBS, h.HCALC, h.HWGT, h.HFLAG};
  struct {
    float lo, hi;
  } ranges[] = {{0.0f, 1000.0f}, {30.0f, 100.0f}, {20.0f, 21.0f}, {45.5f, 55.0f}};
  for (const auto& xr : ranges) {
    SCOPED_TRACE(xr.lo);
    const Reference ref = numpy_reference(h, dir, xr.lo, xr.hi);
    const FitStatistics s = fit_statistics(profile, {xr.lo, xr.hi});
    EXPECT_TRUE(s.defined);
    EXPECT_EQ(s.points, ref.points);
    EXPECT_NEAR(s.Rp, ref.Rp, 1e-9 * ref.Rp);
    EXPECT_NEAR(s.Rwp, ref.Rwp, 1e-9 * ref.Rwp);
  }
  // The whole pattern less two excluded and three unweighted points.
  EXPECT_EQ(fit_statistics(profile, {0.0f, 1000.0f}).points, h.NPTS - 5);
  const FitStatistics none = fit_statistics(profile, {500.0f, 600.0f});
  EXPECT_FALSE(none.defined);
  EXPECT_EQ(fit_statistics_text(none), "Rp and Rwp undefined:      0 points");
}

// Rp, Rwp and the count as the plot writes them under the frame.
struct PlottedStatistics {
  float Rp = -1, Rwp = -1;
  int points = -1;
};
PlottedStatistics plotted_statistics(const RecordedPage& page) {
  PlottedStatistics s;
  const auto texts = page.texts_at(4.6f, -0.75f, 0);
  if (texts.size() == 1) std::sscanf(texts[0].c_str(), "Rp %f Rwp %f of %d points", &s.Rp, &s.Rwp, &s.points);
  return s;
}

TEST(FitStatistics, EachPlotShowsThoseOfItsOwnRange) {
  const CurrentHistogram h0 = fitted_histogram();
  CurrentHistogram h = h0;
  PlotOptions o;
  o.DSPACE = false, o.FITON = true;
  ProfileRun r("30 100\nA\n\n");
  ProfPlot pp;
  pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  const float ranges[2][2] = {{20.0f, 120.0f}, {30.0f, 100.0f}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const Reference ref = numpy_reference(h0, r.dir, ranges[k][0], ranges[k][1]);
    const PlottedStatistics s = plotted_statistics(pages[static_cast<std::size_t>(k)]);
    EXPECT_EQ(s.points, ref.points);
    EXPECT_NEAR(s.Rp, ref.Rp, 0.00005 + 1e-6);
    EXPECT_NEAR(s.Rwp, ref.Rwp, 0.00005 + 1e-6);
  }
}

struct LegendCase {
  const char* name;
  bool fiton, calcok, diffon, markon;
  std::vector<std::pair<std::string, int>> entries;  // texts and their colours, top down
  bool statistics;
  friend std::ostream& operator<<(std::ostream& o, const LegendCase& c) { return o << c.name; }
};

class Legend : public ::testing::TestWithParam<LegendCase> {};

TEST_P(Legend, NamesTheDrawnCurvesAndMarkerRowsInTheirColours) {
  const LegendCase& c = GetParam();
  CurrentHistogram h = fitted_histogram();
  h.CALCOK = c.calcok;
  PlotOptions o;
  o.FITON = c.fiton, o.DIFFON = c.diffon, o.MARKON = c.markon;
  ProfileRun r("\n");
  ProfPlot pp;
  pattern_plot(r.run.plotter, r.run.dialogue, pp, h, o);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 1u);
  // The legend's texts are the ones set small inside the frame.
  std::vector<std::pair<std::string, int>> legend;
  for (const auto& t : pages[0].texts)
    if (t.x > 0.0f && t.x < 12.5f && t.y > 0.0f && t.y < 7.5f) legend.emplace_back(t.text, t.colour);
  EXPECT_EQ(legend, c.entries);
  EXPECT_EQ(pages[0].texts_at(4.6f, -0.75f, 0).size(), c.statistics ? 1u : 0u);
  // Each phase's sample is one more marker bar of its colour.
  if (c.markon) {
    EXPECT_EQ(pages[0].bars(1, 0.1f).size(), c.fiton ? 3u : 2u);
    EXPECT_EQ(pages[0].bars(3, 0.1f).size(), c.fiton ? 2u : 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PatternPlot, Legend,
    ::testing::Values(
        LegendCase{"Off", false, true, true, true, {}, false},
        LegendCase{"AllCurvesAndPhases", true, true, true, true,
                   {{"Observed", 2}, {"Calculated", 4}, {"Difference", 6}, {"Phase 1", 1}, {"Phase 3", 3}}, true},
        LegendCase{"CalculatedOnly", true, true, false, false, {{"Observed", 2}, {"Calculated", 4}}, true},
        // Without a calculated profile there is nothing to agree with.
        LegendCase{"ObservedOnly", true, false, false, true, {{"Observed", 2}, {"Phase 1", 1}, {"Phase 3", 3}},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Legend, TakesTheTopCornerWithFewerPointsUnderIt) {
  const std::vector<std::pair<float, float>> right_peak = {{11.5f, 7.0f}, {11.6f, 7.2f}, {2.0f, 1.0f}};
  const std::vector<std::pair<float, float>> left_peak = {{1.0f, 7.0f}, {11.0f, 1.0f}};
  EXPECT_TRUE(legend_on_left(right_peak, 4));
  EXPECT_FALSE(legend_on_left(left_peak, 4));
  EXPECT_FALSE(legend_on_left({}, 4));
}

}  // namespace
}  // namespace vesk
