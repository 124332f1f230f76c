// The P command's plot: the current histogram's observed, calculated and difference profiles.
#pragma once
#include "console/dialogue.hpp"
#include "patplot/histogram.hpp"
#include "patplot/plot_options.hpp"
#include "patplot/profplot.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// Fills the work arrays PLOTX, PLOTY1 and PLOTY2 of the current histogram,
// labels the axes by its x quantity and plot options, and runs the plot
// series until the user asks for no further plot. The command loop calls it
// only when a histogram is current; the error analysis question follows.
// The x label and the default X range stay in `profplot` for that analysis.
void pattern_plot(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                  const PlotOptions& options);

}  // namespace vesk
