// The shaded section: the colour ramps, the section grid as a colour image, and its colour bar.
#pragma once
#include <array>
#include <memory>

#include "mapview/section.hpp"
#include "mapview/viewer_settings.hpp"
#include "plot/plot_image.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// The densities a section's colours span.
struct ShadeScale {
  float low = 0, high = 1;  // densities of the ramp's first and last colour
  float floor = 0;          // the lowest density plotted: anything below shows as this
  bool diverging = false;   // blue-white-red about zero rather than white to dark blue
};

// From the lowest plotted density (RHOLOW, or the section's lowest value when
// that is higher) to the section's highest. A section plotted from below zero
// (a difference map) gets the diverging ramp, white at zero and reaching as
// far below zero as above, so that equal colours mean equal densities of
// either sign; otherwise the sequential ramp spans the plotted range.
ShadeScale shade_scale(const ViewerSettings& s, const SectionGrid& grid);

// The ramp's colour at t from 0 (low) to 1 (high).
ImageColour ramp_colour(bool diverging, float t);

// The section grid as an image of one cell per grid square, (Np-1) by
// (Np-1), so that the image fills the map square exactly; each cell has the
// colour of the density at its centre, the mean of its four corners.
std::shared_ptr<PlotImage> section_image(const SectionGrid& grid, const ShadeScale& scale);

// The five densities the colour bar names, from low to high in quarters.
std::array<float, 5> colour_bar_values(const ShadeScale& scale);

// Draws the section image over the map square 0..W (under everything drawn after it).
void draw_section_image(Plotter& plot, const SectionGrid& grid, const ShadeScale& scale);

// The colour bar beside the map, below the settings block: its heading, the
// ramp in a thin frame, and ticks with the densities of colour_bar_values.
void colour_bar(Plotter& plot, const ShadeScale& scale, float W);

}  // namespace vesk
