// Cell metrics and small 3-vector / 3x3-matrix routines in single precision.
#pragma once
#include <array>
#include <ostream>

#include "base/degrees.hpp"
#include "base/vec3.hpp"

namespace vesk {

// w = u + v, u - v, s*u; w may be u or v.
void VECADD(const Vec3& u, const Vec3& v, Vec3& w);
void VECSUB(const Vec3& u, const Vec3& v, Vec3& w);
void VECSCL(const Vec3& u, float s, Vec3& w);
// Plain Cartesian scalar and vector products of the components (no metric).
float VECDOT(const Vec3& u, const Vec3& v);
void VECCRS(const Vec3& u, const Vec3& v, Vec3& w);
float VECLEN(const Vec3& u);
// len = |u|; u is scaled to unit length when len > 0, else left alone.
void VECNRM(Vec3& u, float& len);
void VECCPY(const Vec3& u, Vec3& w);
// y = x*M, the row vector x times M: y_j = sum_i x_i*M(i,j).
void VECMAT(const Vec3& x, const Mat3& m, Vec3& y);

// Determinant, expanded along the first row.
float MATDET(const Mat3& m);
// r = inverse of m (r may be m). A determinant of exactly 0 prints
// " Matrix is SINGULAR.  Determinant set to 1.0E-30"; any |det| below 1e-30
// is replaced by +-1e-30, so the caller always gets a (possibly huge) result.
void MATINV(const Mat3& m, Mat3& r, std::ostream& console);
void MATINVP(Mat3& m, std::ostream& console);

// p = (S11, S22, S33, S12+S21, S13+S31, S23+S32); half = 1 halves the last three.
void METPAK(const Mat3& s, std::array<float, 6>& p, int half);

// From a, b, c and alpha, beta, gamma (degrees): the cell volume v and the
// reciprocal metric coefficients p (A..F with 1/d^2 = Ah^2+Bk^2+Cl^2+Dhk+Ehl+Fkl).
// A metric of determinant exactly 0 gives v = 0 and leaves p untouched.
void CELMET(const Vec3& abc, const Vec3& angles, std::array<float, 6>& p, float& v);

// The metric tensor G of a cell (G11 = a^2, G12 = ab cos gamma, ...).
Mat3 cell_metric(const Vec3& abc, const Vec3& angles);

// Angles in degrees: atan2 (0 for 0,0), arc cosine, tangent.
float ATAN2D(float y, float x);
float ACOSD(float c);
float TAND(float t);

}  // namespace vesk
