// The current powder histogram of the pattern plotter: header, points and work arrays of the plots.
#pragma once
#include <cstddef>
#include <string>

#include "base/bulk_vector.hpp"
#include "patplot/histogram_header.hpp"

namespace vesk {

// Owned by the command loop; replaced by every histogram load.
struct CurrentHistogram {
  int number = 0;                  // 0: none current
  std::string code = "    ";       // 4-character type code
  HistogramHeader header;
  int NPTS = 0;
  // Large for long histograms: held without zero-filling, the profile
  // arrays being filled point by point from the profile file.
  BulkVector<int> HFLAG;
  BulkVector<float> HX, HOBS, HCALC, HINC, HWGT;  // from the profile file
  BulkVector<float> PLOTX, PLOTY1, PLOTY2;        // work arrays of the plots, zero until a plot fills them
  int ORFLAGS = 0;      // OR of all flag words
  bool CALCOK = false;  // some point has a positive calculated intensity
  std::string title = std::string(66, ' ');
  std::string subtitle = std::string(40, ' ');

  // Grows the work arrays of the plots to hold at least n points.
  void grow_work_arrays(std::size_t n) {
    for (auto* v : {&PLOTX, &PLOTY1, &PLOTY2})
      if (v->size() < n) v->resize(n, 0.0f);
  }
};

}  // namespace vesk
