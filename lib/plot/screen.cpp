// The screen windows: giza's X11 device (or a stand-in) drawn primitive by primitive.
#include "plot/screen.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/run_stop.hpp"
#include "plot/giza_image.hpp"
#include "plot/giza_library.hpp"
#include "plot/postscript.hpp"

// Giza's libraries keep memory to the end of the process: fontconfig its font
// tables, cairo the surfaces of closed X11 windows. The leak checker of
// sanitized builds is told that these are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

namespace vesk {

namespace {

// Courier's size (its em) is this many times the character height that giza
// reports for Courier (cpgqcs); measured on giza's cairo devices, where the
// capitals come out 0.92 of that height, as on the file devices.
constexpr float kCourierEmPerCharHeight = 69.1f / 41.667f;

}  // namespace

Screen::~Screen() {
  for (int& id : ids_) {
    if (id > 0) {
      cpgslct(id);
      cpgclos();
      id = 0;
    }
  }
  if (spare_ > 0) {
    cpgslct(spare_);
    cpgclos();
  }
}

int Screen::open_device(bool white_on_black) {
  const std::string& device = white_on_black ? devices_.white_on_black : devices_.black_on_white;
  const int id = cpgopen(device.c_str());
  if (id <= 0) return 0;
  // Closing a device would otherwise prompt for RETURN on the console and
  // swallow the user's next answer.
  cpgask(0);
  // Giza's own window colours are black on white; both schemes are set
  // explicitly so that white on black really is.
  const float background = white_on_black ? 0.0f : 1.0f;
  cpgscr(0, background, background, background);
  cpgscr(1, 1.0f - background, 1.0f - background, 1.0f - background);
  return id;
}

bool Screen::try_open(bool white_on_black) {
  if (spare_ > 0) return true;
  spare_ = open_device(white_on_black);
  return spare_ > 0;
}

void Screen::open(int n, bool white_on_black) {
  int id = spare_;
  spare_ = 0;
  if (id > 0) {
    cpgslct(id);
  } else {
    id = open_device(white_on_black);
  }
  if (id <= 0) run_stop("Error: cannot set graphics mode");
  ids_[n - 1] = id;
  selected_ = n;
}

void Screen::select(int n) {
  cpgslct(ids_[n - 1]);
  selected_ = n;
}

void Screen::clear() {
  cpgeras();
  cpgask(0);
}

void Screen::set_window(float x1, float x2, float y1, float y2) {
  float vx1, vx2, vy1, vy2;
  cpgqvsz(1, &vx1, &vx2, &vy1, &vy2);
  cpgvsiz(vx1, vx2, vy1, vy2);
  // An empty window has no scale; the screen keeps its previous one.
  if (x2 - x1 != 0.0f && y2 - y1 != 0.0f) cpgwnad(x1, x2, y1, y2);
}

void Screen::move(float x, float y) {
  cpgmove(x, y);
  pen_x_ = x, pen_y_ = y;
}

void Screen::draw(float x, float y) {
  // Giza forgets the pen after the first draw that follows a move, so every
  // segment starts from the pen position kept here.
  cpgmove(pen_x_, pen_y_);
  cpgdraw(x, y);
  pen_x_ = x, pen_y_ = y;
}

void Screen::pen(const Pen& pen) {
  cpgsci(kPenColours[pen.colour - 1].index);
  cpgslw(pen.thick ? 4 : 2);
  cpgsls(pen.style);
}

void Screen::text(float x, float y, float height, float angle, std::string_view text) {
  float wx1, wx2, wy1, wy2;
  cpgqwin(&wx1, &wx2, &wy1, &wy2);
  cpgslw(1);
  cpgscf(1);
  giza_set_font("Courier");
  // The hardcopy writes Courier at a size set by the text height and the
  // window's width, and stretches the window onto its page; the screen keeps
  // equal scales. Courier of the smaller of the two printed sizes, along and
  // across the line, puts the texts where the hardcopy has them, each row
  // and column within the room the plot's layout gives it.
  const float sx = wx2 - wx1, sy = wy2 - wy1;
  if (sx != 0.0f && sy != 0.0f) {
    const float printed = static_cast<float>(postscript_font_size(PageText{height, sx, angle, {}}));
    const float em = std::min(std::fabs(printed * sx / static_cast<float>(kPostScriptPage.width)),
                              std::fabs(printed * sy / static_cast<float>(kPostScriptPage.height)));
    cpgsch(1.0f);
    float xch = 0, ych = 0;
    cpgqcs(4, &xch, &ych);
    if (ych > 0.0f) cpgsch(em / (kCourierEmPerCharHeight * ych));
  }
  // A backslash would start one of PGPLOT's escapes; the hardcopy shows it.
  std::string shown;
  for (char c : text) {
    if (c == '\\') shown += '\\';
    shown += c;
  }
  cpgptxt(x, y, angle, 0.0f, shown.c_str());
}

void Screen::dot(float x, float y) { cpgpt1(x, y, 1); }

void Screen::image(const PlotImage& image, float x1, float x2, float y1, float y2) {
  draw_giza_image(image, x1, x2, y1, y2);
}

void Screen::update() { cpgupdt(); }

void Screen::cursor(float& x, float& y, char& key) {
  float cx = x, cy = y;
  char ch = 0;
  // Giza's cpgcurs returns 0 even when a key was read; the character tells.
  cpgcurs(&cx, &cy, &ch);
  x = cx, y = cy;
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

void Screen::close_selected() {
  cpgupdt();
  cpgclos();
  ids_[selected_ - 1] = 0;
  selected_ = 0;
}

}  // namespace vesk
