// Cell metrics and small 3-vector / 3x3-matrix routines in single precision.
#include "cryst/cellmath.hpp"

#include <cmath>

#include "console/layout.hpp"

namespace vesk {

void VECADD(const Vec3& u, const Vec3& v, Vec3& w) {
  for (int i = 0; i < 3; ++i) w[i] = u[i] + v[i];
}

void VECSUB(const Vec3& u, const Vec3& v, Vec3& w) {
  for (int i = 0; i < 3; ++i) w[i] = u[i] - v[i];
}

void VECSCL(const Vec3& u, float s, Vec3& w) {
  for (int i = 0; i < 3; ++i) w[i] = s * u[i];
}

float VECDOT(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

void VECCRS(const Vec3& u, const Vec3& v, Vec3& w) {
  // Through a scratch vector, so that w may be u or v.
  const Vec3 t{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  w = t;
}

float VECLEN(const Vec3& u) { return std::sqrt(VECDOT(u, u)); }

void VECNRM(Vec3& u, float& len) {
  len = VECLEN(u);
  if (len > 0.0f) {
    for (float& x : u) x /= len;
  }
}

void VECCPY(const Vec3& u, Vec3& w) { w = u; }

void VECMAT(const Vec3& x, const Mat3& m, Vec3& y) {
  Vec3 t{};
  for (int j = 0; j < 3; ++j) {
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) s += x[i] * mat_el(m, i, j);
    t[j] = s;
  }
  y = t;
}

float MATDET(const Mat3& m) {
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    d += mat_el(m, 0, i) * (mat_el(m, 1, i1) * mat_el(m, 2, i2) - mat_el(m, 2, i1) * mat_el(m, 1, i2));
  }
  return d;
}

void MATINV(const Mat3& m, Mat3& r, std::ostream& console) {
  float d = MATDET(m);
  if (d == 0.0f) write_line(console, "(A)", " Matrix is SINGULAR.  Determinant set to 1.0E-30");
  if (std::fabs(d) < 1.0e-30f) d = d < 0.0f ? -1.0e-30f : 1.0e-30f;
  Mat3 t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Cofactor of m(j, i) from the rows and columns that follow cyclically.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      mat_el(t, i, j) = (mat_el(m, j1, i1) * mat_el(m, j2, i2) - mat_el(m, j1, i2) * mat_el(m, j2, i1)) / d;
    }
  }
  r = t;
}

void MATINVP(Mat3& m, std::ostream& console) { MATINV(m, m, console); }

void METPAK(const Mat3& s, std::array<float, 6>& p, int half) {
  p[0] = mat_el(s, 0, 0);
  p[1] = mat_el(s, 1, 1);
  p[2] = mat_el(s, 2, 2);
  p[3] = mat_el(s, 0, 1) + mat_el(s, 1, 0);
  p[4] = mat_el(s, 0, 2) + mat_el(s, 2, 0);
  p[5] = mat_el(s, 1, 2) + mat_el(s, 2, 1);
  if (half == 1) {
    for (int k = 3; k < 6; ++k) p[k] *= 0.5f;
  }
}

Mat3 cell_metric(const Vec3& abc, const Vec3& angles) {
  Mat3 g{};
  for (int i = 0; i < 3; ++i) mat_el(g, i, i) = abc[i] * abc[i];
  // Angle k lies between the two other axes: alpha between b and c, ...
  mat_el(g, 0, 1) = mat_el(g, 1, 0) = abc[0] * abc[1] * std::cos(angles[2] * kDegree);
  mat_el(g, 0, 2) = mat_el(g, 2, 0) = abc[0] * abc[2] * std::cos(angles[1] * kDegree);
  mat_el(g, 1, 2) = mat_el(g, 2, 1) = abc[1] * abc[2] * std::cos(angles[0] * kDegree);
  return g;
}

void CELMET(const Vec3& abc, const Vec3& angles, std::array<float, 6>& p, float& v) {
  Mat3 g = cell_metric(abc, angles);
  const float det = MATDET(g);
  if (det == 0.0f) {
    v = 0.0f;
    return;
  }
  v = std::sqrt(det);
  // The determinant is not 0, so the inverse never reports a singular matrix
  // and needs no console.
  std::ostream silent(nullptr);
  MATINVP(g, silent);
  METPAK(g, p, 0);
}

float ATAN2D(float y, float x) {
  if (x == 0.0f && y == 0.0f) return 0.0f;
  return std::atan2(y, x) / kDegree;
}

float ACOSD(float c) { return std::acos(c) / kDegree; }

float TAND(float t) { return std::tan(t * kDegree); }

}  // namespace vesk
