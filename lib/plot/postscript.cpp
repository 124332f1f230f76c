// PostScript hardcopy: the recording of a plot as PostScript lines, the prolog and the page set-up.
#include "plot/postscript.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/layout.hpp"

namespace vesk {

namespace {

// The PostScript procedures the recordings use, one definition per line.
constexpr const char* kProcedureSet[] = {
    "/CBf {/Courier-Bold findfont} bind def",
    "/Cf {/Courier findfont} bind def",
    "/ABf {/Arial-Bold findfont} bind def",
    "/Af {/Arial findfont} bind def",
    "/TBf {/TimesNewRoman-Bold findfont} bind def",
    "/Tf {/TimesNewRoman findfont} bind def",
    "/sf {scalefont setfont} bind def",
    "/r {rotate} bind def",
    "/gct {gsave currentpoint transform} bind def",
    "/gr {grestore} bind def",
    "/s {show} bind def",
    "/ms {moveto show} bind def",
    "/m {moveto} bind def",
    "/n {newpath} bind def",
    "/l {lineto} bind def",
    "/st {gsave stroke grestore} bind def",
    "/sd {setdash} bind def",
    "/slw {setlinewidth} bind def",
    "/srgb {setrgbcolor} bind def",
    "/t {translate} bind def",
};

// Nearest integer, halves away from zero, held within [lo, hi].
int nearest(float v, int lo, int hi) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi))));
}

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

int postscript_font_size(const PageText& text) {
  return nearest(text.height * 5530.0f / text.window_width, -999, 9999);
}

int postscript_turn(const PageText& text) {
  int turn = nearest(text.angle, -1000000000, 1000000000);
  if (turn < -999 || turn > 9999) turn %= 360;
  return turn;
}

void PostScriptFormat::record(const PlotDrawing& drawing, std::string& out) {
  // A line for each operation, nearly all moves and draws of 13 to 15
  // characters: the recording of a long plot takes its room once rather than
  // doubling (and copying) it as it fills.
  out.reserve(out.size() + 16 * (drawing.ops.size() + 1));
  static const Layout kMove("('n ',2I5,' m')"), kDraw("(2I5,' l')"), kStroke("('st')");
  // Moves, draws and strokes go through a block; the few other lines follow
  // what it holds.
  LineBlock lines(out);
  for (const PageOp& op : drawing.ops) {
    if (const auto* m = std::get_if<PageMove>(&op)) {
      lines.write(kMove, m->x, m->y);
      continue;
    }
    if (const auto* d = std::get_if<PageDraw>(&op)) {
      lines.write(kDraw, d->x, d->y);
      continue;
    }
    if (std::holds_alternative<PageStroke>(op)) {
      lines.write(kStroke);
      continue;
    }
    lines.flush();
    if (const auto* p = std::get_if<PagePen>(&op)) {
      write_pen(p->pen, out);
    } else if (const auto* t = std::get_if<PageText>(&op)) {
      write_text(*t, out);
    } else if (std::holds_alternative<PageDot>(op)) {
      write_line(out, "(' 1 1 rlineto')");
    } else if (const auto* i = std::get_if<PageImage>(&op)) {
      write_image(*i, out);
    }
  }
  lines.flush();
  write_line(out, "('showpage')");
}

void PostScriptFormat::write_pen(const Pen& pen, std::string& out) {
  // Only changes are written; the last values written hold across plots.
  if (colour_ && pen.colour != colour_written_) {
    const PenColour& c = kPenColours[pen.colour - 1];
    write_line(out, "(3F4.1,' srgb')", c.r, c.g, c.b);
    colour_written_ = pen.colour;
  }
  if ((pen.thick ? 1 : 0) != width_) {
    write_line(out, "(I1,' slw')", pen.thick ? kThickPageWidth : kNormalPageWidth);
    width_ = pen.thick ? 1 : 0;
  }
  if (pen.style != style_) {
    write_line(out, "(A)", kLineStyles[pen.style - 1].postscript);
    style_ = pen.style;
  }
}

void PostScriptFormat::write_image(const PageImage& i, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto byte_hex = [](float v, std::string& to) {
    const int b = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    to += kHex[b >> 4];
    to += kHex[b & 15];
  };
  const PlotImage& image = *i.image;
  const int hival = static_cast<int>(image.palette.size()) - 1;
  write_line(out, "('gsave')");
  write_line(out, "(2I6,' t')", i.x1, i.y1);
  write_line(out, "(2I6,' scale')", i.x2 - i.x1, i.y2 - i.y1);
  // The cells are numbers into the palette (an indexed colour space); a
  // black and white page shows each colour as its grey, dark as it looks.
  write_line(out, colour_ ? "('[/Indexed /DeviceRGB ',I0,' <')" : "('[/Indexed /DeviceGray ',I0,' <')", hival);
  std::string line;
  for (std::size_t k = 0; k < image.palette.size(); ++k) {
    const ImageColour& c = image.palette[k];
    if (colour_) {
      byte_hex(c.r, line);
      byte_hex(c.g, line);
      byte_hex(c.b, line);
    } else {
      byte_hex(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, line);
    }
    if (line.size() >= 72 || k + 1 == image.palette.size()) {
      write_line(out, "(A)", line);
      line.clear();
    }
  }
  write_line(out, "('>] setcolorspace')");
  // A byte a cell, each the palette number itself.
  write_line(out, "('<< /ImageType 1 /Width ',I0,' /Height ',I0,' /BitsPerComponent 8 /Decode [0 255]')", image.nx,
             image.ny);
  // Interpolated as giza paints it on the screen and in the PDF, PNG and SVG
  // files: a coarse section is shaded smoothly rather than in squares.
  write_line(out, "(' /ImageMatrix [',I0,' 0 0 ',I0,' 0 0] /Interpolate true')", image.nx, image.ny);
  // One row at a time from the lines that follow, bottom row first.
  write_line(out, "(' /DataSource {currentfile ',I0,' string readhexstring pop} >> image')", image.nx);
  constexpr std::size_t kCellsPerLine = 36;
  for (std::size_t k = 0; k < image.cells.size(); k += kCellsPerLine) {
    line.clear();
    const std::size_t end = std::min(image.cells.size(), k + kCellsPerLine);
    for (std::size_t c = k; c < end; ++c) {
      line += kHex[image.cells[c] >> 4];
      line += kHex[image.cells[c] & 15];
    }
    write_line(out, "(A)", line);
  }
  write_line(out, "('grestore')");
}

void PostScriptFormat::write_text(const PageText& text, std::string& out) {
  const int turn = postscript_turn(text);
  write_line(out, "('Cf',I4,' sf')", postscript_font_size(text));
  if (turn != 0) {
    write_line(out, "('gct')");
    write_line(out, "(I4,' r')", turn);
  }
  write_line(out, "('(',A,') s')", postscript_string(text.text.str()));
  if (turn != 0) write_line(out, "('gr')");
}

void PostScriptFormat::write_prolog(const std::string& title) {
  std::ostream& out = file_.stream();
  write_line(out, eps_ ? "('%!PS-Adobe-3.0 EPSF-3.0')" : "('%!PS-Adobe-3.0')");
  write_line(out, "('%%Creator: VESK')");
  // Viewers turn the pages the way the page set-up ("90 r") lays them.
  if (!eps_) write_line(out, "('%%Orientation: Landscape')");
  if (eps_) {
    write_line(out, "('%%Title: ',A)", title);
    write_line(out, "('%%BoundingBox: -1 -1 330 255')");
    write_line(out, "('%%Pages: 1 1')");
  } else {
    write_line(out, "('%%Pages: (atend)')");
  }
  write_line(out, "('%%DocumentSuppliedResources: procset VESK_plots')");
  write_line(out, "('%%EndComments')");
  write_line(out, "('%%BeginProlog')");
  write_line(out, "('%%BeginResource: procset VESK_plots')");
  for (const char* line : kProcedureSet) write_line(out, "(A)", line);
  write_line(out, "('%%EndResource')");
  write_line(out, "('%%EndProlog')");
  if (eps_) {
    write_line(out, "('%%Page: 1 1')");
    write_line(out, "('0.1 0.1 scale')");
  }
}

void PostScriptFormat::write_page(const HardcopyPage& page) {
  // An EPS file holds one plot; a printer file numbers its pages.
  page_count_ = eps_ ? 1 : page_count_ + 1;
  if (!file_.is_open()) {
    if (eps_) {
      file_.open_whole(page.file_name);
    } else {
      file_.open_run_file(page.file_name);
    }
  }
  std::ostream& out = file_.stream();
  if (page_count_ == 1) write_prolog(page.title);
  if (!eps_) {
    write_line(out, "('%%Page: ',2I3)", page_count_, page_count_);
    write_line(out, "('0.224 0.224 scale')");
    // Landscape: the long side of the plot along the long side of the paper.
    write_line(out, "('2550 0 t 90 r 75 -75 t')");
  }
  page.recording.copy_to(out);
  file_.flush();
  if (eps_) {
    write_line(out, "('%%Trailer')");
    file_.close();
  }
}

void PostScriptFormat::end_run() {
  // An EPS file still open here was cut short by a run stop: no reader gets
  // it. A printer file without a kept plot is given up as it was.
  if (eps_ || !file_.is_open()) {
    file_.abandon();
    return;
  }
  // A printer file has had its pages; their count was promised "(atend)".
  std::ostream& out = file_.stream();
  write_line(out, "('%%Trailer')");
  write_line(out, "('%%Pages: ',I0)", page_count_);
  write_line(out, "('%%EOF')");
  file_.close();
}

}  // namespace vesk
