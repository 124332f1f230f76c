// The section plot: contours, titles, settings block, atom labels and the cursor.
#include "mapview/map_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/layout.hpp"
#include "experiment/atom_records.hpp"
#include "experiment/record_error.hpp"
#include "cryst/cellmath.hpp"
#include "cryst/sitesym.hpp"
#include "cryst/spacegroup.hpp"
#include "experiment/summary.hpp"
#include "mapview/contour.hpp"
#include "mapview/map_shading.hpp"
#include "mapview/phase_records.hpp"

namespace vesk {

namespace impl {
namespace {

// Atom records are numbered in an I3 field of their key.
constexpr int kMaxSerial = 999;

// The contour pen draws through the plot layer. Over a shaded map every
// level is drawn in pen colour 1: a coloured line would vanish where the
// shading has its colour; the line style still marks the levels below zero.
class PlotterPrimitives final : public PlotPrimitives {
 public:
  PlotterPrimitives(Plotter& plot, bool one_colour) : plot_(plot), one_colour_(one_colour) {}
  void PLOTPEN(int style, int thick, int colour) override { plot_.PLOTPEN(style, thick, one_colour_ ? 1 : colour); }
  void PLOTMOVE(float x, float y) override { plot_.PLOTMOVE(x, y); }
  void PLOTDRAW(float x, float y) override { plot_.PLOTDRAW(x, y); }
  void PLOTSTROKE() override { plot_.PLOTSTROKE(); }

 private:
  Plotter& plot_;
  bool one_colour_;
};

// What the section plot draws of the density.
struct PlotStyle {
  bool shaded = false;    // the colour image and its bar
  bool contours = true;   // the contour lines and their level list
};

// The style of the settings; a hardcopy that cannot hold the image (HP-GL)
// keeps the contours, as the console line says.
PlotStyle plot_style(const ViewerSettings& s, const Plotter& plot, std::ostream& console) {
  PlotStyle style;
  style.shaded = s.PLOTSTYLE == 'S' || s.PLOTSTYLE == 'B';
  style.contours = s.PLOTSTYLE != 'S';
  if (style.shaded && !plot.hardcopy_holds_images()) {
    write_line(console, "(A)", " HP-GL hardcopy cannot hold a shaded map: this plot keeps its contours");
    style.contours = true;
  }
  return style;
}

// y = M x for a matrix stored column by column.
Vec3 mat_vec(const Mat3& m, const Vec3& x) {
  Vec3 y{};
  for (int r = 0; r < 3; ++r) y[r] = m[r] * x[0] + m[r + 3] * x[1] + m[r + 6] * x[2];
  return y;
}

// Settings block beside the map: where the section is and how it is drawn
// (the level list's heading is the level list's own).
void settings_block(Plotter& plot, const ViewerSettings& s, float W) {
  const float x = 1.02f * W, h = 0.012f * W;
  plot.PLOTPEN(1, 0, 1);
  plot.PLOTTEXT(x, 0.95f * W, h, 0.0f, "Center of reference");
  plot.PLOTTEXT(x, 0.92f * W, h, 0.0f, format_layout("(3F7.3)", s.CENTER));
  plot.PLOTTEXT(x, 0.89f * W, h, 0.0f, "Height above center");
  plot.PLOTTEXT(x, 0.86f * W, h, 0.0f, format_layout("(2X,F7.3,A)", s.HEIGHT, " A"));
  plot.PLOTTEXT(x, 0.83f * W, h, 0.0f, format_layout("(A,F7.3,A)", "Map size ", 2.0f * s.HALFSIZE, " A"));
  plot.PLOTTEXT(x, 0.80f * W, h, 0.0f, "Orientation matrix");
  plot.PLOTTEXT(x, 0.77f * W, h, 0.0f, "    U      V     UXV");
  // Row r holds the a, b or c component of the three plot axes.
  const float rows_y[3] = {0.74f, 0.71f, 0.68f};
  for (int r = 0; r < 3; ++r)
    plot.PLOTTEXT(x, rows_y[r] * W, h, 0.0f,
                  format_layout("(3F7.4)", s.PLOTMAT[r], s.PLOTMAT[r + 3], s.PLOTMAT[r + 6]));
}

// The levels that occur in the section, three to a line, each in the colour
// of its contour lines; then the factor that turns them (and the shading
// scale) into true density. A shaded map without contours lists no levels.
void level_list(Plotter& plot, const ViewerSettings& s, int ncont, float scale, const SectionGrid& grid,
                const PlotStyle& style, float W) {
  const float h = 0.012f * W;
  if (style.contours) plot.PLOTTEXT(1.02f * W, 0.65f * W, h, 0.0f, "Contours are drawn at");
  int line = 0, column = 0;
  bool any = false;
  for (int n = 1; style.contours && n <= ncont; ++n) {
    const float v = s.CONVAL[n - 1];
    if (!(grid.lowest <= v && v <= grid.highest)) continue;
    any = true;
    plot.PLOTPEN(1, 0, style.shaded ? 1 : n);
    plot.PLOTTEXT((1.02f + 0.084f * column) * W, (0.62f - 0.03f * line) * W, h, 0.0f, format_layout("(F7.2)", v));
    if (++column == 3) column = 0, ++line;
  }
  // The scale goes one line below the last line written (a full last line
  // has already moved the line on).
  const int scale_line = !any ? 0 : column == 0 ? line : line + 1;
  plot.PLOTPEN(1, 0, 1);
  const float factor = scale != 0.0f ? 1.0f / scale : 0.0f;
  plot.PLOTTEXT(1.02f * W, (0.62f - 0.03f * scale_line) * W, h, 0.0f, format_layout("(A,1G8.1)", "Times ", factor));
}

// Marks and labels one equivalent of an atom wherever it, or its copy in a
// neighbouring cell, lies on the map square and within LABTHK of the section:
// a plus on or above the section, a diamond below it, the farther from the
// section the smaller.
void label_equivalent(Plotter& plot, const Mat3& to_plot, const Vec3& xyz, const std::string& label,
                      const ViewerSettings& s, const SectionGrid& grid) {
  const float W = static_cast<float>(grid.Np - 1);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const Vec3 shift{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)};
        Vec3 rel{};
        for (int i = 0; i < 3; ++i) rel[i] = xyz[i] + shift[i] - s.CENTER[i];
        const Vec3 p = mat_vec(to_plot, rel);
        const float d = p[2] - s.HEIGHT;
        if (!(std::fabs(p[0]) <= s.HALFSIZE && std::fabs(p[1]) <= s.HALFSIZE && std::fabs(d) <= s.LABTHK)) continue;
        const float X = p[0] / grid.step + static_cast<float>(grid.K);
        const float Y = p[1] / grid.step + static_cast<float>(grid.K);
        const float ad = std::fabs(d);
        const float f = ad <= 0.3333f ? 0.02f : ad <= 1.0f ? 0.012f : 0.007f;
        plot.SETMARK(d >= 0.0f ? 2 : 5, W * f);
        plot.PLOTMARK(X, Y);
        plot.SETMARK(0, W * f);
        plot.PLOTMARK(X, Y);
        plot.PLOTTEXT(X, Y, 0.02f * W, 0.0f, label);
      }
}

// Shown on the screen only: a hardcopy has no cursor. The buttons are named
// as the cursor read delivers them: left W, middle H, right X (the right
// button cannot be told from a typed X).
void cursor_help(Plotter& plot, float W) {
  const float x = 1.02f * W, h = 0.012f * W;
  plot.PLOTPEN(1, 0, 1);
  plot.RECOFF();
  plot.PLOTTEXT(x, 0.15f * W, h, 0.0f, "Mouse (keyboard) commands");
  plot.PLOTTEXT(x, 0.13f * W, h, 0.0f, " (C)      - Set new map center");
  plot.PLOTTEXT(x, 0.11f * W, h, 0.0f, "Left(W)   - Give crystal coords.");
  plot.PLOTTEXT(x, 0.09f * W, h, 0.0f, "Middle(H) - Give density");
  plot.PLOTTEXT(x, 0.07f * W, h, 0.0f, "Right(X)  - Exit cursor mode");
  plot.RECON();
}

// The frame of the map square and the two title lines under it.
void frame_and_titles(Plotter& plot, const MapFacts& facts, float W) {
  plot.PLOTPEN(1, 1, 1);
  plot.draw_box(0.0f, 0.0f, W, W);

  const std::string_view title1 = facts.title1, title2 = facts.title2;
  plot.PLOTPEN(1, 1, 1);
  plot.PLOTTEXT(0.0f, -0.024f * W, 0.018f * W, 0.0f, title1.substr(0, std::min<std::size_t>(55, title1.size())));
  plot.PLOTPEN(1, 1, 1);
  plot.PLOTTEXT(0.0f, -0.048f * W, 0.018f * W, 0.0f, title2.substr(0, std::min<std::size_t>(55, title2.size())));
}

// The contour lines of the first ncont levels; a grid value above twice the
// map's highest density would count as missing, so none is.
void contours(Plotter& plot, const ViewerSettings& s, int ncont, const SectionGrid& grid, float RHOMAX,
              const PlotStyle& style) {
  if (ncont <= 0 || !style.contours) return;
  PlotterPrimitives primitives(plot, style.shaded);
  ContourPen pen(primitives);
  std::vector<std::uint32_t> marks;
  CONTRACE(grid.values, grid.Np, grid.Np, grid.Np, std::span<const float>(s.CONVAL.data(), ncont), ncont,
           2.0f * RHOMAX, marks, pen);
}

// Reads cursor keys until X: W writes the crystal point, H the density there,
// C chooses it as the new centre. Every answer refers to the plotted section,
// so the chosen centre is handed back rather than taken at once.
std::optional<Vec3> cursor_loop(Plotter& plot, const ViewerSettings& s, MapSampler& sampler,
                                 const SectionGrid& grid, const CursorReader& cursor) {
  const float W = static_cast<float>(grid.Np - 1);
  const float K = static_cast<float>(grid.K);
  std::optional<Vec3> chosen;
  float cx = 0.5f * W, cy = 0.5f * W;
  char key = ' ';
  do {
    if (cursor) {
      cursor(cx, cy, key);
    } else {
      plot.CURSORREAD(cx, cy, key);
    }
    if (key != 'C' && key != 'H' && key != 'W') continue;
    const Vec3 p{(cx - K) * grid.step, (cy - K) * grid.step, s.HEIGHT};
    const Vec3 m = mat_vec(s.PLOTMAT, p);
    Vec3 q{};
    for (int i = 0; i < 3; ++i) q[i] = s.CENTER[i] + m[i];
    if (key == 'W') {
      plot.PLOTTEXT(cx, cy, 0.013f * W, 0.0f, format_layout("(3F6.3)", q));
    } else if (key == 'H') {
      // A point with no stored equivalent shows 0.000.
      float rho = 0.0f;
      if (sampler.SAMPLEMAP(q, rho, s.INTERP) != 0) rho = 0.0f;
      plot.PLOTTEXT(cx - 0.091f * W, cy, 0.013f * W, 0.0f, format_layout("(F7.3)", rho));
    } else {
      chosen = q;
    }
    plot.SETMARK(2, 0.01f * W);
    plot.PLOTMARK(cx, cy);
    plot.SETMARK(0, 0.01f * W);
    plot.PLOTMARK(cx, cy);
  } while (key != 'X');
  return chosen;
}

}  // namespace
}  // namespace impl

void ATOMLABEL(Plotter& plot, RecordStore& store, int exp_unit, const MapFacts& facts, const SymmetryOps& ops,
               const ViewerSettings& s, const SectionGrid& grid, std::ostream& console) {
  plot.PLOTPEN(1, 0, 1);
  // Crystal displacements from the centre into plot coordinates (angstrom).
  Mat3 to_plot{};
  MATINV(s.PLOTMAT, to_plot, console);

  const int natom = atom_count(store, exp_unit, facts.PHASENO, console);
  int serial = 0;
  std::string data(68, ' ');
  for (int found = 0; found < natom; ++found) {
    // Serial numbers need not be consecutive: skip over the missing ones.
    std::string key;
    do {
      ++serial;
      if (serial > impl::kMaxSerial) return;
      key = atom_key(facts.PHASENO, 1, serial);
    } while (store.READEXP(exp_unit, std::string_view(key), data) != 0);

    Vec3 xyz{};
    std::string name(8, ' ');
    if (!read_layout(data, "(10X,3F10.6,10X,A)", xyz, name)) RECERR(key, console);
    for (const EquivImage& image : EQUIVPOS(xyz, ops))
      if (image.distinct) impl::label_equivalent(plot, to_plot, image.xyz, " " + name, s, grid);
  }
}

void section_plot(Plotter& plot, RecordStore& store, int exp_unit, const MapFacts& facts, ViewerSettings& s,
                  MapSampler& sampler, std::ostream& console, const CursorReader& cursor) {
  SectionGrid grid;
  if (!fill_section_grid(s, sampler, grid, console)) return;
  const float W = static_cast<float>(grid.Np - 1);
  const impl::PlotStyle style = impl::plot_style(s, plot, console);
  const ShadeScale shading = shade_scale(s, grid);

  plot.PLOTOPEN();
  plot.PLOTWINDOW(0.0f, 1.45f * W, -0.05f * W, 1.01f * W);
  // The image first: the frame, contours and labels are drawn over it.
  if (style.shaded) draw_section_image(plot, grid, shading);
  impl::frame_and_titles(plot, facts, W);
  const int ncont = std::clamp(s.NCONT, 0, static_cast<int>(s.CONVAL.size()));
  impl::settings_block(plot, s, W);
  impl::level_list(plot, s, ncont, facts.scale, grid, style, W);
  if (style.shaded) colour_bar(plot, shading, W);
  impl::contours(plot, s, ncont, grid, sampler.map().RHOMAX, style);
  if (s.LABTHK != 0.0f) ATOMLABEL(plot, store, exp_unit, facts, sampler.ops(), s, grid, console);
  impl::cursor_help(plot, W);
  const std::optional<Vec3> chosen = impl::cursor_loop(plot, s, sampler, grid, cursor);
  plot.PLOTCLOSE();
  if (chosen) {
    s.CENTER = *chosen;
    write_line(console, "(' New map center: ',3F7.3)", s.CENTER);
  }
}

}  // namespace vesk
