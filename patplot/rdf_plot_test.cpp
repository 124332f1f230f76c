// The R command: its questions and messages in both variants, the remembered smoothing factors, the plotted curves.
#include "patplot/rdf_plot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "patplot/rdf_math.hpp"
#include "support/plot_record_test_support.hpp"

namespace vesk {
namespace {

using test::frame_x;
using test::frame_y;
using test::kPageStep;
using test::ProfileRun;
using test::RecordedPage;
using ::testing::ElementsAre;

// Each of `parts` appears in `text` after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& p : parts) {
    const std::size_t f = text.find(p, at);
    ASSERT_NE(f, std::string::npos) << "missing in order: " << p << "\n" << text;
    at = f + p.size();
  }
}

const std::string kFactorPrompt = " Enter smoothing factor (default = 10) >";
const std::string kRmaxPrompt = " Enter maximum radial distance (default=10.0) >";
const std::string kConverting = " Converting data to Q, rebinning and smoothing\n";

TEST(RdfResidual, QuestionsMessagesAndTheTransformedCurve) {
  CurrentHistogram h = test::small_histogram();
  ProfileRun r("N\n/\n/\n\n8\n\n");
  ProfPlot pp;
  RdfMemory memory;
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, PlotOptions{}, memory);
  const std::string shown = r.run.console.str();
  expect_in_order(shown, {" Do you want obsd. & calcd. radial distributions (Y/<N>)? >", kRmaxPrompt,
                          " Radial distribution from deltas will be plotted\n", kFactorPrompt, kConverting,
                          " Give X-min", kRmaxPrompt, " Give X-min"});
  EXPECT_EQ(memory.residual_factor, 0.0f);  // "/" kept the start value: 10 is used

  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  const RecordedPage& q = pages[0];
  EXPECT_THAT(q.texts_at(-0.7f, 7.6f, 0), ElementsAre(h.subtitle + " Residual intensities     "));
  EXPECT_THAT(q.texts_at(0.0f, -0.75f, 0), ElementsAre("Q, 1/A              "));
  EXPECT_THAT(q.texts_at(-0.5f, 0.0f, 90), ElementsAre("Q*M(Q)*(Yo-Yc)(Q)   "));
  // Observed residuals as plus marks, the smoothed curve on the 512-step grid as a line.
  EXPECT_EQ(q.bars(2, 0.1f).size(), static_cast<std::size_t>(h.NPTS));
  ASSERT_EQ(q.lines(4).size(), 1u);
  EXPECT_EQ(q.lines(4)[0]->points.size(), static_cast<std::size_t>(NQBINS));

  // The same D(r), computed here from the histogram, is what the second plot shows.
  std::vector<float> qx(h.HX.size()), qy(h.HX.size()), grid(NQBINS), d(NQBINS);
  QRESID(h, 10.0f, {qx, qy, grid, d});
  RDFTRANS(grid, d, 8.0f);
  const RecordedPage& rp = pages[1];
  EXPECT_THAT(rp.texts_at(-0.7f, 7.6f, 0), ElementsAre(h.subtitle + " Radial dist. function    "));
  EXPECT_THAT(rp.texts_at(0.0f, -0.75f, 0), ElementsAre("radius, A           "));
  EXPECT_THAT(rp.texts_at(-0.5f, 0.0f, 90), ElementsAre("D(r), arb. units    "));
  const auto line = rp.lines(2);
  ASSERT_EQ(line.size(), 1u);
  const auto& pts = line[0]->points;
  ASSERT_EQ(pts.size(), static_cast<std::size_t>(NQBINS));
  const DataWindow& w = pp.window();
  EXPECT_NEAR(pts.front().first, frame_x(w, 0.0f), kPageStep);
  EXPECT_NEAR(pts.back().first, frame_x(w, 8.0f), kPageStep);
  for (std::size_t k = 0; k < pts.size(); ++k) ASSERT_NEAR(pts[k].second, frame_y(w, d[k]), kPageStep) << k;
}

// Pages 1 and 3 come from two residual commands whose second keeps the factor
// answered in the first; page 5 from a command that remembers nothing.
TEST(RdfMemory, FactorRememberedPerVariantAndTooLargeOnesRefused) {
  CurrentHistogram h = test::small_histogram();
  ProfileRun r(
      "N\n/\n800\n20\n\n/\n\n"        // residuals: 800 refused, 20 taken
      "N\n/\n/\n\n/\n\n"              // residuals again: "/" keeps 20
      "Y\n10\n30\n10\n/\n10\n\n\n"    // observed and calculated: 30, then "/" keeps it
      "N\n/\n/\n\n/\n\n");            // a run that remembers nothing: 10
  ProfPlot pp;
  RdfMemory memory;
  PlotOptions o;
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, o, memory);
  EXPECT_EQ(memory.residual_factor, 20.0f);
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, o, memory);
  EXPECT_EQ(memory.residual_factor, 20.0f);
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, o, memory);
  EXPECT_EQ(memory.obscalc_factor, 30.0f);
  EXPECT_EQ(memory.residual_factor, 20.0f);
  RdfMemory fresh;
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, o, fresh);

  const std::string shown = r.run.console.str();
  EXPECT_EQ(test::count_of(shown, " Smoothing factor must not exceed 768 - try again\n"), 1u);
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 8u);
  auto smoothed = [&](int page) { return pages[static_cast<std::size_t>(page)].lines(4).at(0)->points; };
  EXPECT_EQ(smoothed(0), smoothed(2));
  EXPECT_NE(smoothed(0), smoothed(6));
}

struct BothCase {
  const char* name;
  int bgtype;
  bool diffon;
  const char* background_message;
  friend std::ostream& operator<<(std::ostream& o, const BothCase& c) { return o << c.name; }
};

class RdfObservedCalculated : public ::testing::TestWithParam<BothCase> {};

TEST_P(RdfObservedCalculated, QuestionsMessagesAndCurves) {
  const BothCase& c = GetParam();
  CurrentHistogram h = test::small_histogram();
  h.header.BGTYPE = c.bgtype;
  h.header.BGNCOEF = 4;
  h.header.BGNPOW = 2;
  h.header.BGLIM1 = 10.0f, h.header.BGLIM2 = 130.0f;
  h.header.BGCOEF[0] = 20.0f;
  PlotOptions o;
  o.DIFFON = c.diffon;
  // A radius answered "/" would also answer the smoothing question after it.
  ProfileRun r("y\n10\n/\n10\n/\n7\n\n\n");
  ProfPlot pp;
  RdfMemory memory;
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, o, memory);
  const std::string shown = r.run.console.str();
  expect_in_order(shown, {kRmaxPrompt,
                          " Radial distributions from observed and calculated patterns will be plotted\n",
                          std::string(c.background_message) + "\n", kFactorPrompt, kConverting, kRmaxPrompt,
                          kFactorPrompt, kConverting, kRmaxPrompt, " Give X-min", " Give X-min"});

  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  const RecordedPage& q = pages[0];
  EXPECT_THAT(q.texts_at(-0.7f, 7.6f, 0), ElementsAre(h.subtitle + " Modified intensities     "));
  EXPECT_THAT(q.texts_at(-0.5f, 0.0f, 90), ElementsAre("Q*M(Q)*Y(Q)         "));
  EXPECT_EQ(q.bars(2, 0.1f).size(), static_cast<std::size_t>(h.NPTS));
  EXPECT_EQ(q.lines(4).size(), 1u);
  EXPECT_EQ(q.lines(6).size(), c.diffon ? 1u : 0u);

  // D(r) of both patterns over 0 to the last radius answered.
  const RecordedPage& rp = pages[1];
  EXPECT_THAT(rp.texts_at(0.0f, -0.75f, 0), ElementsAre("radius, A           "));
  const DataWindow& w = pp.window();
  const auto calc = rp.lines(4);
  ASSERT_EQ(calc.size(), 1u);
  EXPECT_NEAR(calc[0]->points.front().first, frame_x(w, 0.0f), kPageStep);
  EXPECT_NEAR(calc[0]->points.back().first, frame_x(w, 7.0f), kPageStep);
  EXPECT_EQ(rp.bars(2, 0.1f).size(), static_cast<std::size_t>(NQBINS));
  EXPECT_EQ(rp.lines(6).size(), c.diffon ? 1u : 0u);
}

// Three different radii: 8 (asked first and not used), 5 and 10. Both D(r)
// are on the r grid of the last answer, 0 to 10 A, and match the sine
// transform that numpy computes on that grid from the smoothed Q curves (the
// sine taken at Q1 + (j - 0.5) dQ from the first bin centre Q1, dQ the grid's
// span / 512), so the two curves and their difference compare like with like.
TEST(RdfObservedCalculatedRadii, BothCurvesOnTheGridOfTheLastRadius) {
  test::ScratchDir work;
  if (test::run_command("/usr/bin/python3 -c 'import numpy'", work.path() / "numpy.log") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with numpy is needed";
  CurrentHistogram h = test::small_histogram();
  ProfileRun r("y\n8\n/\n5\n/\n10\n\n\n");
  ProfPlot pp;
  RdfMemory memory;
  radial_distributions(r.run.plotter, r.run.dialogue, pp, h, PlotOptions{}, memory);
  EXPECT_EQ(test::count_of(r.run.console.str(), kRmaxPrompt), 3u);

  // The smoothed curves on the Q grid, as the command makes them.
  const std::size_t n = h.HX.size();
  std::vector<float> qx(n), qy(n), grid(NQBINS), fobs(NQBINS), fcalc(NQBINS);
  const int ncoef = rdf_background_count(h.header);
  QMODIFY(h, h.HOBS, ncoef, 10.0f, {qx, qy, grid, fobs});
  QMODIFY(h, h.HCALC, ncoef, 10.0f, {qx, qy, grid, fcalc});
  {
    std::ofstream q(work.path() / "q.txt");
    q.precision(9);
    for (int j = 0; j < NQBINS; ++j) q << grid[j] << ' ' << fobs[j] << ' ' << fcalc[j] << '\n';
    std::ofstream py(work.path() / "d.py");
    py << "import numpy as np\n"
          "g, fo, fc = np.loadtxt('q.txt', unpack=True)\n"
          "dq = (g[-1] - g[0]) / len(g)\n"
          "q = g[0] + (np.arange(1, len(g) + 1) - 0.5) * dq\n"
          "r = np.linspace(0.0, 10.0, len(g))\n"
          "s = np.sin(np.outer(r, q)) * dq * 2.0 / np.pi\n"
          "np.savetxt('d.txt', np.column_stack([r, s @ fo, s @ fc]))\n";
  }
  ASSERT_EQ(test::run_command("cd '" + work.path().string() + "' && /usr/bin/python3 d.py", work.path() / "d.log"), 0)
      << test::file_text(work.path() / "d.log");
  std::vector<std::array<double, 3>> d;
  std::ifstream in(work.path() / "d.txt");
  for (std::array<double, 3> row; in >> row[0] >> row[1] >> row[2];) d.push_back(row);
  ASSERT_EQ(d.size(), static_cast<std::size_t>(NQBINS));

  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  const RecordedPage& rp = pages[1];
  const DataWindow& w = pp.window();
  const auto observed = rp.bars(2, 0.1f);
  const auto calc = rp.lines(4);
  ASSERT_EQ(observed.size(), static_cast<std::size_t>(NQBINS));
  ASSERT_EQ(calc.size(), 1u);
  ASSERT_EQ(calc[0]->points.size(), static_cast<std::size_t>(NQBINS));
  for (std::size_t k = 0; k < d.size(); ++k) {
    const float x = frame_x(w, static_cast<float>(d[k][0]));
    ASSERT_NEAR(observed[k].first, x, 2 * kPageStep) << k;
    ASSERT_NEAR(observed[k].second, frame_y(w, static_cast<float>(d[k][1])), 2 * kPageStep) << k;
    ASSERT_NEAR(calc[0]->points[k].first, x, 2 * kPageStep) << k;
    ASSERT_NEAR(calc[0]->points[k].second, frame_y(w, static_cast<float>(d[k][2])), 2 * kPageStep) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rdf, RdfObservedCalculated,
    ::testing::Values(BothCase{"Chebyshev", 1, false, " Refined background will be subtracted"},
                      BothCase{"DebyeTermsDifference", 3, true, " Smooth part of refined background will be subtracted"},
                      BothCase{"DiffuseTerms", 9, false, " Smooth part of refined background will be subtracted"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
