// Section geometry: orientation of the plane and sampling of the map through symmetry.
#pragma once
#include <ostream>
#include <vector>

#include "console/dialogue.hpp"
#include "cryst/symmetry_ops.hpp"
#include "mapview/map_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The V command's six questions, repeated until u and v are usable.
void ask_orientation(Dialogue& dialogue, Vec3f& u, Vec3f& v);

// The plot-axes-to-crystal matrix: columns are the fractional components of
// one angstrom along the plot horizontal (u), vertical and normal (u x v).
Mat3f ORIENT(const Vec3f& u, const Vec3f& v, const Vec3f& abc, const Vec3f& angles, std::ostream& console);

struct SectionGrid;

// Density at any crystal point from the stored part of the map. Remembers
// which operator and centring vector placed the last point, so neighbouring
// points cost one try; one sampler lives for the whole run. Coordinates of any
// magnitude are reduced by lattice translations; a non-finite one is off the map.

class MapSampler {
 public:
  // 0: on the map, rho in the rescaled units of the store; 1: no stored
  // equivalent, rho 0.
  int SAMPLEMAP(const MapStore& map, const SymmetryOps& ops, const Vec3f& point, float& rho);

 private:
  friend bool fill_section_grid(const ViewerSettings&, const MapStore&, const SymmetryOps&, MapSampler&,
                                SectionGrid&, std::ostream&);
  int op_ = 0;
  int cent_ = 0;
};

// The square grid of densities over which the contours are traced.
struct SectionGrid {
  static constexpr int kCapacity = 20000;
  int K = 0;        // half-width in grid steps
  float step = 0;   // true grid interval, angstrom
  int Np = 0;       // points per side, 2K+1
  std::vector<float> values;  // Np*Np, horizontal index fastest
  float lowest = 0, highest = 0;
};

// Samples the section of the settings; false (after its console message) when
// the grid would be too large or has no width, and then nothing is plotted.
// Points with no stored equivalent take 0, and lowest/highest include them.
bool fill_section_grid(const ViewerSettings& s, const MapStore& map, const SymmetryOps& ops, MapSampler& sampler,
                       SectionGrid& grid, std::ostream& console);

}  // namespace vesk
