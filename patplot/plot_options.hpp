// The plot options of the pattern plotter: the toggles of the command loop and the bits of the option word.
#pragma once

namespace vesk {

// Bits of the option word (PLOTOPT) that the profile plot reads.
inline constexpr int kJoinedBit = 1;     // first curve as a line, second as marks; callers add it per plot
inline constexpr int kAskScaleBit = 2;   // ask for the ranges and scaling before the first plot
inline constexpr int kPlusBit = 4;       // points as plus marks instead of dots
inline constexpr int kCursorBit = 8;     // cursor readout after each plot

// The plot options the command loop toggles, one set for the run.
struct PlotOptions {
  bool BKGON = false;
  bool DIFFON = false;
  bool NORMON = false;
  bool MARKON = false;
  bool DSPACE = true;
  bool SQRTON = false;  // intensities on a square-root scale
  bool FITON = false;   // Rp, Rwp and a legend on the pattern plot
  int PLOTOPT = kPlusBit;
};

}  // namespace vesk
