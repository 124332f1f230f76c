#include "patplot/rdf_plot.hpp"

#include <algorithm>
#include <vector>

#include "console/layout.hpp"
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

// RDFTRANS with its question: the grid becomes r from 0 to rmax, the values D(r).
float rdf_transform(Dialogue& dialogue, std::span<float> grid, std::span<float> values) {
  float rmax = 10.0f;
  dialogue.ASKREAL("Enter maximum radial distance (default=10.0)", 0, rmax);
  RDFTRANS(grid, values, rmax);
  return rmax;
}

}  // namespace

void radial_distributions(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                          const PlotOptions& options, RdfMemory& memory) {
  std::ostream& out = dialogue.console();
  const HistogramHeader& h = hist.header;
  std::size_t n = static_cast<std::size_t>(std::max(hist.NPTS, 0));
  n = std::min({n, hist.HX.size(), hist.HOBS.size(), hist.HCALC.size()});
  if (!hist.CALCOK) return;
  hist.PLOTX.resize(std::max(hist.PLOTX.size(), n));
  hist.PLOTY1.resize(std::max(hist.PLOTY1.size(), n));
  hist.PLOTY2.resize(std::max(hist.PLOTY2.size(), n));
  const std::span<const float> hx(hist.HX.data(), n), hobs(hist.HOBS.data(), n), hcalc(hist.HCALC.data(), n);
  const std::span<const int> hflag(hist.HFLAG.data(), std::min(n, hist.HFLAG.size()));
  const std::span<float> plotx(hist.PLOTX.data(), n), ploty1(hist.PLOTY1.data(), n),
      ploty2(hist.PLOTY2.data(), n);
  const int npts = static_cast<int>(n);

  std::vector<float> grid(NQBINS);
  std::string both(1, ' ');
  dialogue.ASKTEXT("Do you want obsd. & calcd. radial distributions (Y/<N>)?", 1, both);
  UPCASE(both);
  float rmax = 10.0f;
  dialogue.ASKREAL("Enter maximum radial distance (default=10.0)", 0, rmax);

  std::string subtitle = hist.subtitle;
  subtitle.resize(40, ' ');
  ProfPlotArgs q;
  q.n1 = npts;
  q.x1 = plotx;
  q.y1 = ploty1;
  q.options = options.PLOTOPT;
  q.title = hist.title;
  q.xlabel = "Q, 1/A              ";

  ProfPlotArgs r;
  r.n1 = NQBINS;
  r.x1 = grid;
  r.xmin = 0.0f;
  r.title = hist.title;
  r.title2 = subtitle + " Radial dist. function    ";
  r.xlabel = "radius, A           ";
  r.ylabel = "D(r), arb. units    ";

  if (both != "Y") {
    std::vector<float> smoothed(NQBINS);
    write_line(out, "(' Radial distribution from deltas will be plotted')");
    const float factor = ask_smoothing(dialogue, 0, memory.residual_factor);
    write_line(out, "(' Converting data to Q, rebinning and smoothing')");
    const QRange qr = QRESID(h, hx, hobs, hcalc, hflag, factor, plotx, ploty1, grid, smoothed);

    q.xmin = qr.qmin;
    q.xmax = qr.qmax;
    q.n2 = NQBINS;
    q.x2 = grid;
    q.y2 = smoothed;
    q.title2 = subtitle + " Residual intensities     ";
    q.ylabel = "Q*M(Q)*(Yo-Yc)(Q)   ";
    profplot.PROFPLOT(plot, dialogue, q);

    rmax = rdf_transform(dialogue, grid, smoothed);
    r.y1 = smoothed;
    r.xmax = rmax;
    r.options = kJoinedBit | (options.PLOTOPT & kCursorBit);
    profplot.PROFPLOT(plot, dialogue, r);
    return;
  }

  std::vector<float> dobs(NQBINS), dcalc(NQBINS);
  write_line(out, "(' Radial distributions from observed and calculated patterns will be plotted')");
  const int ncoef = rdf_background_count(h);
  if (h.BGTYPE == 3 || h.BGTYPE == 9) {
    write_line(out, "(' Smooth part of refined background will be subtracted')");
  } else {
    write_line(out, "(' Refined background will be subtracted')");
  }

  float factor = ask_smoothing(dialogue, 1, memory.obscalc_factor);
  write_line(out, "(' Converting data to Q, rebinning and smoothing')");
  const QRange qr = QMODIFY(h, ncoef, hx, hobs, hflag, factor, plotx, ploty1, grid, dobs);
  rdf_transform(dialogue, grid, dobs);
  factor = ask_smoothing(dialogue, 1, memory.obscalc_factor);
  write_line(out, "(' Converting data to Q, rebinning and smoothing')");
  QMODIFY(h, ncoef, hx, hcalc, hflag, factor, plotx, ploty2, grid, dcalc);
  rmax = rdf_transform(dialogue, grid, dcalc);

  q.xmin = qr.qmin;
  q.xmax = qr.qmax;
  q.n2 = options.DIFFON ? -npts : npts;
  q.x2 = plotx;
  q.y2 = ploty2;
  q.title2 = subtitle + " Modified intensities     ";
  q.ylabel = "Q*M(Q)*Y(Q)          ";
  profplot.PROFPLOT(plot, dialogue, q);

  r.y1 = dobs;
  r.n2 = options.DIFFON ? -NQBINS : NQBINS;
  r.x2 = grid;
  r.y2 = dcalc;
  r.xmax = rmax;
  r.options = options.PLOTOPT;
  profplot.PROFPLOT(plot, dialogue, r);
}

}  // namespace vesk
