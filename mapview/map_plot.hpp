// The section plot: contours, titles, settings block, atom labels and the cursor.
#pragma once
#include <functional>
#include <ostream>

#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/map_sampler.hpp"
#include "mapview/section.hpp"
#include "mapview/viewer_settings.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// Where the cursor keys of the plot come from: the position in world
// coordinates (on entry, where to put the cursor) and an upper-case key.
// Empty means the plot's own CURSORREAD; a test may play the user instead.
using CursorReader = std::function<void(float& x, float& y, char& key)>;

// The P command: samples the section from the sampler's map and plots it,
// labels the atoms near it and reads the cursor until X. A centre chosen with
// the cursor replaces CENTER after the plot is closed. Eight arguments: the
// plot, the experiment (store and unit), the map's facts, the settings, the
// sampler with its map and symmetry, the console, and a cursor a test may play.
void section_plot(Plotter& plot, RecordStore& store, int exp_unit, const MapFacts& facts, ViewerSettings& s,
                  MapSampler& sampler, std::ostream& console, const CursorReader& cursor = {});

// Marks and labels, in the open plot, every symmetry equivalent of every atom
// of the phase (within one cell of the section) that lies on the map square
// and within LABTHK of the section. Eight arguments: the plot, the experiment
// (store and unit) with the phase of the map's facts, the symmetry, the
// settings, the section grid drawn, and the console for record problems.
void ATOMLABEL(Plotter& plot, RecordStore& store, int exp_unit, const MapFacts& facts, const SymmetryOps& ops,
               const ViewerSettings& s, const SectionGrid& grid, std::ostream& console);

}  // namespace vesk
