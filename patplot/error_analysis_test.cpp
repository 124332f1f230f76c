// The error analysis after a pattern plot: the question, the two plots, the fit window and the printed fit.
#include "patplot/error_analysis.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "patplot/error_analysis_math.hpp"
#include "support/plot_record_test_support.hpp"

namespace vesk {
namespace {

using test::ProfileRun;
using ::testing::HasSubstr;

constexpr float kNone = NAN;  // an unweighted point

// A histogram whose points have these delta/sigma values (weight 1), or no
// weight where the value is kNone; the P command's x is the point number.
CurrentHistogram with_deltas(const std::vector<float>& deltas) {
  CurrentHistogram h = test::small_histogram(static_cast<int>(deltas.size()));
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    h.HCALC[i] = 10.0f;
    h.HOBS[i] = std::isnan(deltas[i]) ? 12.0f : 10.0f + deltas[i];
    h.HWGT[i] = std::isnan(deltas[i]) ? 0.0f : 1.0f;
    h.HFLAG[i] = 0;
    h.PLOTX[i] = static_cast<float>(i + 1);
  }
  h.ORFLAGS = 0;
  return h;
}

struct QuestionCase {
  const char* name;
  bool calcok;
  bool weighted;
  const char* typed;
  bool asked;
  const char* message;
  friend std::ostream& operator<<(std::ostream& o, const QuestionCase& c) { return o << c.name; }
};

class ErrorAnalysisQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ErrorAnalysisQuestion, NoPlotUnlessYesAndWeightedPoints) {
  const QuestionCase& c = GetParam();
  CurrentHistogram h = with_deltas(c.weighted ? std::vector<float>{1, -1, 0.5f} : std::vector<float>(3, kNone));
  h.CALCOK = c.calcok;
  ProfileRun r(c.typed);
  ProfPlot pp;
  error_analysis_question(r.run.plotter, r.run.dialogue, pp, h, PlotOptions{});
  const std::string shown = r.run.console.str();
  const std::string prompt = " Do you wish to see error analysis (Y/<N>)? >";
  EXPECT_EQ(shown.find(prompt) != std::string::npos, c.asked) << shown;
  if (*c.message) {
    EXPECT_THAT(shown, HasSubstr(std::string(c.message) + "\n"));
  }
  EXPECT_TRUE(r.pages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ErrorAnalysis, ErrorAnalysisQuestion,
    ::testing::Values(QuestionCase{"NoCalculatedProfile", false, true, "Y\n", false, ""},
                      QuestionCase{"AnswerNo", true, true, "N\n", true, ""},
                      QuestionCase{"AnswerBlank", true, true, "\n", true, ""},
                      QuestionCase{"NoWeightedPoint", true, false, "y\n", true, " No data available for error analysis"}),
    [](const auto& info) { return std::string(info.param.name); });

// Expected values of ranks 1..5 and the sorted observed values
// 2*expected + 0.5, with the two outer points one off that line.
struct FitCase {
  const char* name;
  std::vector<float> deltas;  // in point order
  const char* window;         // answers to the window questions
  float slope, intercept;
  friend std::ostream& operator<<(std::ostream& o, const FitCase& c) { return o << c.name; }
};

std::vector<float> expected5() {
  std::vector<float> e(5);
  expected_deltas(5, e);
  return e;
}

std::vector<float> five_deltas() {
  const auto e = expected5();
  // Shuffled, with two unweighted points among them.
  return {2 * e[2] + 0.5f, 2 * e[0] - 0.5f, kNone, 2 * e[4] + 1.5f, 2 * e[1] + 0.5f, kNone, 2 * e[3] + 0.5f};
}

float five_slope_all() {
  // Symmetric expected values: slope = sum(xy)/sum(x^2); the outliers add 2*e5.
  const auto e = expected5();
  float sxx = 0;
  for (float v : e) sxx += v * v;
  return 2.0f + 2.0f * e[4] / sxx;
}

class ErrorAnalysisFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ErrorAnalysisFit, PlotsAndPrintsTheFitOverTheWindow) {
  const FitCase& c = GetParam();
  CurrentHistogram h = with_deltas(c.deltas);
  ProfPlot pp;
  pp.pattern_xlabel = "2-Theta, deg        ";
  pp.pattern_range = {1.0f, static_cast<float>(c.deltas.size())};
  ProfileRun r(std::string("Y\n\n\n") + c.window + "\n");
  error_analysis_question(r.run.plotter, r.run.dialogue, pp, h, PlotOptions{});
  const std::string shown = r.run.console.str();
  EXPECT_THAT(shown, HasSubstr(" Range of expected deltas to be used for slope/intercept calculation: -2.00  2.00\n"));
  EXPECT_THAT(shown, HasSubstr(" New values ?(/ to accept) >"));
  std::smatch m;
  const std::regex fit(" The slope & intercept of the normal probability plot are( {3,}-?\\d+\\.\\d{4})( {3,}-?\\d+\\.\\d{4})\n");
  ASSERT_TRUE(std::regex_search(shown, m, fit)) << shown;
  EXPECT_EQ(m[1].length(), 10);
  EXPECT_EQ(m[2].length(), 10);
  EXPECT_NEAR(std::stof(m[1]), c.slope, 2e-4f);
  EXPECT_NEAR(std::stof(m[2]), c.intercept, 2e-4f);

  // The weighted points: expected values at their ranks, observed sorted.
  std::vector<float> weighted;
  for (float d : c.deltas)
    if (!std::isnan(d)) weighted.push_back(d);
  std::sort(weighted.begin(), weighted.end());
  const std::size_t n = weighted.size();
  std::vector<float> expected(n);
  expected_deltas(static_cast<int>(n), expected);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_FLOAT_EQ(h.PLOTY2[i], expected[i]) << i;
    EXPECT_NEAR(h.PLOTY1[i], weighted[i], 1e-5f) << i;
  }

  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  // Delta/sigma against the P plot's x, a joined line through every point.
  EXPECT_THAT(pages[0].texts_at(-0.7f, 7.6f, 0), ::testing::ElementsAre(h.subtitle + " Normalized Error Distr.  "));
  EXPECT_THAT(pages[0].texts_at(0.0f, -0.75f, 0), ::testing::ElementsAre("2-Theta, deg        "));
  EXPECT_THAT(pages[0].texts_at(-0.5f, 0.0f, 90), ::testing::ElementsAre("Observed Delta/Sigma"));
  const auto line = pages[0].lines(2);
  ASSERT_EQ(line.size(), 1u);
  ASSERT_EQ(line[0]->points.size(), c.deltas.size());
  // The probability plot: one plus mark per weighted point.
  EXPECT_THAT(pages[1].texts_at(-0.7f, 7.6f, 0), ::testing::ElementsAre(h.subtitle + " Normal Probability Plot  "));
  EXPECT_THAT(pages[1].texts_at(0.0f, -0.75f, 0), ::testing::ElementsAre("Expected Delta/Sigma"));
  EXPECT_THAT(pages[1].texts_at(-0.5f, 0.0f, 90), ::testing::ElementsAre("Observed Delta/Sigma"));
  EXPECT_EQ(pages[1].bars(2, 0.1f).size(), n);
}

INSTANTIATE_TEST_SUITE_P(
    ErrorAnalysis, ErrorAnalysisFit,
    ::testing::Values(FitCase{"OneWeightedPoint", {kNone, 1.5f, kNone}, "/", 0.0f, 0.0f},
                      FitCase{"FiveInDefaultWindow", five_deltas(), "/", five_slope_all(), 0.5f},
                      FitCase{"FiveNarrowWindow", five_deltas(), "-0.5 0.5", 2.0f, 0.5f},
                      FitCase{"EmptyWindow", five_deltas(), "3 4", 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorAnalysis, FiveExpectedValuesToTwoDecimals) {
  const auto e = expected5();
  const float want[5] = {-0.97f, -0.43f, 0.0f, 0.43f, 0.97f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(e[i], want[i], 0.005f) << i;
}

TEST(ErrorAnalysis, UnweightedPointsPlotAtZeroInTheDeltaSigmaPlot) {
  CurrentHistogram h = with_deltas(five_deltas());
  ProfPlot pp;
  pp.pattern_range = {1.0f, 7.0f};
  ProfileRun r("Y\n\n\n/\n");
  error_analysis_question(r.run.plotter, r.run.dialogue, pp, h, PlotOptions{});
  const auto pages = r.pages();
  ASSERT_EQ(pages.size(), 2u);
  const auto line = pages[0].lines(2);
  ASSERT_EQ(line.size(), 1u);
  // Points 3 and 6 have no weight: the line passes through y = 0 there.
  const float zero = line[0]->points[2].second;
  EXPECT_NEAR(line[0]->points[5].second, zero, test::kPageStep);
  for (int i : {0, 1, 3, 4, 6}) EXPECT_GT(std::fabs(line[0]->points[i].second - zero), 0.05f) << i;
}

}  // namespace
}  // namespace vesk
