// The generic profile plot: range dialogue, framed and numbered axes, curves, markers, cursor.
#pragma once
#include <span>
#include <string>
#include <utility>

#include "console/dialogue.hpp"
#include "patplot/fit_statistics.hpp"
#include "patplot/plot_options.hpp"
#include "patplot/profile_math.hpp"
#include "plot/plotter.hpp"

namespace vesk {

struct ProfPlotArgs {
  int n1 = 0;
  std::span<const float> x1, y1;   // first curve (points, or a line with option 1)
  float xmin = 0, xmax = 0;        // default X range
  int n2 = 0;                      // 0 none; > 0 second curve; < 0 |n2| points and the difference curve
  std::span<const float> x2, y2;
  int options = 0;                 // bits of the plot option word (kJoinedBit, ...)
  std::string title;               // 66 characters
  std::string title2;              // 66: subtitle (40) + caption (26)
  std::string xlabel, ylabel;      // 20 characters each
  int marker_word = 0;             // phase_bit(1..9) markers drawn, kLeaveOutBit leave out flagged points
  std::span<const int> flags;      // HFLAG, read only when marker_word != 0
  bool sqrt_scale = false;         // every curve's y as sign(y)*sqrt(|y|), the difference too
  bool legend = false;             // a legend of the curves and marker rows in the frame
  const FitProfile* fit = nullptr; // Rp and Rwp of the plotted X range under the frame; null: none
};

// What the range question decided for the next plot.
struct RangeAnswer {
  float xmin = 0, xmax = 0;
  char kind = ' ';           // 'A' automatic, 'R' revised, 'S' same Y scaling; ' ' no further plot
  float ymin = 0, ymax = 0;  // the revised Y range of kind 'R'
};

// Asks for the X range of the next plot and the kind of Y scaling. `deflt` is
// the whole plot ("0 0"), `current` the X range of the plot just shown ("/"
// keeps it), ylo..yhi the Y range a revision starts from. A blank answer gives
// kind ' ' and X-min equal to X-max.
RangeAnswer RANGEASK(Dialogue& dialogue, XRange deflt, XRange current, float ylo, float yhi);

// The data ranges mapped onto the frame of the plot being drawn.
struct DataWindow {
  float xlo = 0, xhi = 1, ylo = 0, yhi = 1;
};

// Keeps what one plot hands to the next (the Y range for scaling S, the marker
// rows and the difference base); one lives for the whole run.
class ProfPlot {
 public:
  // Plots, offers the cursor and the hardcopy, and repeats with new ranges
  // until the user asks for no further plot.
  void PROFPLOT(Plotter& plot, Dialogue& dialogue, const ProfPlotArgs& args);

  // The last P command's x label, which its error analysis keeps and which an
  // unknown x quantity leaves as it was, and its default X range.
  std::string pattern_xlabel = std::string(20, ' ');
  XRange pattern_range;

  // The window of the last plot drawn (for tests and the cursor readout).
  const DataWindow& window() const { return window_; }

 private:
  // Working types of one plot series, defined beside the drawing.
  struct Curves;
  struct IndexRange;
  struct CurveBuffer;

  // Step 3 of a plot: the Y range by the kind of scaling asked (automatic
  // from the points of r1, revised with its marker and difference questions,
  // or the same as before).
  void scale_y(Dialogue& dialogue, const Curves& c, IndexRange r1, const RangeAnswer& asked);
  // Step 7: the difference curve over points rd of the second curve and its zero line.
  void draw_difference(Plotter& plot, const Curves& c, IndexRange rd, CurveBuffer& buf, std::span<int> kept) const;
  // Step 8: one row of reflection markers per phase over points r1 of the first curve.
  void draw_markers(Plotter& plot, const Curves& c, IndexRange r1, float step, CurveBuffer& buf) const;
  void FRAMETEXT(Plotter& plot, const ProfPlotArgs& args);
  void AXISDRAW(Plotter& plot, float xlo, float xhi, float ylo, float yhi);
  void CURVEDRAW(Plotter& plot, std::span<const float> x, std::span<const float> y, int mode) const;
  // Frame position (0..12.5 by 0..7.5) of a data point; points outside the
  // window land on the frame edge.
  std::pair<float, float> frame_point(float x, float y) const;
  // The legend and the fit statistics of the F toggle over the drawn points.
  void draw_fit_extras(Plotter& plot, const ProfPlotArgs& args, const Curves& c, XRange xr,
                       std::span<const std::pair<float, float>> drawn) const;
  void cursor_readout(Plotter& plot) const;

  float ylo_ = 0, yhi_ = 1;
  float marker_base_ = 0, marker_step_ = 0;
  float diff_base_ = 0;
  DataWindow window_;
};

}  // namespace vesk
