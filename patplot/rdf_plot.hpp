// The R command: radial distribution functions D(r) of the current histogram.
#pragma once
#include "console/dialogue.hpp"
#include "patplot/histogram.hpp"
#include "patplot/plot_options.hpp"
#include "patplot/profplot.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// The smoothing factor last answered in each variant of the R command, kept
// for the whole run (0 means the default of 10).
struct RdfMemory {
  float residual_factor = 0.0f;  // D(r) of observed - calculated
  float obscalc_factor = 0.0f;   // D(r) of the observed and the calculated patterns
};

// Asks which variant is wanted, converts the profiles to Q, smooths and
// transforms them, and plots the modified intensities against Q and then
// D(r) against r. The command loop calls it only when CALCOK is set (it
// prints its own two lines otherwise). Overwrites the work arrays.
void radial_distributions(Plotter& plot, Dialogue& dialogue, ProfPlot& profplot, CurrentHistogram& hist,
                          const PlotOptions& options, RdfMemory& memory);

}  // namespace vesk
