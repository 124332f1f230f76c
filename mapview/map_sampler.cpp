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
  halo_.clear();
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

// Catmull-Rom weights of the grid points at offsets -1, 0, 1, 2 from the
// integer part of a grid coordinate with fraction f; they sum to one.
inline std::array<float, 4> catmull_rom(float f) {
  const float f2 = f * f, f3 = f2 * f;
  return {0.5f * (-f + 2.0f * f2 - f3), 0.5f * (2.0f - 5.0f * f2 + 3.0f * f3), 0.5f * (f + 4.0f * f2 - 3.0f * f3),
          0.5f * (f3 - f2)};
}

bool MapSampler::interpolate_cubic(const std::array<float, 3>& g, float& d) {
  if (halo_.empty()) make_halo();
  // Along an axis where the point lies on a grid plane only that plane has
  // weight; the others are not read, so a point on a face of the box needs no
  // grid points beyond the halo.
  std::array<int, 3> i{}, lo{}, hi{};
  std::array<std::array<float, 4>, 3> w{};
  for (int k = 0; k < 3; ++k) {
    i[k] = static_cast<int>(g[k]);
    const float f = g[k] - static_cast<float>(i[k]);
    if (f > 0.0f) {
      w[k] = catmull_rom(f);
      lo[k] = 0, hi[k] = 3;
    } else {
      w[k] = {0.0f, 1.0f, 0.0f, 0.0f};
      lo[k] = hi[k] = 1;
    }
  }
  // Halo offsets are one more than box offsets, so offset -1 of grid point i is i.
  const int16_t* base = halo_.data() + i[0] + halo_y_ * i[1] + halo_z_ * i[2];
  float sum = 0.0f;
  for (int c = lo[2]; c <= hi[2]; ++c) {
    float plane = 0.0f;
    for (int b = lo[1]; b <= hi[1]; ++b) {
      const int16_t* row = base + halo_y_ * b + halo_z_ * c;
      float line = 0.0f;
      for (int a = lo[0]; a <= hi[0]; ++a) {
        if (row[a] == kNoEquivalent) return false;
        line += w[0][a] * static_cast<float>(row[a]);
      }
      plane += w[1][b] * line;
    }
    sum += w[2][c] * plane;
  }
  d = sum;
  return true;
}

void MapSampler::make_halo() {
  const std::array<int, 3> n = map_->NSTEP;
  halo_y_ = n[0] + 2;
  halo_z_ = halo_y_ * (n[1] + 2);
  halo_.assign(static_cast<std::size_t>(halo_z_) * (n[2] + 2), kNoEquivalent);
  std::size_t e = 0;
  for (int z = -1; z <= n[2]; ++z)
    for (int y = -1; y <= n[1]; ++y)
      for (int x = -1; x <= n[0]; ++x, ++e) {
        const bool inside = x >= 0 && x < n[0] && y >= 0 && y < n[1] && z >= 0 && z < n[2];
        halo_[e] = inside ? map_->MAPVAL[static_cast<std::size_t>(x + t_.stride_y * y + t_.stride_z * z)]
                          : equivalent_value(x, y, z);
      }
}

int16_t MapSampler::equivalent_value(int x, int y, int z) {
  // Every operation of the group in the order the point search tries them:
  // operator, centring vector, then the inversion for a centrosymmetric
  // group. In whole numbers, since a grid point must land exactly on a grid
  // point; an operation that carries it between grid points (a grid that
  // does not suit the symmetry) cannot give its value.
  const std::array<long long, 3> n{map_->NDIV[0], map_->NDIV[1], map_->NDIV[2]};
  const std::array<long long, 3> N{map_->NSTART[0] + static_cast<long long>(x),
                                    map_->NSTART[1] + static_cast<long long>(y),
                                    map_->NSTART[2] + static_cast<long long>(z)};
  const int nsign = t_.centric ? 2 : 1;
  const int count = t_.nops * t_.ncent * nsign;
  for (int tried = 0; tried < count; ++tried) {
    const int at = (halo_op_ + tried) % count;
    const int k = at / (t_.ncent * nsign), m = at / nsign % t_.ncent;
    const long long sign = at % nsign == 0 ? 1 : -1;
    std::array<long long, 3> G{};
    bool on_grid = true, inside = true;
    for (int r = 0; r < 3 && on_grid && inside; ++r) {
      const long long t12 = ops_->T12(k, r) + std::lround(12.0f * t_.cent[m][r]);
      on_grid = (t12 * n[r]) % 12 == 0;
      long long G_r = t12 * n[r] / 12;
      for (int j = 0; j < 3 && on_grid; ++j) {
        const int R = ops_->R(k, r, j);
        if (R == 0) continue;
        on_grid = (N[j] * n[r]) % n[j] == 0;
        G_r += R * (N[j] * n[r] / n[j]);
      }
      long long g = (sign * G_r - map_->NSTART[r]) % n[r];
      if (g < 0) g += n[r];
      G[r] = g;
      inside = g < map_->NSTEP[r];
    }
    if (on_grid && inside) {
      halo_op_ = at;
      return map_->MAPVAL[static_cast<std::size_t>(G[0] + t_.stride_y * G[1] + t_.stride_z * G[2])];
    }
  }
  return kNoEquivalent;
}

int MapSampler::SAMPLEMAP(const Vec3& point, float& rho, int order) {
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
        float d = 0.0f;
        if (order != 3 || !interpolate_cubic(g, d)) d = interpolate(g);
        rho = map_->density(d);
        return 0;
      }
      if (++m == t_.ncent) m = 0;
    }
    if (++k == t_.nops) k = 0;
  }
  return 1;
}

}  // namespace vesk
