// The error analysis after a pattern plot: delta/sigma against x and the normal probability plot.
#pragma once
#include <span>

#include "console/dialogue.hpp"
#include "patplot/histogram.hpp"
#include "patplot/plot_options.hpp"
#include "patplot/profplot.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// Run by the command loop right after pattern_plot: when the histogram has
// calculated intensities asks "Do you wish to see error analysis (Y/<N>)?"
// and on Y plots delta/sigma against the P plot's x, then the normal
// probability plot with its fitted line. Reuses the work arrays.
void error_analysis_question(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                             const PlotOptions& options);

// The normal probability plot of the n weighted delta/sigma values at the
// front of the histogram's PLOTY2: sorts them into PLOTY1, puts their
// expected values into PLOTY2, plots them under the histogram's title and
// subtitle and prints the slope and intercept of the line fitted over the
// window the user accepts.
void NPPLOT(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist, int n);

}  // namespace vesk
