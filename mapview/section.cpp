// Section geometry: orientation of the plane and sampling of the map through symmetry.
#include "mapview/section.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "console/layout.hpp"
#include "cryst/cellmath.hpp"

namespace vesk {

void ask_orientation(Dialogue& dialogue, Vec3f& u, Vec3f& v) {
  std::ostream& console = dialogue.console();
  for (;;) {
    // Line mode 1 throughout, so that all six may follow the V on one line;
    // a lone comma or "/" keeps the component as it was.
    dialogue.ASKREAL("X,Y,Z components of \"U\" vector for plot", 1, u[0]);
    dialogue.ASKREAL("Y,Z components of \"U\" vector", 1, u[1]);
    dialogue.ASKREAL("Z component of \"U\" vector", 1, u[2]);
    dialogue.ASKREAL("X,Y,Z components of \"V\" vector for plot", 1, v[0]);
    dialogue.ASKREAL("Y,Z components of \"V\" vector", 1, v[1]);
    dialogue.ASKREAL("Z component of \"V\" vector", 1, v[2]);
    // Plain sums of the components: the test only has to catch vectors that
    // cannot span a plane, whatever the cell.
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float uv = std::fabs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
    // Written as "not above" / "not below" so that a NaN component is refused too.
    if (!(uu > 0.0f)) {
      write_line(console, "(' U vector has zero length')");
    } else if (!(vv > 0.0f)) {
      write_line(console, "(' V vector has zero length')");
    } else if (!(uv / std::sqrt(uu * vv) < 1.0f)) {
      write_line(console, "(' Vectors are collinear')");
    } else {
      return;
    }
  }
}

namespace {

// x^T G x: the squared length in angstrom^2 of a vector given by fractional components.
float metric_norm2(const Vec3& x, const Mat3& g) {
  Vec3 xg{};
  VECMAT(x, g, xg);
  return VECDOT(xg, x);
}

// V G* c: the fractional components of the true vector product whose plain
// cross product of components is c.
Vec3 true_product(const Vec3& c, const Mat3& gstar, float volume) {
  Vec3 n{};
  VECMAT(c, gstar, n);  // G* is symmetric: row times G* = G* times column
  VECSCL(n, volume, n);
  return n;
}

}  // namespace

Mat3f ORIENT(const Vec3f& u, const Vec3f& v, const Vec3f& abc, const Vec3f& angles, std::ostream& console) {
  std::array<float, 6> coef{};
  float volume = 0.0f;
  CELMET(abc, angles, coef, volume);
  const Mat3 g = cell_metric(abc, angles);
  Mat3 gstar{};
  MATINV(g, gstar, console);

  Vec3 uhat{}, vhat{};
  VECSCL(u, 1.0f / std::sqrt(metric_norm2(u, g)), uhat);
  VECSCL(v, 1.0f / std::sqrt(metric_norm2(v, g)), vhat);

  Vec3 c{};
  VECCRS(uhat, vhat, c);
  Vec3 nhat = true_product(c, gstar, volume);
  VECSCL(nhat, 1.0f / std::sqrt(metric_norm2(nhat, g)), nhat);

  // n and u are orthonormal, so their vector product needs no normalising.
  Vec3 c2{};
  VECCRS(nhat, uhat, c2);
  const Vec3 w = true_product(c2, gstar, volume);

  Mat3f m{};
  for (int r = 0; r < 3; ++r) {
    m[r] = uhat[r];
    m[r + 3] = w[r];
    m[r + 6] = nhat[r];
  }
  return m;
}

namespace impl {

// Everything the symmetry search needs, converted once: the operators as
// exact small reals, the grid as reals and its reciprocals. A map store whose
// counts cannot be trusted gives usable = false and every point is off the map.
struct SampleTables {
  bool usable = false;
  int nops = 1, ncent = 1;
  bool centric = false;
  std::array<std::array<float, 12>, 24> op{};  // R column by column, then t as a fraction
  std::array<std::array<float, 3>, 4> cent{};
  std::array<float, 3> ndiv{}, inv_ndiv{}, nstart{}, last{};  // last = NSTEP - 1
  std::array<int, 3> nstep{};
  std::ptrdiff_t stride_y = 0, stride_z = 0;
};

SampleTables make_tables(const MapStore& map, const SymmetryOps& ops) {
  SampleTables t;
  long long points = 1;
  for (int k = 0; k < 3; ++k) {
    if (map.NDIV[k] < 1 || map.NSTEP[k] < 1) return t;
    points *= map.NSTEP[k];
    if (points > static_cast<long long>(map.MAPVAL.size())) return t;
    t.ndiv[k] = static_cast<float>(map.NDIV[k]);
    t.inv_ndiv[k] = 1.0f / t.ndiv[k];
    t.nstart[k] = static_cast<float>(map.NSTART[k]);
    t.last[k] = static_cast<float>(map.NSTEP[k] - 1);
    t.nstep[k] = map.NSTEP[k];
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

namespace {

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

inline bool on_map(const SampleTables& t, float p0, float p1, float p2, std::array<float, 3>& g) {
  return reduce(p0, t.ndiv[0], t.inv_ndiv[0], t.nstart[0], t.last[0], g[0]) &&
         reduce(p1, t.ndiv[1], t.inv_ndiv[1], t.nstart[1], t.last[1], g[1]) &&
         reduce(p2, t.ndiv[2], t.inv_ndiv[2], t.nstart[2], t.last[2], g[2]);
}

// Ordinary trilinear interpolation at reduced grid coordinates g. A corner of
// zero weight is not read, so a point on the last stored plane never reaches
// beyond the store.
inline float interpolate(const SampleTables& t, const MapStore& map, const std::array<float, 3>& g) {
  const int i1 = static_cast<int>(g[0]), i2 = static_cast<int>(g[1]), i3 = static_cast<int>(g[2]);
  const float f1 = g[0] - static_cast<float>(i1);
  const float f2 = g[1] - static_cast<float>(i2);
  const float f3 = g[2] - static_cast<float>(i3);
  const std::ptrdiff_t dx = f1 > 0.0f ? 1 : 0;
  const std::ptrdiff_t dy = f2 > 0.0f ? t.stride_y : 0;
  const std::ptrdiff_t dz = f3 > 0.0f ? t.stride_z : 0;
  const int16_t* v = map.MAPVAL.data() + i1 + t.stride_y * i2 + t.stride_z * i3;
  const float wx0 = 1.0f - f1, wy0 = 1.0f - f2, wz0 = 1.0f - f3;
  const float d = static_cast<float>(v[0]) * wx0 * wy0 * wz0 + static_cast<float>(v[dx]) * f1 * wy0 * wz0 +
                  static_cast<float>(v[dy]) * wx0 * f2 * wz0 + static_cast<float>(v[dx + dy]) * f1 * f2 * wz0 +
                  static_cast<float>(v[dz]) * wx0 * wy0 * f3 + static_cast<float>(v[dx + dz]) * f1 * wy0 * f3 +
                  static_cast<float>(v[dy + dz]) * wx0 * f2 * f3 +
                  static_cast<float>(v[dx + dy + dz]) * f1 * f2 * f3;
  return d;
}

}  // namespace

int sample(const SampleTables& t, const MapStore& map, const Vec3f& point, int& op_mem, int& cent_mem, float& rho) {
  rho = 0.0f;
  if (!t.usable) return 1;
  // A non-finite point has no place in the cell.
  if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return 1;
  int k = op_mem < t.nops && op_mem >= 0 ? op_mem : 0;
  const int m0 = cent_mem < t.ncent && cent_mem >= 0 ? cent_mem : 0;
  std::array<float, 3> g{};
  for (int n = 0; n < t.nops; ++n) {
    const std::array<float, 12>& o = t.op[k];
    const float x0 = o[0] * point[0] + o[3] * point[1] + o[6] * point[2] + o[9];
    const float x1 = o[1] * point[0] + o[4] * point[1] + o[7] * point[2] + o[10];
    const float x2 = o[2] * point[0] + o[5] * point[1] + o[8] * point[2] + o[11];
    int m = m0;
    for (int c = 0; c < t.ncent; ++c) {
      const float p0 = x0 + t.cent[m][0], p1 = x1 + t.cent[m][1], p2 = x2 + t.cent[m][2];
      if (on_map(t, p0, p1, p2, g) || (t.centric && on_map(t, -p0, -p1, -p2, g))) {
        op_mem = k;
        cent_mem = m;
        rho = map.density(interpolate(t, map, g));
        return 0;
      }
      if (++m == t.ncent) m = 0;
    }
    if (++k == t.nops) k = 0;
  }
  return 1;
}

}  // namespace impl

int MapSampler::SAMPLEMAP(const MapStore& map, const SymmetryOps& ops, const Vec3f& point, float& rho) {
  const impl::SampleTables t = impl::make_tables(map, ops);
  return impl::sample(t, map, point, op_, cent_, rho);
}

bool fill_section_grid(const ViewerSettings& s, const MapStore& map, const SymmetryOps& ops, MapSampler& sampler,
                       SectionGrid& grid, std::ostream& console) {
  // Nearest integer with halves up; a NaN or negative size falls through to
  // the refusal below.
  const float kf = std::floor(s.HALFSIZE / s.GRIDSTEP + 0.5f);
  if (!(s.HALFSIZE > 0.0f) || !(kf >= 1.0f)) {
    write_line(console, "(' **** Map size is less than half the grid interval - nothing to plot ***')");
    return false;
  }
  const double np = 2.0 * static_cast<double>(kf) + 1.0;
  if (!(np * np <= SectionGrid::kCapacity)) {
    write_line(console, "(' **** Too many grid points - increase grid size or reduce map scale ***')");
    return false;
  }
  grid.K = static_cast<int>(kf);
  grid.step = s.HALFSIZE / static_cast<float>(grid.K);
  grid.Np = 2 * grid.K + 1;
  grid.values.assign(static_cast<std::size_t>(grid.Np) * grid.Np, 0.0f);
  grid.lowest = 1.0e30f;
  grid.highest = -1.0e30f;

  const impl::SampleTables t = impl::make_tables(map, ops);
  const Mat3f& m = s.PLOTMAT;
  const float z = s.HEIGHT;
  std::size_t e = 0;
  for (int j = 1; j <= grid.Np; ++j) {
    const float y = static_cast<float>(j - 1 - grid.K) * grid.step;
    for (int i = 1; i <= grid.Np; ++i, ++e) {
      const float x = static_cast<float>(i - 1 - grid.K) * grid.step;
      const Vec3f p{s.CENTER[0] + m[0] * x + m[3] * y + m[6] * z, s.CENTER[1] + m[1] * x + m[4] * y + m[7] * z,
                    s.CENTER[2] + m[2] * x + m[5] * y + m[8] * z};
      float rho = 0.0f;
      impl::sample(t, map, p, sampler.op_, sampler.cent_, rho);  // off the map: rho stays 0
      grid.values[e] = rho;
      if (rho < grid.lowest) grid.lowest = rho;
      if (rho > grid.highest) grid.highest = rho;
    }
  }
  return true;
}

}  // namespace vesk
