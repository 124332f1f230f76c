// Density at any crystal point of the stored map, found through the crystal symmetry.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
//
// Two interpolations: trilinear through the 8 grid points around the point,
// and tricubic (Catmull-Rom) through the 4x4x4 around it. Catmull-Rom rather
// than a cubic B-spline: it passes through the stored values, so a point on a
// grid point reads the same at either order, and it needs only those 64
// values, while a B-spline first needs its coefficients solved over the whole
// symmetry-expanded cell. It follows every polynomial of up to second degree
// in each coordinate exactly (x*y*z, x*x*y, but not x*x*x) and is smooth
// across grid planes, which is what takes the corners off the contours.
class MapSampler {
 public:
  // A sampler with no map yet: every point is off the map.
  MapSampler();

  // Samples map through ops from now on; called after every map read, since
  // the tables follow the store's grid. Both must outlive their use here.
  void use_map(const MapStore& map, const SymmetryOps& ops);

  // 0: on the map, rho in the rescaled units of the store; 1: no stored
  // equivalent (or no map yet), rho 0. order is the interpolation: 1
  // trilinear, 3 tricubic. The equivalent of the point is found as for
  // trilinear; a tricubic point whose 4x4x4 grid points do not all have a
  // stored equivalent (near the faces of a map that does not cover the
  // asymmetric unit with room to spare) is interpolated trilinearly.
  int SAMPLEMAP(const Vec3& point, float& rho, int order = 1);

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
  // Catmull-Rom interpolation at reduced grid coordinates over the stored box
  // with its halo; false when a grid point of nonzero weight has no stored equivalent.
  bool interpolate_cubic(const std::array<float, 3>& g, float& d);

  // The stored box with one more plane of grid points on each face, each
  // found through the symmetry: what tricubic interpolation reads. Made at
  // the first tricubic point of each map, so a run at trilinear order never
  // pays for it. kNoEquivalent (a value the store never holds) marks a grid
  // point with no stored equivalent.
  static constexpr int16_t kNoEquivalent = -32768;
  void make_halo();
  // Stored value of the grid point at box offsets (x, y, z), found through
  // the symmetry in whole numbers; kNoEquivalent when no operation carries it
  // onto a grid point of the box.
  int16_t equivalent_value(int x, int y, int z);

  const MapStore* map_;
  const SymmetryOps* ops_;
  Tables t_;
  int op_ = 0;    // operator that placed the last point
  int cent_ = 0;  // centring vector that placed it
  std::vector<int16_t> halo_;  // (NSTEP+2) per axis, x fastest; empty until needed
  std::ptrdiff_t halo_y_ = 0, halo_z_ = 0;
  int halo_op_ = 0;  // operation (operator, centring, sign) that placed the last halo point
};

}  // namespace vesk
