// Plotted values of a powder profile: d-spacing, counts, thinning and numbered axes.
#pragma once
#include <span>
#include <string>

#include "patplot/histogram.hpp"
#include "patplot/histogram_header.hpp"
#include "patplot/plot_options.hpp"

namespace vesk {

// d-spacing in angstroms of a point at x (msec, degrees 2-theta or keV),
// with the zero offset and both time-of-flight constants. An unknown x
// quantity leaves x as it is.
float dspacing(const HistogramHeader& h, float x);

// An X range of a plot, lo first (lo may be above hi for falling x).
struct XRange {
  float lo = 0.0f;
  float hi = 0.0f;
};

// P command values into the histogram's work arrays: PLOTX is x (or d with
// DSPACE), PLOTY1 and PLOTY2 the observed and calculated profiles as counts
// (or per incident spectrum with NORMON), less the refined background with
// BKGON. Points with no positive incident factor plot at 0. Works over the
// first NPTS points, or the shortest of the arrays; returns the default X
// range, smallest d first for d-spacing of constant-wavelength and energy data.
XRange PLOTPREP(const PlotOptions& options, CurrentHistogram& hist);

// Most points a curve is drawn with: plots of tens of thousands of profile
// points cost the same on the screen and in the hardcopy.
inline constexpr int MAXTHIN = 2400;

// Which points of a curve are drawn.
struct Thinning {
  int count = 0;      // kept points, at most MAXTHIN
  float step = 0.0f;  // spacing in x of the kept points (negative for falling x)
};

// Thins points first..last (0-based, inclusive) of a curve whose x run up, or
// down with `descending`, to at most MAXTHIN evenly spread points, writing
// their indices into `kept` (room for MAXTHIN needed). With bit 15 of the
// marker word, points whose flag word has bit 15 are left out (`flags` may be
// empty when the marker word is 0). The difference curve (`difference`) steps
// on from its previous position instead of from the first point. The rule
// is kept apart from the plot that owns the curves, so that it is tried on
// its own: hence the curve's properties one by one.
Thinning thin_curve(std::span<const float> x, int first, int last, bool descending, int marker_word,
                     std::span<const int> flags, bool difference, std::span<int> kept);

// The highest phase (1 to 9) whose reflection marker bit (k+1) is set in the
// marker word; 0 when none is.
int highest_phase(int marker_word);

// One numbered axis of a plot frame.
struct AxisScale {
  float lo = 0.0f;     // data window, with its margins, mapped onto the frame
  float hi = 0.0f;
  float span = 0.0f;   // hi - lo
  int e = 0;           // nearest power of ten of the span
  float tick = 0.0f;   // 1, 2, 5 or 10 times 10^(e-1)
  float first = 0.0f;  // first and last tick values
  float last = 0.0f;
  int count = 0;       // number of ticks
  int exponent = 0;    // power of ten taken out of the labels (0: none shown)
  int decimals = 1;    // decimals of the labels
};

// The window, ticks and label format of an axis over lo..hi: the x axis
// (frame 12.5 long, margins of 4%, at most about 12 ticks) or the y axis
// (7.5, 6%, about 7).
AxisScale axis_scale(float lo, float hi, bool x_axis);

// Value of tick i (from 0 to count-1).
float tick_value(const AxisScale& a, int i);

// Frame position of a value on an axis drawn `length` page units long.
float frame_position(const AxisScale& a, float v, float length);

// The 8-character label of tick value v: v / 10^exponent in F format of the
// axis's decimals, in exponent form when it does not fit in 8 characters.
std::string tick_label(const AxisScale& a, float v, bool x_axis);

// The 8-character power-of-ten legend of an axis ("X10E  3 "); empty when the
// exponent is 0.
std::string exponent_label(const AxisScale& a);

}  // namespace vesk
