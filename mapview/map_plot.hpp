// The section plot: contours, titles, settings block, atom labels and the cursor.
#pragma once
#include <ostream>

#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/map_store.hpp"
#include "mapview/section.hpp"
#include "mapview/viewer_settings.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// The P command: samples and plots the section, labels the atoms near it and
// reads the cursor until X. A centre chosen with the cursor replaces CENTER
// after the plot is closed.
void section_plot(Plotter& plot, RecordStore& store, int exp_unit, const MapFacts& facts, ViewerSettings& s,
                  const MapStore& map, const SymmetryOps& ops, MapSampler& sampler, std::ostream& console);

}  // namespace vesk
