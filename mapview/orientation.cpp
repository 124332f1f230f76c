// Orientation of the section: the plot axes from the viewer's two vectors and the cell.
#include "mapview/orientation.hpp"

#include <array>
#include <cmath>

#include "console/layout.hpp"
#include "cryst/cellmath.hpp"

namespace vesk {

VectorCheck check_orientation_vectors(const Vec3& u, const Vec3& v, float min_length2) {
  const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float uv = std::fabs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
  // Written as "not above" / "not below" so that a NaN component is refused
  // too. In single precision |u.v| < sqrt(u.u v.v) holds exactly when their
  // quotient rounds below 1, so this is also the cosine test.
  if (!(uu > min_length2)) return VectorCheck::u_too_short;
  if (!(vv > min_length2)) return VectorCheck::v_too_short;
  if (!(uv < std::sqrt(uu * vv))) return VectorCheck::collinear;
  return VectorCheck::usable;
}

void ask_orientation(Dialogue& dialogue, Vec3& u, Vec3& v) {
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
    // Typed directions may have any scale, so only a zero vector is too short.
    switch (check_orientation_vectors(u, v, 0.0f)) {
      case VectorCheck::u_too_short: write_line(console, "(' U vector has zero length')"); break;
      case VectorCheck::v_too_short: write_line(console, "(' V vector has zero length')"); break;
      case VectorCheck::collinear: write_line(console, "(' Vectors are collinear')"); break;
      case VectorCheck::usable: return;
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

Mat3 ORIENT(const Vec3& u, const Vec3& v, const Vec3& abc, const Vec3& angles, std::ostream& console) {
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

  Mat3 m{};
  for (int r = 0; r < 3; ++r) {
    m[r] = uhat[r];
    m[r + 3] = w[r];
    m[r + 6] = nhat[r];
  }
  return m;
}

}  // namespace vesk
