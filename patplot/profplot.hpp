// The generic profile plot: range dialogue, framed and numbered axes, curves, markers, cursor.
#pragma once
#include <span>
#include <string>

#include "console/dialogue.hpp"
#include "plot/plotter.hpp"

namespace vesk {

struct ProfPlotArgs {
  int n1 = 0;
  std::span<const float> x1, y1;   // first curve (points, or a line with option 1)
  float xmin = 0, xmax = 0;        // default X range
  int n2 = 0;                      // 0 none; > 0 second curve; < 0 |n2| points and the difference curve
  std::span<const float> x2, y2;
  int options = 0;                 // 1 joined, 2 ask ranges first, 4 plus marks, 8 cursor
  std::string title;               // 66 characters
  std::string title2;              // 66: subtitle (40) + caption (26)
  std::string xlabel, ylabel;      // 20 characters each
  int marker_word = 0;             // bits 2-10 phases 1-9, bit 15 leave out flagged points
  std::span<const int> flags;      // HFLAG, read only when marker_word != 0
};

// Keeps what one plot hands to the next (the Y range for scaling S, the marker
// rows and the difference base); one lives for the whole run.
class ProfPlot {
 public:
  // Plots, offers the cursor and the hardcopy, and repeats with new ranges
  // until the user asks for no further plot.
  void PROFPLOT(Plotter& plot, Dialogue& dialogue, const ProfPlotArgs& args);

 private:
  float ylo_ = 0, yhi_ = 1;
  float marker_base_ = 0, marker_step_ = 0;
  float diff_base_ = 0;
};

}  // namespace vesk
