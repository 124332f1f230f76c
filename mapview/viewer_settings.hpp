// The map viewer's settings: where the section is, how it is oriented and contoured.
#pragma once
#include <array>
#include <string>

#include "base/vec3.hpp"

namespace vesk {

// One instance, owned by the command loop and handed to the plotting code.
struct ViewerSettings {
  Vec3 CENTER{0, 0, 0};   // fractional point at the middle of the plot
  Vec3 UVEC{1, 0, 0};     // plot horizontal, crystal components
  Vec3 VVEC{0, 1, 0};     // with UVEC spans the section plane
  float GRIDSTEP = 0.3f;   // requested section grid interval, angstrom
  float HEIGHT = 0;        // section height above CENTER along the normal, angstrom
  float HALFSIZE = 5.0f;   // map size, center to edge, angstrom
  float LABTHK = 0;        // atoms within this distance are labelled; <= 0 none
  float RHOLOW = 0;        // lowest rho to plot (scaled units)
  float CINT = 0;          // contour interval
  int NCONT = 0;           // contour levels in use, 1..16
  std::array<float, 16> CONVAL{};  // levels, ascending
  float RHOTOP = 0;        // upper end shown by the listing
  Mat3 PLOTMAT{1, 0, 0, 0, 1, 0, 0, 0, 1};  // plot axes (columns, per angstrom) to fractional
  Vec3 TESTPT{0, 0, 0};   // last test point
  int INTERP = 1;          // interpolation of the map: 1 trilinear, 3 tricubic
  char PLOTSTYLE = 'C';    // section drawn as contours (C), shaded (S) or both (B)
};

// Facts of the phase and the current map kept beside the settings.
struct MapFacts {
  Vec3 CELLABC{1, 1, 1};
  Vec3 CELLANG{90, 90, 90};
  int PHASENO = 1;
  std::array<int, 9> PHASETYP{};
  std::string map_type = std::string(4, ' ');
  int axis_code = 3;             // sections normal to x (1), y (2) or z (3)
  int values_per_section = 0;
  std::array<int, 3> file_steps{};  // step counts in file axis order
  float scale = 1;               // map scale factor s: stored rho = true rho * s
  std::string title1 = std::string(66, ' ');
  std::string title2 = std::string(66, ' ');
};

}  // namespace vesk
