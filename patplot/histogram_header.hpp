// Header values and refined background of the current powder histogram.
#pragma once
#include <array>
#include <string>

namespace vesk {

// What the experiment file says about the current histogram besides its
// points: the x quantity and its calibration, and the background that the
// last least-squares cycle refined. Values not found in the experiment keep
// what they held before (0 at program start).
struct HistogramHeader {
  // Four characters: P/S, N/X, the x quantity T/C/E, the status character.
  std::string type_code = "    ";
  int BANKNO = 0;
  float BANKTTH = 0.0f;  // degrees: time-of-flight bank or energy-dispersive detector
  float LAMBDA = 0.0f;   // angstroms, constant wavelength
  float TOFLIN = 0.0f;   // msec per angstrom
  float TOFQUAD = 0.0f;  // msec per angstrom squared
  float XZERO = 0.0f;    // msec (time of flight) or degrees (constant wavelength)
  float XSCALE = 0.0f;
  int LSCYCLE = 0;
  float BGLIM1 = 0.0f;   // background range, in the unit of the points' x
  float BGLIM2 = 0.0f;
  int BGTYPE = 0;
  int BGNCOEF = 0;
  int BGNPOW = 0;
  std::array<int, 12> BGTERMFLAG{};
  std::array<float, 36> BGCOEF{};
  bool BGREFINED = false;

  // Character 3 of the type code: 'T', 'C' or 'E' (blank when unset).
  char xkind() const { return type_code.size() > 2 ? type_code[2] : ' '; }
};

}  // namespace vesk
