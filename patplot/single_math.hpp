// Single-precision constants and Fortran-style number conversions of the pattern plotter.
#pragma once
#include <cmath>
#include <limits>

namespace vesk {

inline constexpr float PI = 3.14159265f;
inline constexpr float TWOPI = 2.0f * PI;
inline constexpr float FOURPI = 4.0f * PI;
// Degree factor: the profiles' angles are degrees, the library's sines take radians.
inline constexpr float DEG = PI / 180.0f;
// h*c in keV*angstrom: energy-dispersive data convert E to d with it.
inline constexpr float HC_KEV_ANGSTROM = 12.398f;

// INT: truncation toward zero. Profiles may hold anything, so a value outside
// the int range or NaN gives a bounded result instead of undefined behaviour.
inline int int_trunc(float v) {
  if (!(v == v)) return 0;
  if (v >= 2.0e9f) return 2000000000;
  if (v <= -2.0e9f) return -2000000000;
  return static_cast<int>(v);
}

// NINT: nearest integer, halves away from zero.
inline int nint(float v) { return int_trunc(std::round(v)); }

}  // namespace vesk
