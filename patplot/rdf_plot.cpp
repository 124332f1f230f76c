#include "patplot/rdf_plot.hpp"

#include <algorithm>
#include <vector>

#include "console/layout.hpp"
#include "base/fixed_text.hpp"
#include "patplot/rdf_math.hpp"

namespace vesk {

namespace {

// Asks for the smoothing factor, starting from the one last answered in this
// variant, and remembers the answer. Padding 512 bins to more than 2048
// values is refused. Returns the factor to use: the answer, or 10 when it is
// not positive.
float ask_smoothing(Dialogue& dialogue, int mode, float& remembered) {
  float s = remembered;
  while (true) {
    dialogue.ASKREAL("Enter smoothing factor (default = 10)", mode, s);
    if (smoothing_factor_allowed(s)) break;
    write_line(dialogue.console(), "(' Smoothing factor must not exceed ',I3,' - try again')",
               static_cast<int>(MAXSMOOTH));
    s = remembered;
    mode = 0;
  }
  remembered = s;
  return s > 0.0f ? s : 10.0f;
}

// The question of RDFTRANS: the largest radius of D(r).
float ask_rmax(Dialogue& dialogue) {
  float rmax = 10.0f;
  dialogue.ASKREAL("Enter maximum radial distance (default=10.0)", 0, rmax);
  return rmax;
}

// RDFTRANS with its question: the grid becomes r from 0 to rmax, the values D(r).
float rdf_transform(Dialogue& dialogue, std::span<float> grid, std::span<float> values) {
  const float rmax = ask_rmax(dialogue);
  RDFTRANS(grid, values, rmax);
  return rmax;
}

// What both variants of the R command work with: the first n points of the
// histogram and its work arrays, the Q grid, and the two plots it shows.
struct RdfRun {
  Plotter& plot;
  Dialogue& dialogue;
  ProfPlot& profplot;
  const CurrentHistogram& hist;
  std::span<float> plotx, ploty1, ploty2;
  std::string subtitle;  // the histogram's 40 characters that the captions follow
  std::vector<float> grid = std::vector<float>(NQBINS);
  ProfPlotArgs q = {};  // modified intensities against Q
  ProfPlotArgs r = {};  // D(r) against r
};

// D(r) of the residual observed - calculated, smoothed with the factor of
// this variant: its modified intensities, then D(r).
void residual_rdf(RdfRun& run, const PlotOptions& options, RdfMemory& memory) {
  std::vector<float> smoothed(NQBINS);
  write_line(run.dialogue.console(), "(' Radial distribution from deltas will be plotted')");
  const float factor = ask_smoothing(run.dialogue, 0, memory.residual_factor);
  write_line(run.dialogue.console(), "(' Converting data to Q, rebinning and smoothing')");
  const QRange qr = QRESID(run.hist, factor, {run.plotx, run.ploty1, run.grid, smoothed});

  ProfPlotArgs& q = run.q;
  q.xmin = qr.qmin;
  q.xmax = qr.qmax;
  q.n2 = NQBINS;
  q.x2 = run.grid;
  q.y2 = smoothed;
  q.title2 = run.subtitle + " Residual intensities     ";
  q.ylabel = "Q*M(Q)*(Yo-Yc)(Q)   ";
  run.profplot.PROFPLOT(run.plot, run.dialogue, q);

  ProfPlotArgs& r = run.r;
  r.xmax = rdf_transform(run.dialogue, run.grid, smoothed);
  r.y1 = smoothed;
  r.options = kJoinedBit | (options.PLOTOPT & kCursorBit);
  run.profplot.PROFPLOT(run.plot, run.dialogue, r);
}

// D(r) of the observed and of the calculated pattern, each less the smooth
// part of the refined background, with the difference curves when asked for.
void obscalc_rdf(RdfRun& run, const PlotOptions& options, RdfMemory& memory) {
  std::ostream& out = run.dialogue.console();
  const HistogramHeader& h = run.hist.header;
  std::vector<float> dobs(NQBINS), dcalc(NQBINS);
  write_line(out, "(' Radial distributions from observed and calculated patterns will be plotted')");
  const int ncoef = rdf_background_count(h);
  if (h.BGTYPE == 3 || h.BGTYPE == 9) {
    write_line(out, "(' Smooth part of refined background will be subtracted')");
  } else {
    write_line(out, "(' Refined background will be subtracted')");
  }
  const std::span<const float> hobs(run.hist.HOBS.data(), run.plotx.size()),
      hcalc(run.hist.HCALC.data(), run.plotx.size());

  // Each pattern is asked its smoothing factor and a maximum radius, in
  // that order, as macro files answer them. The two curves are compared
  // point by point on one r axis, so both are transformed on the r grid of
  // the last radius answered, the one the plot's range is set by.
  float factor = ask_smoothing(run.dialogue, 1, memory.obscalc_factor);
  write_line(out, "(' Converting data to Q, rebinning and smoothing')");
  const QRange qr = QMODIFY(run.hist, hobs, ncoef, factor, {run.plotx, run.ploty1, run.grid, dobs});
  std::vector<float> obs_grid = run.grid;
  ask_rmax(run.dialogue);
  factor = ask_smoothing(run.dialogue, 1, memory.obscalc_factor);
  write_line(out, "(' Converting data to Q, rebinning and smoothing')");
  QMODIFY(run.hist, hcalc, ncoef, factor, {run.plotx, run.ploty2, run.grid, dcalc});
  const float rmax = ask_rmax(run.dialogue);
  RDFTRANS(obs_grid, dobs, rmax);
  RDFTRANS(run.grid, dcalc, rmax);

  const int npts = static_cast<int>(run.plotx.size());
  ProfPlotArgs& q = run.q;
  q.xmin = qr.qmin;
  q.xmax = qr.qmax;
  q.n2 = options.DIFFON ? -npts : npts;
  q.x2 = run.plotx;
  q.y2 = run.ploty2;
  q.title2 = run.subtitle + " Modified intensities     ";
  q.ylabel = "Q*M(Q)*Y(Q)          ";
  run.profplot.PROFPLOT(run.plot, run.dialogue, q);

  ProfPlotArgs& r = run.r;
  r.y1 = dobs;
  r.n2 = options.DIFFON ? -NQBINS : NQBINS;
  r.x2 = run.grid;
  r.y2 = dcalc;
  r.xmax = rmax;
  r.options = options.PLOTOPT;
  run.profplot.PROFPLOT(run.plot, run.dialogue, r);
}

}  // namespace

void radial_distributions(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                          const PlotOptions& options, RdfMemory& memory) {
  std::size_t n = static_cast<std::size_t>(std::max(hist.NPTS, 0));
  n = std::min({n, hist.HX.size(), hist.HOBS.size(), hist.HCALC.size()});
  if (!hist.CALCOK) return;
  hist.grow_work_arrays(n);
  RdfRun run{plot, dialogue, profplot, hist, std::span<float>(hist.PLOTX.data(), n),
             std::span<float>(hist.PLOTY1.data(), n), std::span<float>(hist.PLOTY2.data(), n),
             fixed(hist.subtitle, 40)};

  std::string both(1, ' ');
  dialogue.ASKTEXT("Do you want obsd. & calcd. radial distributions (Y/<N>)?", 1, both);
  UPCASE(both);
  // Macro files answer this question too; the radius used is the last one
  // asked by the variant itself.
  float rmax = 10.0f;
  dialogue.ASKREAL("Enter maximum radial distance (default=10.0)", 0, rmax);

  run.q.n1 = static_cast<int>(n);
  run.q.x1 = run.plotx;
  run.q.y1 = run.ploty1;
  run.q.options = options.PLOTOPT;
  run.q.title = hist.title;
  run.q.xlabel = "Q, 1/A              ";
  run.r.n1 = NQBINS;
  run.r.x1 = run.grid;
  run.r.xmin = 0.0f;
  run.r.title = hist.title;
  run.r.title2 = run.subtitle + " Radial dist. function    ";
  run.r.xlabel = "radius, A           ";
  run.r.ylabel = "D(r), arb. units    ";

  if (both != "Y") {
    residual_rdf(run, options, memory);
  } else {
    obscalc_rdf(run, options, memory);
  }
}

}  // namespace vesk
