/*
 * Turns a histogram's observed and calculated intensities into two plots and a printed line fit.
 * ERRCALC leaves one residual per point in PLOTY1 and packs the weighted ones at the front of
 * PLOTY2. The first plot reads PLOTY1 as it stands, and NPPLOT then overwrites both arrays, so
 * that plot has to be drawn before NPPLOT is called.
 */
#include "patplot/error_analysis.hpp"

#include <algorithm>
#include <vector>

#include "base/indexsort.hpp"
#include "console/layout.hpp"
#include "patplot/error_analysis_math.hpp"
#include "base/fixed_text.hpp"

namespace vesk {

void error_analysis_question(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                             const PlotOptions& options) {
  // Without a calculated profile there are no residuals to analyse.
  std::string answer(1, 'N');
  if (hist.CALCOK) {
    dialogue.ASKTEXT("Do you wish to see error analysis (Y/<N>)?", 0, answer);
    UPCASE(answer);
  }
  // After upcasing, a typed y counts as well; a blank reply or any other text ends here.
  if (answer != "Y") return;

  std::size_t n = static_cast<std::size_t>(std::max(hist.NPTS, 0));
  // The shortest array sets n, which keeps every span below within bounds even when NPTS is
  // larger.
  n = std::min({n, hist.HOBS.size(), hist.HCALC.size(), hist.HWGT.size(), hist.PLOTX.size()});
  hist.grow_work_arrays(n);  // PLOTX holds n already
  // These spans are taken only after the arrays have grown, because a reallocation would
  // invalidate them.
  const std::span<float> ploty1(hist.PLOTY1.data(), n), ploty2(hist.PLOTY2.data(), n);
  const int count = ERRCALC(std::span<const float>(hist.HOBS.data(), n), std::span<const float>(hist.HCALC.data(), n),
                            std::span<const float>(hist.HWGT.data(), n), ploty1, ploty2);
  if (count == 0) {
    write_line(dialogue.console(), "(' No data available for error analysis')");
    return;
  }

  ProfPlotArgs args;
  args.n1 = static_cast<int>(n);
  args.x1 = std::span<const float>(hist.PLOTX.data(), n);
  args.y1 = ploty1;
  args.xmin = profplot.pattern_range.lo;
  args.xmax = profplot.pattern_range.hi;
  args.options = options.PLOTOPT | kJoinedBit;
  args.title = hist.title;
  args.title2 = fixed(hist.subtitle, 40) + " Normalized Error Distr.  ";
  args.xlabel = profplot.pattern_xlabel;
  args.ylabel = "Observed Delta/Sigma";
  args.marker_word = hist.ORFLAGS;
  args.flags = std::span<const int>(hist.HFLAG.data(), std::min(n, hist.HFLAG.size()));
  profplot.PROFPLOT(plot, dialogue, args);

  // Passes count, not n: unweighted points hold a 0 in PLOTY1 but have no entry in PLOTY2.
  NPPLOT(plot, dialogue, profplot, hist, count);
}

void NPPLOT(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist, int n) {
  const std::span<float> ploty1 = hist.PLOTY1, ploty2 = hist.PLOTY2;
  n = std::clamp(n, 0, static_cast<int>(std::min(ploty1.size(), ploty2.size())));
  const std::size_t nu = static_cast<std::size_t>(n);
  std::vector<int> index(nu);
  INDEXSORT(n, ploty2.first(nu), index);
  // The sorted indices start at 1, hence the -1. Residuals 1, -1, 0.5 give index 2, 3, 1 and
  // PLOTY1 becomes -1, 0.5, 1.
  for (std::size_t i = 0; i < nu; ++i) ploty1[i] = ploty2[static_cast<std::size_t>(index[i] - 1)];
  // Overwrites the unsorted residuals, so it must follow the copy into PLOTY1. Rank i now pairs
  // PLOTY2[i-1] with PLOTY1[i-1].
  expected_deltas(n, ploty2.first(nu));

  ProfPlotArgs args;
  args.n1 = n;
  args.x1 = ploty2.first(nu);
  args.y1 = ploty1.first(nu);
  args.xmin = -5.0f;
  args.xmax = 5.0f;
  args.options = kPlusBit;
  args.title = hist.title;
  args.title2 = fixed(hist.subtitle, 40) + " Normal Probability Plot  ";
  args.xlabel = "Expected Delta/Sigma";
  args.ylabel = "Observed Delta/Sigma";
  profplot.PROFPLOT(plot, dialogue, args);

  std::ostream& out = dialogue.console();
  float a = -2.0f, b = 2.0f;
  write_line(out, "(' Range of expected deltas to be used for slope/','intercept calculation:',2F6.2)", a, b);
  dialogue.ASKREAL("New values ?(/ to accept)", 0, a);
  dialogue.ASKREAL("New XMAX?", 1, b);
  // Residuals that follow the unit normal distribution give a slope near 1 and an intercept near
  // 0.
  const LineFit fit = LINEFIT(ploty2.first(nu), ploty1.first(nu), a, b);
  write_line(out, "(' The slope & intercept of the normal probability plot',' are',2F10.4)", fit.slope,
             fit.intercept);
}

}  // namespace vesk
