// The current powder histogram of the pattern plotter and its plot options.
#pragma once
#include <string>
#include <vector>

#include "patplot/histogram_header.hpp"

namespace vesk {

// Owned by the command loop; replaced by every histogram load.
struct CurrentHistogram {
  int number = 0;                  // 0: none current
  std::string code = "    ";       // 4-character type code
  HistogramHeader header;
  int NPTS = 0;
  std::vector<int> HFLAG;
  std::vector<float> HX, HOBS, HCALC, HINC, HWGT;  // from the profile file
  std::vector<float> PLOTX, PLOTY1, PLOTY2;        // work arrays of the plots
  int ORFLAGS = 0;      // OR of all flag words
  bool CALCOK = false;  // some point has a positive calculated intensity
  std::string title = std::string(66, ' ');
  std::string subtitle = std::string(40, ' ');
};

// The plot options the command loop toggles, one set for the run.
struct PlotOptions {
  bool BKGON = false;
  bool DIFFON = false;
  bool NORMON = false;
  bool MARKON = false;
  bool DSPACE = true;
  int PLOTOPT = 4;  // 8 cursor, 4 plus marks, 2 ask ranges first; callers add 1 for a joined line
};

}  // namespace vesk
