// Density at any crystal point of the stored map, found through the crystal symmetry.
#include "mapview/map_sampler.hpp"

#include <cmath>
#include <cstdint>

namespace vesk {

namespace {

// What a sampler samples before the first map is read: nothing is on it.
const MapStore kNoMap{};
const SymmetryOps kNoOps{};

constexpr float kExactRange = 8388608.0f;  // 2^23: below it g - q*NDIV is exact

// Reduces a grid coordinate r into [0, NDIV). Exact: below 2^23 the multiple
// q*NDIV is an exact integer within a factor two of r, so the subtraction is
// exact (the quotient may be one off near a multiple, which the two tests fix).
inline float wrap(float r, float ndiv, float inv_ndiv) {
  if (std::fabs(r) < kExactRange) {
    r -= std::floor(r * inv_ndiv) * ndiv;
  } else {
    r = std::fmod(r, ndiv);  // exact for any finite magnitude
  }
  if (r < 0.0f) r += ndiv;
  if (r >= ndiv) r -= ndiv;  // only when r + ndiv rounded up to ndiv: then r = 0
  return r + 0.0f;           // no negative zero
}

// Grid coordinate of fractional x along one axis, relative to the first stored
// point and reduced by lattice translations. False when x is not finite or the
// reduced value lies beyond the stored points.
inline bool reduce(float x, float ndiv, float inv_ndiv, float nstart, float last, float& g) {
  float r = x * ndiv - nstart;
  if (!(std::fabs(r) < kExactRange)) {
    // A coordinate so large that x*NDIV loses its fraction or overflows:
    // drop whole cells first (exact), then place it on the grid.
    if (!std::isfinite(x)) return false;
    r = std::fmod(x, 1.0f) * ndiv - nstart;
    if (!std::isfinite(r)) return false;
  }
  r = wrap(r, ndiv, inv_ndiv);
  if (!(r <= last)) return false;
  g = r;
  return true;
}

}  // namespace

MapSampler::MapSampler() : map_(&kNoMap), ops_(&kNoOps) {}

void MapSampler::use_map(const MapStore& map, const SymmetryOps& ops) {
  map_ = &map;
  ops_ = &ops;
  t_ = make_tables(map, ops);
}

MapSampler::Tables MapSampler::make_tables(const MapStore& map, const SymmetryOps& ops) {
  Tables t;
  long long points = 1;
  for (int k = 0; k < 3; ++k) {
    if (map.NDIV[k] < 1 || map.NSTEP[k] < 1) return t;
    points *= map.NSTEP[k];
    if (points > static_cast<long long>(map.MAPVAL.size())) return t;
    t.ndiv[k] = static_cast<float>(map.NDIV[k]);
    t.inv_ndiv[k] = 1.0f / t.ndiv[k];
    t.nstart[k] = static_cast<float>(map.NSTART[k]);
    t.last[k] = static_cast<float>(map.NSTEP[k] - 1);
  }
  t.stride_y = map.NSTEP[0];
  t.stride_z = static_cast<std::ptrdiff_t>(map.NSTEP[0]) * map.NSTEP[1];
  t.nops = ops.NOPS < 1 ? 1 : (ops.NOPS > 24 ? 24 : ops.NOPS);
  t.ncent = ops.NCENT < 1 ? 1 : (ops.NCENT > 4 ? 4 : ops.NCENT);
  t.centric = ops.ICENTR == 1;
  for (int k = 0; k < t.nops; ++k) {
    for (int e = 0; e < 9; ++e) t.op[k][e] = static_cast<float>(ops.SYMOP[k][e]);
    for (int i = 0; i < 3; ++i) t.op[k][9 + i] = static_cast<float>(ops.SYMOP[k][9 + i]) / 12.0f;
  }
  for (int m = 0; m < t.ncent; ++m) t.cent[m] = ops.CENTV[m];
  t.usable = true;
  return t;
}

bool MapSampler::on_map(float p0, float p1, float p2, std::array<float, 3>& g) const {
  return reduce(p0, t_.ndiv[0], t_.inv_ndiv[0], t_.nstart[0], t_.last[0], g[0]) &&
         reduce(p1, t_.ndiv[1], t_.inv_ndiv[1], t_.nstart[1], t_.last[1], g[1]) &&
         reduce(p2, t_.ndiv[2], t_.inv_ndiv[2], t_.nstart[2], t_.last[2], g[2]);
}

// A corner of zero weight is not read, so a point on the last stored plane
// never reaches beyond the store.
float MapSampler::interpolate(const std::array<float, 3>& g) const {
  const int i1 = static_cast<int>(g[0]), i2 = static_cast<int>(g[1]), i3 = static_cast<int>(g[2]);
  const float f1 = g[0] - static_cast<float>(i1);
  const float f2 = g[1] - static_cast<float>(i2);
  const float f3 = g[2] - static_cast<float>(i3);
  const std::ptrdiff_t dx = f1 > 0.0f ? 1 : 0;
  const std::ptrdiff_t dy = f2 > 0.0f ? t_.stride_y : 0;
  const std::ptrdiff_t dz = f3 > 0.0f ? t_.stride_z : 0;
  const int16_t* v = map_->MAPVAL.data() + i1 + t_.stride_y * i2 + t_.stride_z * i3;
  const float wx0 = 1.0f - f1, wy0 = 1.0f - f2, wz0 = 1.0f - f3;
  const float d = static_cast<float>(v[0]) * wx0 * wy0 * wz0 + static_cast<float>(v[dx]) * f1 * wy0 * wz0 +
                  static_cast<float>(v[dy]) * wx0 * f2 * wz0 + static_cast<float>(v[dx + dy]) * f1 * f2 * wz0 +
                  static_cast<float>(v[dz]) * wx0 * wy0 * f3 + static_cast<float>(v[dx + dz]) * f1 * wy0 * f3 +
                  static_cast<float>(v[dy + dz]) * wx0 * f2 * f3 +
                  static_cast<float>(v[dx + dy + dz]) * f1 * f2 * f3;
  return d;
}

int MapSampler::SAMPLEMAP(const Vec3& point, float& rho) {
  rho = 0.0f;
  if (!t_.usable) return 1;
  // A non-finite point has no place in the cell.
  if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return 1;
  int k = op_ < t_.nops && op_ >= 0 ? op_ : 0;
  const int m0 = cent_ < t_.ncent && cent_ >= 0 ? cent_ : 0;
  std::array<float, 3> g{};
  for (int n = 0; n < t_.nops; ++n) {
    const std::array<float, 12>& o = t_.op[k];
    const float x0 = o[0] * point[0] + o[3] * point[1] + o[6] * point[2] + o[9];
    const float x1 = o[1] * point[0] + o[4] * point[1] + o[7] * point[2] + o[10];
    const float x2 = o[2] * point[0] + o[5] * point[1] + o[8] * point[2] + o[11];
    int m = m0;
    for (int c = 0; c < t_.ncent; ++c) {
      const float p0 = x0 + t_.cent[m][0], p1 = x1 + t_.cent[m][1], p2 = x2 + t_.cent[m][2];
      if (on_map(p0, p1, p2, g) || (t_.centric && on_map(-p0, -p1, -p2, g))) {
        op_ = k;
        cent_ = m;
        rho = map_->density(interpolate(g));
        return 0;
      }
      if (++m == t_.ncent) m = 0;
    }
    if (++k == t_.nops) k = 0;
  }
  return 1;
}

}  // namespace vesk
