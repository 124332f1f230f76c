// Drawing primitives: each draws on the screen and records the same stroke in HP-GL or PostScript.
#include <cpgplot.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/degrees.hpp"
#include "console/layout.hpp"
#include "plot/plotter.hpp"

namespace vesk {

namespace {

// Pen colours 1-7: PGPLOT colour index and the PostScript RGB of the colour options.
struct PenColour {
  int index;
  float r, g, b;
};
constexpr PenColour kColours[7] = {
    {1, 0.0f, 0.0f, 0.0f}, {2, 1.0f, 0.0f, 0.0f}, {4, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 1.0f, 0.0f},
    {7, 0.8f, 0.4f, 0.0f}, {6, 0.8f, 0.0f, 0.8f}, {5, 0.0f, 0.8f, 0.8f},
};

// Line styles 1-5 (PGPLOT uses the same numbers) in the two recording languages.
constexpr const char* kHpglStyles[5] = {"LT", "LT1,0.5,1", "LA1,1;LT2,2,1", "LA1,1;LT3,4,1", "LA1,1;LT4,4,1"};
constexpr const char* kPsStyles[5] = {"[] 0 sd", "[8 8] 0 sd", "[32 8] 16 sd", "[16 8] 8 sd", "[32 8 8 8] 16 sd"};

constexpr std::size_t kMaxRecordedText = 128;

// Integer part (toward zero) of a page coordinate. A point far off the page
// is held at the edge of the I5 field, so that the file stays readable.
int page_coordinate(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -9999.0f, 99999.0f));
}

// Nearest integer, halves away from zero, held within [lo, hi].
int nearest(float v, int lo, int hi) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi))));
}

int cyclic(int value, int n) { return ((value - 1) % n + n) % n + 1; }

// A PostScript string: parentheses and backslashes would end the string or
// start an escape, so a title such as "Fo (obs)" is escaped.
std::string postscript_string(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += c;
  }
  return s;
}

}  // namespace

int Plotter::page_x(float x) const {
  return page_coordinate((x - x1_) * static_cast<float>(page_width_) / sx_);
}

int Plotter::page_y(float y) const {
  return page_coordinate((y - y1_) * static_cast<float>(page_height_) / sy_);
}

void Plotter::PLOTMOVE(float x, float y) {
  if (screen_ready()) cpgmove(x, y);
  screen_pen_x_ = x, screen_pen_y_ = y;
  if (!recording_active_) return;
  if (hardcopy_option_ == 'A') {
    write_line(recording_, "(' PU',I5,',',I5,';')", page_x(x), page_y(y));
  } else {
    write_line(recording_, "('n ',2I5,' m')", page_x(x), page_y(y));
  }
}

void Plotter::PLOTDRAW(float x, float y) {
  if (screen_ready()) {
    // Giza forgets the pen after the first draw that follows a move, so every
    // segment starts from the pen position kept here.
    cpgmove(screen_pen_x_, screen_pen_y_);
    cpgdraw(x, y);
  }
  screen_pen_x_ = x, screen_pen_y_ = y;
  if (!recording_active_) return;
  if (hardcopy_option_ == 'A') {
    write_line(recording_, "(' PD',I5,',',I5,';')", page_x(x), page_y(y));
  } else {
    write_line(recording_, "(2I5,' l')", page_x(x), page_y(y));
  }
}

void Plotter::PLOTSTROKE() {
  if (recording_active_ && postscript()) write_line(recording_, "('st')");
}

void Plotter::PLOTPEN(int style, int width, int colour) {
  style = cyclic(style, 5);
  colour = cyclic(colour, 7);
  const bool thick = width != 0;
  if (screen_ready()) {
    cpgsci(kColours[colour - 1].index);
    cpgslw(thick ? 4 : 2);
    cpgsls(style);
  }
  if (!recording_active_) return;
  // Only changes are recorded; the last values written hold across plots.
  if (colour_recorded() && colour != rec_colour_) {
    const PenColour& c = kColours[colour - 1];
    write_line(recording_, "(3F4.1,' srgb')", c.r, c.g, c.b);
    rec_colour_ = colour;
  }
  if ((thick ? 1 : 0) != rec_width_) {
    if (hardcopy_option_ == 'A') {
      write_line(recording_, "(A)", thick ? "WU1;PW0.50,1" : "WU1;PW0.25,1");
    } else {
      write_line(recording_, "(I1,' slw')", thick ? 6 : 3);
    }
    rec_width_ = thick ? 1 : 0;
  }
  if (style != rec_style_) {
    write_line(recording_, "(A)", hardcopy_option_ == 'A' ? kHpglStyles[style - 1] : kPsStyles[style - 1]);
    rec_style_ = style;
  }
}

void Plotter::PLOTTEXT(float x, float y, float height, float angle, std::string_view text) {
  if (screen_ready()) {
    float wx1, wx2, wy1, wy2;
    cpgqwin(&wx1, &wx2, &wy1, &wy2);
    cpgslw(1);
    cpgscf(1);
    if (wy2 != wy1) cpgsch(height * 72.0f / (wy2 - wy1));
    cpgptxt(x, y, angle, 0.0f, std::string(text).c_str());
  }
  PLOTMOVE(x, y);
  if (!recording_active_) return;

  std::string recorded(text.substr(0, std::min(text.size(), kMaxRecordedText)));
  if (recorded.empty()) recorded = " ";
  if (hardcopy_option_ == 'A') {
    const float radians = angle * kDegree;
    write_line(recording_, "('DI',2F8.5)", std::cos(radians), std::sin(radians));
    const float w = height * 17.0f / sx_;
    write_line(recording_, "('SI',2F8.5)", w, 1.48f * w);
    write_line(recording_, "('LB',2A)", recorded, std::string(1, '\x03'));
  } else {
    const int size = nearest(height * 5530.0f / sx_, -999, 9999);
    int turn = nearest(angle, -1000000000, 1000000000);
    if (turn < -999 || turn > 9999) turn %= 360;
    write_line(recording_, "('Cf',I4,' sf')", size);
    if (turn != 0) {
      write_line(recording_, "('gct')");
      write_line(recording_, "(I4,' r')", turn);
    }
    write_line(recording_, "('(',A,') s')", postscript_string(recorded));
    if (turn != 0) write_line(recording_, "('gr')");
  }
}

void Plotter::SETMARK(int type, float size) {
  mark_type_ = type >= 0 && type <= 5 ? type : 0;
  mark_size_ = size >= 0.0f ? size : 0.01f;
}

void Plotter::PLOTMARK(float x, float y) {
  const float h = mark_size_ / 2.0f;
  switch (mark_type_) {
    case 0:
      PLOTMOVE(x, y);
      if (screen_ready()) cpgpt1(x, y, 1);
      if (recording_active_) {
        if (hardcopy_option_ == 'A') {
          write_line(recording_, "('PD;PU;')");
        } else {
          write_line(recording_, "(' 1 1 rlineto')");
        }
      }
      break;
    case 1:
      PLOTMOVE(x, y - h);
      PLOTDRAW(x, y + h);
      break;
    case 2:
      PLOTMOVE(x, y - h);
      PLOTDRAW(x, y + h);
      PLOTSTROKE();
      PLOTMOVE(x - h, y);
      PLOTDRAW(x + h, y);
      break;
    case 3:
      PLOTMOVE(x - h, y - h);
      PLOTDRAW(x + h, y + h);
      PLOTSTROKE();
      PLOTMOVE(x + h, y - h);
      PLOTDRAW(x - h, y + h);
      break;
    case 4:
      PLOTMOVE(x - h, y - h);
      PLOTDRAW(x + h, y - h);
      PLOTDRAW(x + h, y + h);
      PLOTDRAW(x - h, y + h);
      PLOTDRAW(x - h, y - h);
      break;
    default:
      PLOTMOVE(x - h, y);
      PLOTDRAW(x, y - h);
      PLOTDRAW(x + h, y);
      PLOTDRAW(x, y + h);
      PLOTDRAW(x - h, y);
      break;
  }
  PLOTSTROKE();
  PLOTMOVE(x, y);
}

void Plotter::RECOFF() {
  if (hardcopy_option_ != ' ') recording_active_ = false;
}

void Plotter::RECON() {
  if (hardcopy_option_ != ' ' && recording_.is_open()) recording_active_ = true;
}

}  // namespace vesk
