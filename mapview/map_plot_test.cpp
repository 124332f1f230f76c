// Tests of the section plot, read back from its PostScript hardcopy: settings, levels, atom labels, cursor.
#include "mapview/map_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// --- What the hardcopy shows ---

struct PsText {
  int x, y, size;
  std::string text;
  std::string colour;  // the last "r g b" set before it ("" when none)
};
struct PsPoint {
  int x, y;
};
using PsPath = std::vector<PsPoint>;

// The drawing of one PostScript page as the recording wrote it: texts at the
// current point, line paths (from a move to a stroke or the next move) and dots.
struct Drawing {
  std::vector<PsText> texts;
  std::vector<PsPath> paths;
  std::vector<PsPoint> dots;
  std::vector<std::string> lines;

  const PsText* text(const std::string& t) const {
    for (const PsText& x : texts)
      if (x.text == t) return &x;
    return nullptr;
  }
  int count_text(const std::string& t) const {
    int n = 0;
    for (const PsText& x : texts) n += x.text == t;
    return n;
  }
};

Drawing read_page(const std::filesystem::path& file) {
  Drawing d;
  std::ifstream in(file);
  bool page = false;
  PsPath path;
  PsPoint at{0, 0};
  int size = 0;
  std::string colour;
  auto finish = [&] {
    if (path.size() >= 2) d.paths.push_back(path);
    path = {at};
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%%Page:", 0) == 0) page = true;
    if (!page) continue;
    d.lines.push_back(line);
    int x = 0, y = 0;
    char tail[8] = "";
    if (line.size() > 4 && line.compare(line.size() - 3, 3, ") s") == 0 && line[0] == '(') {
      std::string t;
      for (std::size_t i = 1; i + 3 < line.size(); ++i) {
        if (line[i] == '\\') ++i;
        t += line[i];
      }
      d.texts.push_back({at.x, at.y, size, t, colour});
    } else if (std::sscanf(line.c_str(), "n %d %d %1s", &x, &y, tail) == 3 && std::string(tail) == "m") {
      at = {x, y};
      finish();
    } else if (std::sscanf(line.c_str(), "%d %d %1s", &x, &y, tail) == 3 && std::string(tail) == "l") {
      at = {x, y};
      path.push_back(at);
    } else if (line == "st") {
      finish();
    } else if (line == " 1 1 rlineto") {
      d.dots.push_back(at);
    } else if (std::sscanf(line.c_str(), "Cf %d sf", &x) == 1) {
      size = x;
    } else if (line.size() > 5 && line.compare(line.size() - 5, 5, " srgb") == 0) {
      colour = line.substr(0, line.size() - 5);
    }
  }
  return d;
}

// Page units of a world point of the map plot: the window is 0..1.45W by
// -0.05W..1.01W, spread over the 3299 by 2549 page.
struct Page {
  float W;
  double px(double x) const { return x * 3299.0 / (1.45 * W); }
  double py(double y) const { return (y + 0.05 * W) * 2549.0 / (1.06 * W); }
};

// --- A run of the P command without a screen, hardcopy in PostScript ---

// A P 1 map of the whole 10 A cubic cell, 20 divisions, rising along x only:
// the stored value at x division ix is 1000 ix, the density 1000 ix / 32767.
MapStore ramp_map() {
  MapStore m;
  m.RHOMIN = -1, m.RHOMAX = 1, m.RHORNG = 2;
  m.NDIV = {20, 20, 20};
  m.NSTART = {0, 0, 0};
  m.NSTEP = {21, 21, 21};
  m.MAPVAL.resize(21 * 21 * 21);
  for (int z = 0; z < 21; ++z)
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) m.MAPVAL[x + 21 * (y + 21 * z)] = static_cast<int16_t>(1000 * x);
  return m;
}

struct SectionRun {
  testing::TempDir dir;
  UnitTable units;
  std::istringstream keyboard;
  std::ostringstream console;
  Dialogue dialogue{keyboard, console, units};
  Plotter plot{dialogue, units, ScreenDevices{"/null", "/null"}};
  RecordStore store{units, console};
  MapStore map = ramp_map();
  SymmetryOps ops;
  MapSampler sampler;
  ViewerSettings s;
  MapFacts facts;

  // Screen option Z: every plot goes to T.PS without a question.
  explicit SectionRun(const Records& records = {{"CRS1   NATOM", "    0"}}, char hardcopy = 'B') {
    keyboard.str(std::string("Z\n") + hardcopy + "\n");
    testing::write_exp("T.EXP", records);
    EXPECT_TRUE(store.open_file(11, "T.EXP", false));
    plot.SCREENOPT("T");
    // 1 A is 0.1 of the cell edge along every plot axis; K = 10, W = 20.
    s.PLOTMAT = {0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f};
    s.CENTER = {0.5f, 0.5f, 0.5f};
    s.HALFSIZE = 5.0f;
    s.GRIDSTEP = 0.5f;
    s.NCONT = 1;
    s.CONVAL[0] = 5.0f;  // above the map: no contour lines
  }
  void run(const CursorReader& cursor = {}) {
    sampler.use_map(map, ops);
    section_plot(plot, store, 11, facts, s, sampler, console, cursor);
  }
  Drawing page() const { return read_page(dir.path() / "T.PS"); }
};

#define EXPECT_AT(item, px_, py_)        \
  do {                                   \
    EXPECT_NEAR((item).x, (px_), 1.01);  \
    EXPECT_NEAR((item).y, (py_), 1.01);  \
  } while (0)

// --- Frame, titles and settings block ---

TEST(SectionPlot, FrameTitlesAndSettingsBlock) {
  SectionRun r;
  r.s.CENTER = {0.125f, 0.25f, 0.5f};
  r.s.HEIGHT = 0.0f;
  // Rows of the matrix are the a, b, c components: an asymmetric matrix
  // shows whether rows and columns are exchanged.
  r.s.PLOTMAT = {0.1f, 0, 0, 0.02f, 0.1f, 0, 0, 0, 0.1f};
  r.facts.scale = 0.1f;
  r.facts.title1 = "Benzene at 150 K, observed Fourier map with extra words beyond fifty-five cha";
  r.facts.title1.resize(66, ' ');
  r.facts.title2 = std::string(66, ' ');
  r.facts.title2.replace(0, 9, "Fobs map ");
  r.run();
  ASSERT_TRUE(std::filesystem::exists(r.dir.path() / "T.PS"));
  const Drawing d = r.page();
  const Page p{20.0f};

  struct Expected {
    std::string text;
    double x, y;  // multiples of W
  };
  const std::vector<Expected> block = {
      {r.facts.title1.substr(0, 55), 0.0, -0.024},
      {r.facts.title2.substr(0, 55), 0.0, -0.048},
      {"Center of reference", 1.02, 0.95},
      {"  0.125  0.250  0.500", 1.02, 0.92},
      {"Height above center", 1.02, 0.89},
      {"    0.000 A", 1.02, 0.86},
      {"Map size  10.000 A", 1.02, 0.83},
      {"Orientation matrix", 1.02, 0.80},
      {"    U      V     UXV", 1.02, 0.77},
      {" 0.1000 0.0200 0.0000", 1.02, 0.74},
      {" 0.0000 0.1000 0.0000", 1.02, 0.71},
      {" 0.0000 0.0000 0.1000", 1.02, 0.68},
      {"Contours are drawn at", 1.02, 0.65},
      // No level lies in the section: the scale takes the first list line.
      {"Times  0.1E+02", 1.02, 0.62},
  };
  for (const Expected& e : block) {
    SCOPED_TRACE(e.text);
    const PsText* t = d.text(e.text);
    ASSERT_NE(t, nullptr);
    EXPECT_AT(*t, p.px(e.x * 20), p.py(e.y * 20));
    // Titles are 0.018 W high, the block 0.012 W: size = h * 5530 / (1.45 W).
    EXPECT_EQ(t->size, e.y < 0 ? 69 : 46);
  }
  EXPECT_EQ(d.texts.size(), block.size());

  // The frame: one thick path round the map square, drawn first.
  ASSERT_FALSE(d.paths.empty());
  const PsPath& frame = d.paths.front();
  ASSERT_EQ(frame.size(), 5u);
  const double x0 = p.px(0), x1 = p.px(20), y0 = p.py(0), y1 = p.py(20);
  const double corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int k = 0; k < 5; ++k) EXPECT_AT(frame[k], corners[k][0], corners[k][1]);
  EXPECT_NE(std::find(d.lines.begin(), d.lines.end(), "6 slw"), d.lines.end());
}

// --- The level list ---

struct LevelCase {
  const char* name;
  // Levels as offsets: b below the section's lowest value, a above its
  // highest, or a fraction of the way from lowest to highest.
  std::vector<std::string> levels;
  std::vector<int> listed;  // level numbers expected in the list, in order
  double scale_y;           // multiple of W
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class LevelList : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelList, LevelsInTheSectionThreeToALine) {
  const LevelCase& c = GetParam();
  SectionRun r({{"CRS1   NATOM", "    0"}}, 'D');  // colour PostScript records the pen colours
  SectionGrid grid;
  MapSampler sampler;
  std::ostringstream ignored;
  sampler.use_map(r.map, r.ops);
  ASSERT_TRUE(fill_section_grid(r.s, sampler, grid, ignored));
  ASSERT_LT(grid.lowest + 0.1f, grid.highest);
  r.s.NCONT = static_cast<int>(c.levels.size());
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const std::string& l = c.levels[n];
    r.s.CONVAL[n] = l[0] == 'b'   ? grid.lowest - 1.0f - n
                    : l[0] == 'a' ? grid.highest + 1.0f + n
                                  : grid.lowest + std::stof(l) * (grid.highest - grid.lowest);
  }
  r.run();
  const Drawing d = r.page();
  const Page p{20.0f};
  // Pen colours 1 to 5 as the colour PostScript records them.
  const char* rgb[6] = {"", " 0.0 0.0 0.0", " 1.0 0.0 0.0", " 0.0 0.0 1.0", " 0.0 1.0 0.0", " 0.8 0.4 0.0"};
  for (std::size_t k = 0; k < c.listed.size(); ++k) {
    const int n = c.listed[k];
    char value[16];
    std::snprintf(value, sizeof value, "%7.2f", r.s.CONVAL[n - 1]);
    SCOPED_TRACE(value);
    const PsText* t = d.text(value);
    ASSERT_NE(t, nullptr);
    EXPECT_AT(*t, p.px((1.02 + 0.084 * (k % 3)) * 20), p.py((0.62 - 0.03 * (k / 3)) * 20));
    EXPECT_EQ(t->colour, rgb[n]);
  }
  // Nothing else between the block and the scale line.
  // Scale factor 1: G8.1 takes its fixed form.
  const PsText* scale = d.text("Times   1.    ");
  ASSERT_NE(scale, nullptr);
  EXPECT_AT(*scale, p.px(1.02 * 20), p.py(c.scale_y * 20));
  EXPECT_EQ(scale->colour, rgb[1]);
  EXPECT_EQ(d.texts.size(), 14 + c.listed.size());
}

INSTANTIATE_TEST_SUITE_P(
    SectionPlot, LevelList,
    ::testing::Values(LevelCase{"NoneInTheSection", {"a", "a", "a"}, {}, 0.62},
                      LevelCase{"SecondAndThirdOfFive", {"b", "0.3", "0.6", "a", "a"}, {2, 3}, 0.59},
                      LevelCase{"ThreeFillOneLine", {"0.2", "0.4", "0.6", "a"}, {1, 2, 3}, 0.59},
                      LevelCase{"FourNeedTwoLines", {"b", "0.2", "0.4", "0.6", "0.8"}, {2, 3, 4, 5}, 0.56}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// --- Atom labels ---

struct Mark {
  char kind;  // '+' plus sign, 'D' diamond
  float f;    // size as a fraction of W
  float X, Y; // plot position in world units
};

struct LabelCase {
  const char* name;
  Vec3 atom;
  Vec3 center;
  float halfsize;
  float labthk;
  bool centric;
  std::vector<Mark> marks;
  friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

// The marker drawn round a dot: a plus (a horizontal and a vertical bar
// centred there) or a diamond (one closed path of five points); its width in
// page units.
std::optional<std::pair<char, int>> marker_at(const Drawing& d, PsPoint at) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= 2.0; };
  std::optional<int> bar_h, bar_v;
  for (const PsPath& path : d.paths) {
    int xmin = path[0].x, xmax = xmin, ymin = path[0].y, ymax = ymin;
    for (const PsPoint& q : path) {
      xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
      ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    }
    if (!near((xmin + xmax) / 2.0, at.x) || !near((ymin + ymax) / 2.0, at.y)) continue;
    if (path.size() == 5) return std::make_pair('D', xmax - xmin);
    if (path.size() == 2 && ymin == ymax) bar_h = xmax - xmin;
    if (path.size() == 2 && xmin == xmax) bar_v = ymax - ymin;
  }
  if (bar_h && bar_v) return std::make_pair('+', *bar_h);
  return std::nullopt;
}

class AtomLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AtomLabels, MarkerKindSizeAndLabelByDistance) {
  const LabelCase& c = GetParam();
  char data[80];
  std::snprintf(data, sizeof data, "  %-8s%10.6f%10.6f%10.6f%10.6f%-8s%4d    ", "C", c.atom[0], c.atom[1], c.atom[2],
                1.0, "C1", 1);
  SectionRun r({{"CRS1   NATOM", "    1"}, {"CRS1  AT  1A", data}});
  r.ops.ICENTR = c.centric ? 1 : 0;
  r.s.CENTER = c.center;
  r.s.HALFSIZE = c.halfsize;
  r.s.LABTHK = c.labthk;
  r.run();
  const Drawing d = r.page();
  const float W = 2.0f * std::round(c.halfsize / 0.5f);
  const Page p{W};

  EXPECT_EQ(d.dots.size(), c.marks.size());
  EXPECT_EQ(d.count_text(" C1      "), static_cast<int>(c.marks.size()));
  for (const Mark& m : c.marks) {
    const PsPoint at{static_cast<int>(p.px(m.X)), static_cast<int>(p.py(m.Y))};
    SCOPED_TRACE(::testing::Message() << "mark at " << m.X << ", " << m.Y);
    const auto dot = std::find_if(d.dots.begin(), d.dots.end(), [&](const PsPoint& q) {
      return std::abs(q.x - at.x) <= 1 && std::abs(q.y - at.y) <= 1;
    });
    ASSERT_NE(dot, d.dots.end());
    const auto shape = marker_at(d, *dot);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->first, m.kind);
    EXPECT_NEAR(shape->second, p.px(m.f * W), 1.5);
    bool labelled = false;
    for (const PsText& t : d.texts)
      labelled |= t.text == " C1      " && t.x == dot->x && t.y == dot->y && t.size == 76;
    EXPECT_TRUE(labelled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SectionPlot, AtomLabels,
    ::testing::Values(
        LabelCase{"InTheSectionLargePlus", {0.6f, 0.55f, 0.5f}, {0.5f, 0.5f, 0.5f}, 5, 2, false, {{'+', 0.02f, 12, 11}}},
        LabelCase{"HalfBelowMediumDiamond", {0.4f, 0.5f, 0.45f}, {0.5f, 0.5f, 0.5f}, 5, 2, false,
                  {{'D', 0.012f, 8, 10}}},
        LabelCase{"OneAndAHalfAboveSmallPlus", {0.5f, 0.3f, 0.65f}, {0.5f, 0.5f, 0.5f}, 5, 2, false,
                  {{'+', 0.007f, 10, 6}}},
        LabelCase{"BeyondTheThickness", {0.5f, 0.5f, 0.75f}, {0.5f, 0.5f, 0.5f}, 5, 2, false, {}},
        LabelCase{"ZeroThicknessLabelsNothing", {0.6f, 0.55f, 0.5f}, {0.5f, 0.5f, 0.5f}, 5, 0, false, {}},
        LabelCase{"NegativeThicknessLabelsNothing", {0.6f, 0.55f, 0.5f}, {0.5f, 0.5f, 0.5f}, 5, -1, false, {}},
        LabelCase{"OutsideTheMapSquare", {0.9f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 3, 2, false, {}},
        // 0.98 - 1 - 0.02 = -0.04 of the cell: 0.4 A left of the centre.
        LabelCase{"FoundThroughTheShiftMinusOne", {0.98f, 0.5f, 0.5f}, {0.02f, 0.5f, 0.5f}, 5, 2, false,
                  {{'+', 0.02f, 9.2f, 10}}},
        LabelCase{"CentricEquivalentIsLabelledToo", {0.6f, 0.55f, 0.5f}, {0.5f, 0.5f, 0.5f}, 5, 2, true,
                  {{'+', 0.02f, 12, 11}, {'+', 0.02f, 8, 9}}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(SectionPlot, AtomSerialsNeedNotBeConsecutive) {
  auto rec = [](float x, const char* name) {
    char data[80];
    std::snprintf(data, sizeof data, "  %-8s%10.6f%10.6f%10.6f%10.6f%-8s%4d    ", "C", x, 0.5, 0.5, 1.0, name, 1);
    return std::string(data);
  };
  // Four atoms announced, three present (the last serial possible among
  // them): the walk stops at serial 999.
  SectionRun r({{"CRS1   NATOM", "    4"},
                {"CRS1  AT  2A", rec(0.3f, "A2")},
                {"CRS1  AT 17A", rec(0.4f, "A17")},
                {"CRS1  AT999A", rec(0.6f, "A999")}});
  r.s.LABTHK = 1;
  r.run();
  const Drawing d = r.page();
  for (const char* label : {" A2      ", " A17     ", " A999    "}) EXPECT_EQ(d.count_text(label), 1) << label;
}

TEST(SectionPlot, UnreadableAtomRecordStopsTheRun) {
  SectionRun r({{"CRS1   NATOM", "    1"}, {"CRS1  AT  1A", "  C          0.5x      0.5       0.5       1.0      C1"}});
  r.s.LABTHK = 1;
  EXPECT_THROW(r.run(), RunStop);
  EXPECT_NE(r.console.str().find(" ISAM record with KEY = \"CRS1  AT  1A\" has problems."), std::string::npos);
}

// --- Shading ---

// A colour image of the page as the PostScript draws it: its rectangle in
// page units, its size in cells and the cells' palette numbers.
struct PsImage {
  int x = 0, y = 0, w = 0, h = 0;
  int nx = 0, ny = 0;
  std::vector<int> cells;
  std::size_t line = 0;  // where it begins among the page's lines
};

std::vector<PsImage> read_images(const Drawing& d) {
  std::vector<PsImage> images;
  for (std::size_t k = 0; k + 3 < d.lines.size(); ++k) {
    if (d.lines[k] != "gsave") continue;
    PsImage im;
    im.line = k;
    char word[16] = "";
    if (std::sscanf(d.lines[k + 1].c_str(), "%d %d %15s", &im.x, &im.y, word) != 3 || std::string(word) != "t") continue;
    if (std::sscanf(d.lines[k + 2].c_str(), "%d %d %15s", &im.w, &im.h, word) != 3) continue;
    std::size_t at = k + 3;
    while (at < d.lines.size() && std::sscanf(d.lines[at].c_str(), "<< /ImageType 1 /Width %d /Height %d", &im.nx, &im.ny) != 2)
      ++at;
    for (at += 3; at < d.lines.size() && d.lines[at] != "grestore"; ++at)
      for (std::size_t c = 0; c + 1 < d.lines[at].size(); c += 2) im.cells.push_back(std::stoi(d.lines[at].substr(c, 2), nullptr, 16));
    images.push_back(std::move(im));
  }
  return images;
}

struct StyleCase {
  const char* name;
  char style;
  float RHOLOW;
  int shift;                     // added to every stored value: below zero on the left
  std::vector<std::string> bar;  // the colour bar's numbers, bottom up; none: no shading
  bool contours;
};

class ShadedSection : public ::testing::TestWithParam<StyleCase> {};

// The map rises along x only; levels 0.2 and 0.4 lie in the section. The
// section runs from x division 1 to 19 of the ramp (9 A each side of x = 0.5,
// half an angstrom a grid step: K = 9, W = 18).
TEST_P(ShadedSection, ImageUnderTheFrameBarBelowTheBlockContoursAsTheStyleSays) {
  const StyleCase& c = GetParam();
  SectionRun r({{"CRS1   NATOM", "    0"}}, 'D');  // colour PostScript records the pen colours
  for (auto& v : r.map.MAPVAL) v = static_cast<int16_t>(v + c.shift);
  r.s.HALFSIZE = 4.5f;
  r.s.PLOTSTYLE = c.style;
  r.s.RHOLOW = c.RHOLOW;
  r.s.NCONT = 2;
  r.s.CONVAL[0] = 0.2f;
  r.s.CONVAL[1] = 0.4f;
  r.run();
  const Drawing d = r.page();
  constexpr double W = 18.0;
  const Page p{18.0f};
  const std::vector<PsImage> images = read_images(d);
  const bool shaded = !c.bar.empty();
  ASSERT_EQ(images.size(), shaded ? 2u : 0u);

  // Contour lines pass inside the map square; the frame keeps to its edge.
  int inside = 0;
  for (const PsPath& path : d.paths)
    inside += std::any_of(path.begin(), path.end(), [&](const PsPoint& q) {
      return q.x > p.px(0) + 2 && q.x < p.px(W) - 2 && q.y > p.py(0) + 2 && q.y < p.py(W) - 2;
    });
  EXPECT_EQ(inside > 0, c.contours);
  EXPECT_EQ(d.text("Contours are drawn at") != nullptr, c.contours);
  EXPECT_EQ(d.text("   0.40") != nullptr, c.contours);
  // Over the shading every line and level is black; alone, level 2 is red.
  const bool red = std::find(d.lines.begin(), d.lines.end(), " 1.0 0.0 0.0 srgb") != d.lines.end();
  EXPECT_EQ(red, c.contours && !shaded);
  // The scale line keeps its place below the levels listed (none without contours).
  const PsText* times = d.text("Times   1.    ");
  ASSERT_NE(times, nullptr);
  EXPECT_AT(*times, p.px(1.02 * W), p.py((c.contours ? 0.59 : 0.62) * W));
  if (!shaded) return;

  // The section: drawn first, under the frame, over the map square, one
  // cell per grid square; rising along x, the same in every row.
  const PsImage& section = images[0];
  EXPECT_EQ(std::count(d.lines.begin(), d.lines.begin() + static_cast<long>(section.line), "st"), 0);
  EXPECT_NEAR(section.x, p.px(0), 1.01);
  EXPECT_NEAR(section.y, p.py(0), 1.01);
  EXPECT_NEAR(section.x + section.w, p.px(W), 1.01);
  EXPECT_NEAR(section.y + section.h, p.py(W), 1.01);
  ASSERT_EQ(section.nx, 18);
  ASSERT_EQ(section.ny, 18);
  ASSERT_EQ(section.cells.size(), 18u * 18u);
  // The palette number of the density at each cell's centre, x division i + 3/2.
  const float lowest = (1000.0f + c.shift) / 32767.0f, highest = (19000.0f + c.shift) / 32767.0f;
  const bool diverging = std::max(lowest, c.RHOLOW) < 0.0f;
  const float low = diverging ? -std::max(-lowest, highest) : std::max(lowest, c.RHOLOW);
  const float high = diverging ? -low : highest;
  for (int i = 0; i < 18; ++i) {
    const float rho = (1000.0f * (static_cast<float>(i) + 1.5f) + static_cast<float>(c.shift)) / 32767.0f;
    const float expected = std::max(rho - low, 0.0f) / (high - low) * 255.0f;
    EXPECT_NEAR(section.cells[i], expected, 0.51) << "cell " << i;
    for (int j = 1; j < 18; ++j) EXPECT_EQ(section.cells[i + 18 * j], section.cells[i]) << "cell " << i << ", row " << j;
  }

  // The bar: the whole ramp, bottom up, beside the map below the block,
  // with its heading and five numbers beside their ticks.
  const PsImage& bar = images[1];
  EXPECT_NEAR(bar.x, p.px(1.02 * W), 1.01);
  EXPECT_NEAR(bar.y, p.py(0.19 * W), 1.01);
  EXPECT_NEAR(bar.x + bar.w, p.px(1.055 * W), 1.01);
  EXPECT_NEAR(bar.y + bar.h, p.py(0.39 * W), 1.01);
  ASSERT_EQ(bar.nx, 1);
  ASSERT_EQ(bar.ny, 256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(bar.cells[k], k);
  const PsText* heading = d.text("Shading scale (rho)");
  ASSERT_NE(heading, nullptr);
  EXPECT_AT(*heading, p.px(1.02 * W), p.py(0.41 * W));
  for (std::size_t k = 0; k < c.bar.size(); ++k) {
    SCOPED_TRACE(c.bar[k]);
    const PsText* t = d.text(c.bar[k]);
    ASSERT_NE(t, nullptr);
    EXPECT_AT(*t, p.px(1.07 * W), p.py((0.19 + 0.05 * static_cast<double>(k) - 0.004) * W));
    EXPECT_EQ(t->size, 46);
  }
  // The block and the level list as without shading, plus the heading and
  // the five numbers.
  EXPECT_EQ(d.texts.size(), (c.contours ? 14u + 2u : 13u) + 6u);
}

INSTANTIATE_TEST_SUITE_P(
    SectionPlot, ShadedSection,
    ::testing::Values(StyleCase{"ContoursAlone", 'C', 0.0f, 0, {}, true},
                      // White at the lowest, 1000/32767, to dark blue at the highest, 19000/32767.
                      StyleCase{"ShadedAlone", 'S', 0.0f, 0, {"   0.03", "   0.17", "   0.31", "   0.44", "   0.58"},
                                false},
                      // From -4000/32767 to 14000/32767: white at zero, as far below as above.
                      StyleCase{"BothOnADifferenceMap", 'B', -1.0f, -5000,
                                {"  -0.43", "  -0.21", "   0.00", "   0.21", "   0.43"}, true},
                      // The same map plotted from zero: the sequential ramp.
                      StyleCase{"BothPlottedFromZero", 'B', 0.0f, -5000,
                                {"   0.00", "   0.11", "   0.21", "   0.32", "   0.43"}, true}),
    testing::NameField{});

// --- The cursor ---

struct Key {
  char key;
  float x, y;
};

// Plays the user: hands out the keys in turn; X when they run out.
CursorReader keys(std::vector<Key> script, int& reads) {
  return [script = std::move(script), &reads](float& x, float& y, char& key) {
    const std::size_t n = static_cast<std::size_t>(reads++);
    if (n >= script.size()) {
      key = 'X';
      return;
    }
    x = script[n].x, y = script[n].y, key = script[n].key;
  };
}

TEST(SectionPlot, CursorGivesDensityCoordinatesAndNewCenter) {
  SectionRun r;
  r.s.HEIGHT = 1.0f;  // the cursor points lie 1 A above the centre: z = 0.6
  int reads = 0;
  // C twice: the second choice wins. Q is ignored and leaves no mark.
  r.run(keys({{'C', 12, 12}, {'H', 14, 10}, {'W', 6, 8}, {'Q', 1, 1}, {'C', 8, 6}, {'X', 0, 0}}, reads));
  EXPECT_EQ(reads, 6);

  const std::string out = r.console.str();
  const std::string line = " New map center:   0.400  0.300  0.600\n";
  ASSERT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(out.find("New map center"), out.rfind("New map center"));
  EXPECT_NEAR(r.s.CENTER[0], 0.4f, 1e-6f);
  EXPECT_NEAR(r.s.CENTER[1], 0.3f, 1e-6f);
  EXPECT_NEAR(r.s.CENTER[2], 0.6f, 1e-6f);

  const Drawing d = r.page();
  const Page p{20.0f};
  // H: density 14000/32767 at x = 0.7, written to end near the cursor.
  const PsText* rho = d.text("  0.427");
  ASSERT_NE(rho, nullptr);
  EXPECT_AT(*rho, p.px(14 - 0.091 * 20), p.py(10));
  const PsText* xyz = d.text(" 0.300 0.400 0.600");
  ASSERT_NE(xyz, nullptr);
  EXPECT_AT(*xyz, p.px(6), p.py(8));
  EXPECT_EQ(rho->size, 50);  // 0.013 W high
  // A small plus and a dot at every C, H and W, none at the ignored key.
  ASSERT_EQ(d.dots.size(), 4u);
  for (const Key& k : {Key{'C', 12, 12}, Key{'H', 14, 10}, Key{'W', 6, 8}, Key{'C', 8, 6}}) {
    SCOPED_TRACE(k.key);
    const PsPoint at{static_cast<int>(p.px(k.x)), static_cast<int>(p.py(k.y))};
    const auto shape = marker_at(d, at);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->first, '+');
    EXPECT_NEAR(shape->second, p.px(0.01 * 20), 1.5);
  }
  // The cursor help is for the screen only.
  for (const char* help : {"Mouse (keyboard) commands", " (C)      - Set new map center", "Left(W)   - Give crystal coords.",
                           "Middle(H) - Give density", "Right(X)  - Exit cursor mode"})
    EXPECT_EQ(d.text(help), nullptr) << help;
  EXPECT_EQ(d.lines.back(), "showpage");
}

TEST(SectionPlot, OnlyXKeepsTheCenter) {
  SectionRun r;
  r.run();  // no screen: the cursor gives X at once
  EXPECT_EQ(r.s.CENTER, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(r.console.str().find("New map center"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(r.dir.path() / "T.PS"));
  // The plot's recording never is a file: only the experiment and its hardcopy are there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(SectionPlot, CursorDensityAtTheInterpolationOrderInUse) {
  // One plane of stored value 30000 at x division 10, zero elsewhere; the
  // cursor halfway to the next plane reads half of it trilinearly and 9/16 of
  // it (16875/32767) by Catmull-Rom.
  for (const auto& [order, shown] : {std::pair{1, "  0.458"}, std::pair{3, "  0.515"}}) {
    SCOPED_TRACE(order);
    SectionRun r;
    for (std::size_t e = 0; e < r.map.MAPVAL.size(); ++e) r.map.MAPVAL[e] = e % 21 == 10 ? 30000 : 0;
    r.s.INTERP = order;
    int reads = 0;
    r.run(keys({{'H', 10.5f, 10}}, reads));  // x = 0.5 + 0.25 A = 0.525: grid 10.5
    EXPECT_NE(r.page().text(shown), nullptr);
  }
}

TEST(SectionPlot, TooManyGridPointsOpensNoPlot) {
  SectionRun r;
  r.s.HALFSIZE = 150.2f;
  r.s.GRIDSTEP = 0.3f;
  int reads = 0;
  r.run(keys({}, reads));
  EXPECT_EQ(reads, 0);
  EXPECT_NE(r.console.str().find(" **** Too many grid points - increase grid size or reduce map scale ***\n"
                                 " Largest map size - center to edge - for grid interval 0.300 A is   150.00 A\n"),
            std::string::npos);
  // The printer file taken for the run stays empty: no plot was kept.
  EXPECT_EQ(std::filesystem::file_size(r.dir.path() / "T.PS"), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir.path()), std::filesystem::directory_iterator()), 2);
  EXPECT_FALSE(r.plot.recording_active());
}

}  // namespace
}  // namespace vesk
