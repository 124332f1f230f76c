// A Fourier map held as 16-bit values on its own grid.
#pragma once
#include <array>
#include <cstdint>

#include "base/bulk_vector.hpp"

namespace vesk {

// One instance lives in the map viewer's main; every map read overwrites it.
// The point with zero-based grid offsets (x, y, z) from the first stored point
// is MAPVAL[z*NSTEP[0]*NSTEP[1] + y*NSTEP[0] + x]; its fractional coordinate
// along x is (NSTART[0] + x) / NDIV[0], and likewise for y and z.
struct MapStore {
  static constexpr std::size_t kCapacity = 5000000;

  float RHOMIN = 0;  // lowest density after rescaling
  float RHOMAX = 0;  // highest density after rescaling
  float RHORNG = 0;  // RHOMAX - RHOMIN
  std::array<int, 3> NDIV{};    // grid divisions of the cell edges, x y z
  std::array<int, 3> NSTART{};  // grid index of the first stored point, x y z
  std::array<int, 3> NSTEP{};   // stored grid points, x y z
  BulkVector<int16_t> MAPVAL;  // -32767 at RHOMIN .. +32767 at RHOMAX

  // The density a stored value stands for.
  float density(float v) const { return RHOMIN + (v / 32767.0f + 1.0f) * RHORNG / 2.0f; }
};

}  // namespace vesk
