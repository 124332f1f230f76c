// The map viewer RHOVIEW: start-up and command loop.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "mapview/map_store.hpp"
#include "mapview/viewer_settings.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// Runs RHOVIEW on the given command line with the keyboard and console
// streams; returns at the end of the run (Q) and throws RunStop for every
// other end. screens names the PGPLOT devices of the two screen options.
void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console);
void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console,
                  const ScreenDevices& screens);

// The I command's levels: NCONT levels CINT apart from the largest multiple of
// CINT not above RHOLOW (one level when the range holds at most one interval).
// Sets RHOTOP to RHOMAX.
void levels_from_interval(ViewerSettings& s, float RHOMAX);

// Turns the plot axes (columns of PLOTMAT) about plot axis X, Y or Z by an
// angle in degrees; false, with PLOTMAT unchanged, for any other axis letter.
bool rotate_plot_axes(Mat3& PLOTMAT, char axis, float angle);

// The settings listing of the L command.
void list_settings(std::ostream& console, const ViewerSettings& s, const MapFacts& facts, const MapStore& map);

// The help listing of the ? command.
void rhoview_help(std::ostream& console);

}  // namespace vesk
