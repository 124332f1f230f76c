// Density at any crystal point of the stored map, found through the crystal symmetry.
#pragma once
#include <array>
#include <cstddef>

#include "cryst/symmetry_ops.hpp"
#include "mapview/map_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// Samples one map through one symmetry operator set, as gemmi's grid owns its
// trilinear interpolation: the operators and the grid are converted into
// tables once per map read. It remembers which operator and centring vector
// placed the last point, so neighbouring points cost one try; one sampler
// lives for the whole run and keeps that memory across maps (it only decides
// which equivalent is tried first). Coordinates of any magnitude are reduced
// by lattice translations; a non-finite one is off the map.
class MapSampler {
 public:
  // A sampler with no map yet: every point is off the map.
  MapSampler();

  // Samples map through ops from now on; called after every map read, since
  // the tables follow the store's grid. Both must outlive their use here.
  void use_map(const MapStore& map, const SymmetryOps& ops);

  // 0: on the map, rho in the rescaled units of the store; 1: no stored
  // equivalent (or no map yet), rho 0.
  int SAMPLEMAP(const Vec3& point, float& rho);

  const MapStore& map() const { return *map_; }
  const SymmetryOps& ops() const { return *ops_; }

 private:
  // Everything the symmetry search needs, converted once: the operators as
  // exact small reals, the grid as reals and its reciprocals. A map store whose
  // counts cannot be trusted gives usable = false and every point is off the map.
  struct Tables {
    bool usable = false;
    int nops = 1, ncent = 1;
    bool centric = false;
    std::array<std::array<float, 12>, 24> op{};  // R column by column, then t as a fraction
    std::array<std::array<float, 3>, 4> cent{};
    std::array<float, 3> ndiv{}, inv_ndiv{}, nstart{}, last{};  // last = NSTEP - 1
    std::ptrdiff_t stride_y = 0, stride_z = 0;
  };
  static Tables make_tables(const MapStore& map, const SymmetryOps& ops);

  // Reduced grid coordinates g of a candidate point; false when it lies
  // beyond the stored points.
  bool on_map(float p0, float p1, float p2, std::array<float, 3>& g) const;
  // Trilinear interpolation of the stored values at reduced grid coordinates.
  float interpolate(const std::array<float, 3>& g) const;

  const MapStore* map_;
  const SymmetryOps* ops_;
  Tables t_;
  int op_ = 0;    // operator that placed the last point
  int cent_ = 0;  // centring vector that placed it
};

}  // namespace vesk
