// The section grid: the square of densities over which the contours are traced.
#pragma once
#include <ostream>
#include <vector>

#include "mapview/map_sampler.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The square grid of densities over which the contours are traced.
struct SectionGrid {
  // 1001 by 1001 points: a section as wide as a large cell at a grid fine
  // enough for a figure. The values are allocated for each section at its own size.
  static constexpr int kCapacity = 1002001;
  int K = 0;        // half-width in grid steps
  float step = 0;   // true grid interval, angstrom
  int Np = 0;       // points per side, 2K+1
  std::vector<float> values;  // Np*Np, horizontal index fastest
  float lowest = 0, highest = 0;
};

// Samples the section of the settings from the sampler's map; false (after its
// console message) when the grid would be too large or has no width, and then
// nothing is plotted. Points with no stored equivalent take 0, and
// lowest/highest include them. The map is read at the settings' interpolation order.
bool fill_section_grid(const ViewerSettings& s, MapSampler& sampler, SectionGrid& grid, std::ostream& console);

}  // namespace vesk
