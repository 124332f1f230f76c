// The pens of the plot layer: colours 1-7 and line styles 1-5 as the screen and the PostScript page show them.
#pragma once
#include <string_view>

namespace vesk {

// Pen colours 1-7: PGPLOT colour index on the screen, RGB on colour pages.
struct PenColour {
  int index;
  float r, g, b;
};
inline constexpr PenColour kPenColours[7] = {
    {1, 0.0f, 0.0f, 0.0f}, {2, 1.0f, 0.0f, 0.0f}, {4, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 1.0f, 0.0f},
    {7, 0.8f, 0.4f, 0.0f}, {6, 0.8f, 0.0f, 0.8f}, {5, 0.0f, 0.8f, 0.8f},
};

// A PostScript dash pattern in page units: on/off lengths and the phase.
struct DashPattern {
  int count;
  int lengths[4];
  int phase;
};

// Line styles 1-5 (PGPLOT uses the same numbers on the screen): the HP-GL
// command, the PostScript command and the dashes that command sets.
struct LineStyle {
  std::string_view hpgl;
  std::string_view postscript;
  DashPattern dashes;
};
inline constexpr LineStyle kLineStyles[5] = {
    {"LT", "[] 0 sd", {0, {}, 0}},
    {"LT1,0.5,1", "[8 8] 0 sd", {2, {8, 8}, 0}},
    {"LA1,1;LT2,2,1", "[32 8] 16 sd", {2, {32, 8}, 16}},
    {"LA1,1;LT3,4,1", "[16 8] 8 sd", {2, {16, 8}, 8}},
    {"LA1,1;LT4,4,1", "[32 8 8 8] 16 sd", {4, {32, 8, 8, 8}, 16}},
};

// Line widths of the PostScript page, in page units.
inline constexpr int kThickPageWidth = 6, kNormalPageWidth = 3;

// A pen as PLOTPEN leaves it: style 1-5, thick or normal, colour 1-7.
struct Pen {
  int style = 1;
  bool thick = true;
  int colour = 1;
  bool operator==(const Pen&) const = default;
};

// Style and colour numbers are taken cyclically: 6 is style 1, 0 is colour 7.
inline int cyclic(int value, int n) { return ((value - 1) % n + n) % n + 1; }

}  // namespace vesk
