// The refined background of a powder histogram, evaluated at one x.
#pragma once
#include "patplot/histogram_header.hpp"

namespace vesk {

// Background at x (the histogram's own unit: msec, degrees 2-theta or keV)
// from the first `ncoef` coefficients of the refined function of type
// BGTYPE (1 to 9; any other type gives 0). At most 36 coefficients exist;
// indices past them count as 0.
float BKGFUN(const HistogramHeader& h, int ncoef, float x);

// The scattering vector 2*pi/d that the background functions use at x: no
// zero offset and only the linear time-of-flight constant. 0 for an unknown
// x quantity.
float background_q(const HistogramHeader& h, float x);

}  // namespace vesk
