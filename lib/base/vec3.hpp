// The one 3-vector and 3x3-matrix type of the system, in single precision.
#pragma once
#include <array>

namespace vesk {

// A 3-vector, and a 3x3 matrix stored column by column: element (i, j)
// (0-based) sits at i + 3*j, as in the Fortran arrays the layouts describe.
using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;

inline float& mat_el(Mat3& m, int i, int j) { return m[i + 3 * j]; }
inline float mat_el(const Mat3& m, int i, int j) { return m[i + 3 * j]; }

}  // namespace vesk
