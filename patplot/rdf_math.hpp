// Radial distribution D(r) of a powder histogram: Q conversion, sine window, rebinning, smoothing, sine transform.
#pragma once
#include <span>

#include "patplot/histogram.hpp"
#include "patplot/histogram_header.hpp"

namespace vesk {

// Equal steps of Q that the measured range is rebinned onto, and the number
// of radii D(r) is computed at.
inline constexpr int NQBINS = 512;

// Scattering vector Q = 2*pi/d (1/angstrom) of a point at x, with the zero
// offset and both time-of-flight constants; 0 for an unknown x quantity.
float q_of_point(const HistogramHeader& h, float x);

// The measured Q range: Q of the first and the last point in increasing Q.
struct QRange {
  float qmin = 0.0f;
  float qmax = 0.0f;
};

// Q range of the points at hx (the last point in time has the smallest Q).
QRange q_range(const HistogramHeader& h, std::span<const float> hx);

// Q*M(Q)*(y - b): the intensity above background under a sine window that
// falls to exactly 0 at both ends of the measured range.
float modified_intensity(float y, float b, float q, QRange r);

// Bin centres Qmin + (j - 0.5)*(Qmax - Qmin)/B, j = 1..B, B = grid.size().
void q_grid(QRange r, std::span<float> grid);

// Rebins values v at ascending q onto bins.size() equal steps from q(1) to
// q(n): each interval [q(k), q(k+1)] carries v(k); the interval that crosses
// a bin's upper edge is counted in full and again with its inside part, and
// its outside part opens the next bin. Fewer than two points, or no Q range,
// give bins of 0.
void REBIN(std::span<const float> q, std::span<const float> v, std::span<float> bins);

// Largest smoothing factor: 512 values pad to at most 2048.
inline constexpr float MAXSMOOTH = 768.0f;

// Whether the pattern plotter accepts a smoothing factor.
bool smoothing_factor_allowed(float s);

// Length the values are padded to for smoothing n values with factor s: the
// smallest power of two, at least 2 (and at least n), not below INT(n + 2s).
int fft_padded_length(int n, float s);

// Fourier low-pass filter of the values in place, padded with zeros to
// fft_padded_length: frequency k of M is multiplied by max(0, 1 - (s*k/M)^2).
// Factor 0 leaves the values as they are.
void FFTSMOOTH(std::span<float> values, float s);

// Sine transform of the smoothed values F on the Q grid into D(r):
// the grid becomes r(k) = (k-1)*rmax/(B-1) and the values
// D(k) = (2/pi) * sum_j F(j) sin((Q1 + (j-0.5)*dQ) r) dQ, dQ = (g(B) - g(1))/B.
void RDFTRANS(std::span<float> grid, std::span<float> values, float rmax);

// Background coefficients removed before the transform: only the smooth
// part of the backgrounds with diffuse-scattering terms (the power series of
// type 9, the straight line of type 3), all of them otherwise.
int rdf_background_count(const HistogramHeader& h);

// Where one conversion to Q puts its values: every point in increasing Q
// (plotx, ploty), and the Q grid with the rebinned and smoothed values
// (grid, smoothed; B = grid.size()).
struct QCurves {
  std::span<float> plotx, ploty;
  std::span<float> grid, smoothed;
};

// Q and modified intensity of every point of the histogram in increasing Q
// (time of flight reversed), then the Q grid and the rebinned values smoothed
// with `factor`. QMODIFY takes y (its observed or calculated profile) with the
// refined background of `ncoef` coefficients removed; excluded points
// contribute 0. Works over the shortest of HX, y and plotx/ploty. Returns the Q range.
QRange QMODIFY(const CurrentHistogram& hist, std::span<const float> y, int ncoef, float factor, QCurves to);

// The same for the residual observed - calculated, with no background.
QRange QRESID(const CurrentHistogram& hist, float factor, QCurves to);

}  // namespace vesk
