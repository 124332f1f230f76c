/*
 * Turns the current histogram and the plot options into one argument block and runs the plot
 * series on it. The usable point count is settled first, then the work arrays are prepared, then
 * labels, caption and the second curve's signed length are chosen. Curve data go in as views of
 * the histogram's arrays, so these must not be resized while the plot runs.
 */
#include "patplot/pattern_plot.hpp"

#include <algorithm>

#include "base/fixed_text.hpp"

namespace vesk {

void pattern_plot(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                  const PlotOptions& options) {
  const HistogramHeader& h = hist.header;
  // The loader sizes every array to NPTS; a shorter one limits the plot.
  std::size_t n = static_cast<std::size_t>(std::max(hist.NPTS, 0));
  n = std::min({n, hist.HX.size(), hist.HOBS.size(), hist.HCALC.size(), hist.HINC.size()});
  // The spans below view n elements of PLOTX, PLOTY1 and PLOTY2, so these arrays must hold that
  // many first.
  hist.grow_work_arrays(n);
  const XRange range = PLOTPREP(options, hist);
  profplot.pattern_range = range;

  const char kind = h.xkind();
  // DSPACE outranks the histogram's own x quantity. An unknown quantity matches no branch and
  // leaves the previous plot's label.
  if (options.DSPACE) {
    profplot.pattern_xlabel = "D-spacing, A        ";
  } else if (kind == 'T') {
    profplot.pattern_xlabel = "TOF, msec           ";
  } else if (kind == 'C') {
    profplot.pattern_xlabel = "2-Theta, deg        ";
  } else if (kind == 'E') {
    profplot.pattern_xlabel = "Energy, keV         ";
  }
  std::string ylabel;
  if (options.SQRTON) {
    // The label field holds 20 characters: the longest label is abbreviated.
    if (options.NORMON) {
      ylabel = kind == 'T' ? "sqrt(Norm.cnt/musec)" : "sqrt(Norm. Counts)  ";
    } else {
      ylabel = kind == 'T' ? "sqrt(Counts/musec.) " : "sqrt(Counts)        ";
    }
  } else if (options.NORMON) {
    ylabel = kind == 'T' ? "Norm. count/musec.  " : "Norm. Counts        ";
  } else {
    ylabel = kind == 'T' ? "Counts/musec.       " : "Counts              ";
  }

  const int npts = static_cast<int>(n);
  std::string caption = " Observed Profile         ";
  int n2 = 0;
  // The sign of n2 tells the two kinds of second curve apart: 500 points give -500 with
  // differences, 500 with a calculated profile, 0 with neither. DIFFON is tested first, so it wins
  // when CALCOK also holds.
  if (options.DIFFON) {
    caption = " Obsd. and Diff. Profiles ";
    n2 = -npts;
  } else if (hist.CALCOK) {
    caption = " Obsd. and Calc. Profiles ";
    n2 = npts;
  }

  ProfPlotArgs args;
  args.n1 = npts;
  args.x1 = std::span<const float>(hist.PLOTX.data(), n);
  args.y1 = std::span<const float>(hist.PLOTY1.data(), n);
  args.xmin = range.lo;
  args.xmax = range.hi;
  args.n2 = n2;
  args.x2 = args.x1;
  args.y2 = std::span<const float>(hist.PLOTY2.data(), n);
  args.options = options.PLOTOPT;
  args.title = hist.title;
  args.title2 = fixed(hist.subtitle, 40) + caption;
  args.xlabel = profplot.pattern_xlabel;
  args.ylabel = ylabel;
  args.marker_word = options.MARKON ? hist.ORFLAGS : 0;
  args.flags = std::span<const int>(hist.HFLAG.data(), std::min(n, hist.HFLAG.size()));
  args.sqrt_scale = options.SQRTON;
  // The agreement factors come from the profile file's own values (with the
  // background, on its scale), whatever the plot subtracts or divides; they
  // need a calculated profile.
  const FitProfile fit{args.x1, std::span<const float>(hist.HOBS.data(), n),
                       std::span<const float>(hist.HCALC.data(), n),
                       std::span<const float>(hist.HWGT.data(), std::min(n, hist.HWGT.size())), args.flags};
  args.legend = options.FITON;
  // args keeps only the address of fit, which stays valid until PROFPLOT has returned.
  if (options.FITON && hist.CALCOK) args.fit = &fit;
  profplot.PROFPLOT(plot, dialogue, args);
}

}  // namespace vesk
