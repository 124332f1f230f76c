// The plot layer without a screen: option dialogue, recording lines, hardcopy files, plot windows.
#include "plot/plotter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

#include "base/run_stop.hpp"
#include "plot/hardcopy_text_file.hpp"
#include "support/case_names.hpp"
#include "support/plot_test_support.hpp"

namespace vesk {
namespace {

using test::count_of;
using test::PlotRun;
using test::read_lines;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Names of everything in a directory, hidden files included, in order.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of the first page of a PostScript printer file between its page
// set-up and "showpage": what the plot recorded.
std::vector<std::string> first_page_body(const fs::path& file) {
  std::vector<std::string> lines = read_lines(file), body;
  bool in = false;
  for (const std::string& l : lines) {
    if (l == "showpage" && in) break;
    if (in) body.push_back(l);
    if (l == "2550 0 t 90 r 75 -75 t" || l == "0.1 0.1 scale") in = true;
  }
  return body;
}

class PlotterTest : public ::testing::Test {
 protected:
  // No screen is used here; keeping DISPLAY away makes sure none is needed.
  void SetUp() override {
    if (const char* d = std::getenv("DISPLAY")) saved_display_ = d;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (saved_display_) setenv("DISPLAY", saved_display_->c_str(), 1);
  }
  test::ScratchDir dir_;
  std::optional<std::string> saved_display_;
};

// --- The option dialogue ---

struct OptionCase {
  const char* typed;
  const char* device;
  bool on_top;
  char hardcopy;
  const char* file_name;
  bool screen_table, hardcopy_table;
  friend std::ostream& operator<<(std::ostream& o, const OptionCase& c) { return o << test::label(c.typed); }
};

class ScreenOptions : public PlotterTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ScreenOptions, AnswersSetDeviceAndHardcopy) {
  const OptionCase& c = GetParam();
  PlotRun run(c.typed);
  run.plotter.SCREENOPT("NACL");
  EXPECT_EQ(run.plotter.screen_device(), c.device);
  EXPECT_EQ(run.plotter.on_top(), c.on_top);
  EXPECT_EQ(run.plotter.hardcopy_option(), c.hardcopy);
  EXPECT_EQ(run.plotter.hardcopy_file_name(), c.file_name);
  const std::string shown = run.console.str();
  EXPECT_EQ(shown.find(" Graphics screen option:\n") != std::string::npos, c.screen_table) << shown;
  EXPECT_EQ(shown.find(" High resolution hardcopy device:\n") != std::string::npos, c.hardcopy_table) << shown;
  // The dialogue runs once per run: nothing more is read.
  run.plotter.SCREENOPT("NACL");
  EXPECT_EQ(run.console.str(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, ScreenOptions,
    ::testing::Values(
        OptionCase{"a\nn\n", "/GW", true, ' ', "", false, false},
        OptionCase{"B\n\n", "/CGW", true, ' ', "", false, false},
        OptionCase{"?\nAB\nc y a\n", "/GW", false, 'A', "NACL.HGL", true, false},
        OptionCase{"D Y x\nd\n", "/CGW", false, 'D', "NACL.PS", false, true},
        OptionCase{"z\nB\n", "Z", false, 'B', "NACL.PS", false, false},
        OptionCase{"Z E\n", "Z", false, 'E', "", false, false},
        OptionCase{"Z\nI\nFG\nf\n", "Z", false, 'F', "NACL.PDF", false, true},
        OptionCase{"Z G\n", "Z", false, 'G', "", false, false},
        OptionCase{"C y h\n", "/GW", false, 'H', "", false, false}),
    testing::Printed{});

TEST_F(PlotterTest, OptionTablesAreShownAsWritten) {
  PlotRun run("X\nA Y ?\nC\n");
  run.plotter.SCREENOPT("NACL");
  EXPECT_EQ(run.console.str(),
            " Enter graphic screen option (<?>,A,B,C,D,Z) >"
            " Graphics screen option:\n"
            "  A    black on white graphics always on top\n"
            "  B    white on black graphics always on top\n"
            "  C    black on white graphics not on top\n"
            "  D    white on black graphics not on top\n"
            "  Z    No screen graphics; only hardcopy\n"
            " Enter graphic screen option (<?>,A,B,C,D,Z) >"
            " High resolution hardcopy device:\n"
            "  A    HP Laserjet printer\n"
            "  B    PostScript printer\n"
            "  C    EPS PostScript file\n"
            "  D    Color PostScript printer\n"
            "  E    Color EPS PostScript file\n"
            "  F    Color PDF file\n"
            "  G    Color PNG picture\n"
            "  H    Color SVG drawing\n"
            " Enter hardcopy option (<?>,A,B,C,D,E,F,G,H) >");
}

// --- Recording and hardcopy files ---

TEST_F(PlotterTest, HpglFileHoldsTheRecordedPlot) {
  PlotRun run("Z\nA\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 5.0f);
  p.PLOTMOVE(0.0f, 0.0f);
  p.PLOTDRAW(10.0f, 5.0f);
  p.PLOTPEN(3, 0, 2);
  p.PLOTTEXT(5.0f, 2.5f, 0.5f, 30.0f, "Cell");
  p.SETMARK(4, 1.0f);
  p.PLOTMARK(2.0f, 2.0f);
  p.PLOTCLOSE();
  p.PLOTEND();
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"NACL.HGL"});
  const std::vector<std::string> expected = {
      " IN;PS10364,7961",
      " IP;SP1;VS;PA;WU0",
      "WU1;PW0.50,1",
      "LT",
      " PU    0,    0;",
      " PD10364, 7961;",
      "WU1;PW0.25,1",
      "LA1,1;LT2,2,1",
      " PU 5182, 3980;",
      "DI 0.86603 0.50000",
      "SI 0.85000 1.25800",
      "LBCell\x03",
      " PU 1554, 2388;",
      " PD 2591, 2388;",
      " PD 2591, 3980;",
      " PD 1554, 3980;",
      " PD 1554, 2388;",
      " PU 2072, 3184;",
      " PU 1000,1000;SP0;PG;",
      "\x1b%0A\x1b" "E",
  };
  EXPECT_THAT(read_lines("NACL.HGL"), ElementsAreArray(expected));
  test::expect_hp2xx_accepts("NACL.HGL");
}

// Three hardcopies into one PostScript printer file: one header, a page each,
// the trailer at the end of the run; the pen is written only when it changes,
// also from one plot to the next.
TEST_F(PlotterTest, PostScriptPrinterFileNumbersItsPages) {
  PlotRun run("Z\nB\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  for (int plot = 1; plot <= 3; ++plot) {
    p.PLOTOPEN();
    p.PLOTWINDOW(-2.0f, 3.0f, 1.0f, 4.0f);
    p.PLOTMOVE(-2.0f, 1.0f);
    p.PLOTDRAW(3.0f, 4.0f);
    p.PLOTSTROKE();
    if (plot == 2) p.PLOTPEN(2, 0, 1);
    p.PLOTCLOSE();
  }
  EXPECT_EQ(read_lines("NACL.PS").back(), "showpage") << "no trailer before the end of the run";
  p.PLOTEND();

  std::vector<std::string> expected = {
      "%!PS-Adobe-3.0",
      "%%Creator: VESK",
      "%%Orientation: Landscape",
      "%%Pages: (atend)",
      "%%DocumentSuppliedResources: procset VESK_plots",
      "%%EndComments",
      "%%BeginProlog",
      "%%BeginResource: procset VESK_plots",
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
      "%%EndResource",
      "%%EndProlog",
  };
  const std::vector<std::string> setup = {"0.224 0.224 scale", "2550 0 t 90 r 75 -75 t"};
  const std::vector<std::string> line = {"n     0    0 m", " 3299 2549 l", "st"};
  auto page = [&](const char* header, std::vector<std::string> pen, std::vector<std::string> tail) {
    expected.push_back(header);
    expected.insert(expected.end(), setup.begin(), setup.end());
    expected.insert(expected.end(), pen.begin(), pen.end());
    expected.insert(expected.end(), line.begin(), line.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.push_back("showpage");
  };
  page("%%Page:   1  1", {"6 slw", "[] 0 sd"}, {});
  page("%%Page:   2  2", {}, {"3 slw", "[8 8] 0 sd"});
  page("%%Page:   3  3", {"6 slw", "[] 0 sd"}, {});
  expected.insert(expected.end(), {"%%Trailer", "%%Pages: 3", "%%EOF"});
  EXPECT_THAT(read_lines("NACL.PS"), ElementsAreArray(expected));
  test::expect_ghostscript_accepts("NACL.PS");
}

// A line from one corner of the world window to the other spans the page,
// whatever the window.
struct WindowCase {
  float x1, x2, y1, y2;
  friend std::ostream& operator<<(std::ostream& o, const WindowCase& w) {
    return o << w.x1 << '_' << w.x2 << '_' << w.y1 << '_' << w.y2;
  }
};

class PageCorners : public PlotterTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PageCorners, WindowCornersAreThePageCorners) {
  const WindowCase& w = GetParam();
  PlotRun run("Z\nB\n");
  run.plotter.SCREENOPT("NACL");
  run.plotter.PLOTOPEN();
  run.plotter.PLOTWINDOW(w.x1, w.x2, w.y1, w.y2);
  run.plotter.PLOTMOVE(w.x1, w.y1);
  run.plotter.PLOTDRAW(w.x2, w.y2);
  run.plotter.PLOTCLOSE();
  EXPECT_THAT(first_page_body("NACL.PS"),
              ElementsAreArray({"6 slw", "[] 0 sd", "n     0    0 m", " 3299 2549 l"}));
}

INSTANTIATE_TEST_SUITE_P(Plotter, PageCorners,
                         ::testing::Values(WindowCase{0.0f, 10.0f, 0.0f, 5.0f},
                                           WindowCase{-1.5f, 2.25f, -3.0f, 7.0f},
                                           WindowCase{0.0f, 1.0f, 0.0f, 0.75f},
                                           WindowCase{4.0f, -4.0f, 3.0f, -3.0f}),
                         testing::Printed{});

// Colour reaches only the colour options; width and style reach all.
struct PenCase {
  const char* typed;
  const char* file;
  std::vector<std::string> body;
  friend std::ostream& operator<<(std::ostream& o, const PenCase& c) { return o << test::label(c.typed); }
};

class PenLines : public PlotterTest, public ::testing::WithParamInterface<PenCase> {};

TEST_P(PenLines, RecordedForItsOption) {
  const PenCase& c = GetParam();
  PlotRun run(c.typed);
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 3299.0f, 0.0f, 2549.0f);
  p.PLOTPEN(8, 0, 9);  // style 3, normal width, colour 2
  p.PLOTPEN(8, 0, 9);  // no change: nothing recorded
  p.PLOTPEN(1, 1, 3);
  p.PLOTCLOSE();
  p.PLOTEND();
  EXPECT_THAT(first_page_body(c.file), ElementsAreArray(c.body));
  test::expect_ghostscript_accepts(c.file);
}

const std::vector<std::string> kMonochromePen = {"6 slw", "[] 0 sd", "3 slw", "[32 8] 16 sd", "6 slw", "[] 0 sd"};
const std::vector<std::string> kColourPen = {" 0.0 0.0 0.0 srgb", "6 slw", "[] 0 sd",
                                             " 1.0 0.0 0.0 srgb", "3 slw", "[32 8] 16 sd",
                                             " 0.0 0.0 1.0 srgb", "6 slw", "[] 0 sd"};

INSTANTIATE_TEST_SUITE_P(Plotter, PenLines,
                         ::testing::Values(PenCase{"Z\nB\n", "NACL.PS", kMonochromePen},
                                           PenCase{"Z\nC\nPen\nPEN\n", "PEN.EPS", kMonochromePen},
                                           PenCase{"Z\nD\n", "NACL.PS", kColourPen},
                                           PenCase{"Z\nE\nPen\nPEN\n", "PEN.EPS", kColourPen}),
                         testing::Printed{});

struct TextCase {
  float angle;
  std::string text;
  std::vector<std::string> lines;
  friend std::ostream& operator<<(std::ostream& o, const TextCase& c) { return o << c.angle << '_' << test::label(c.text); }
};

class TextLines : public PlotterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextLines, RotationAndEscaping) {
  const TextCase& c = GetParam();
  PlotRun run("Z\nB\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 10.0f);
  p.PLOTTEXT(0.0f, 0.0f, 1.0f, c.angle, c.text);
  p.PLOTCLOSE();
  p.PLOTEND();
  std::vector<std::string> expected = {"6 slw", "[] 0 sd", "n     0    0 m", "Cf 553 sf"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_THAT(first_page_body("NACL.PS"), ElementsAreArray(expected));
  test::expect_ghostscript_accepts("NACL.PS");
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, TextLines,
    ::testing::Values(TextCase{0.0f, "Fo map", {"(Fo map) s"}},
                      TextCase{90.0f, "b axis", {"gct", "  90 r", "(b axis) s", "gr"}},
                      TextCase{0.3f, "x", {"(x) s"}},
                      TextCase{-89.5f, "y", {"gct", " -90 r", "(y) s", "gr"}},
                      TextCase{0.0f, "F(obs) \\ F(calc)", {"(F\\(obs\\) \\\\ F\\(calc\\)) s"}},
                      TextCase{0.0f, ")(", {"(\\)\\() s"}},
                      TextCase{0.0f, "", {"( ) s"}},
                      TextCase{0.0f, std::string(130, 'w'), {"(" + std::string(128, 'w') + ") s"}}),
    testing::Printed{});

struct MarkCase {
  int type;
  float size;
  std::vector<std::string> lines;
  friend std::ostream& operator<<(std::ostream& o, const MarkCase& c) { return o << c.type << '_' << c.size; }
};

class MarkerFigures : public PlotterTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkerFigures, DrawnAroundThePoint) {
  const MarkCase& c = GetParam();
  PlotRun run("Z\nB\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 3299.0f, 0.0f, 2549.0f);  // page units
  p.SETMARK(c.type, c.size);
  p.PLOTMARK(100.0f, 200.0f);
  p.PLOTCLOSE();
  p.PLOTEND();
  std::vector<std::string> expected = {"6 slw", "[] 0 sd"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  expected.insert(expected.end(), {"st", "n   100  200 m"});
  EXPECT_THAT(first_page_body("NACL.PS"), ElementsAreArray(expected));
  test::expect_ghostscript_accepts("NACL.PS");
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, MarkerFigures,
    ::testing::Values(
        MarkCase{0, 20.0f, {"n   100  200 m", " 1 1 rlineto"}},
        MarkCase{1, 20.0f, {"n   100  190 m", "  100  210 l"}},
        MarkCase{2, 20.0f, {"n   100  190 m", "  100  210 l", "st", "n    90  200 m", "  110  200 l"}},
        MarkCase{3, 20.0f, {"n    90  190 m", "  110  210 l", "st", "n   110  190 m", "   90  210 l"}},
        MarkCase{4, 20.0f, {"n    90  190 m", "  110  190 l", "  110  210 l", "   90  210 l", "   90  190 l"}},
        MarkCase{5, 20.0f, {"n    90  200 m", "  100  190 l", "  110  200 l", "  100  210 l", "   90  200 l"}},
        MarkCase{7, 20.0f, {"n   100  200 m", " 1 1 rlineto"}},
        MarkCase{-1, 20.0f, {"n   100  200 m", " 1 1 rlineto"}},
        MarkCase{1, -5.0f, {"n   100  199 m", "  100  200 l"}}),
    testing::Printed{});

TEST_F(PlotterTest, RecordingCanBeSuspended) {
  PlotRun run("Z\nB\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 3299.0f, 0.0f, 2549.0f);
  p.RECOFF();
  EXPECT_FALSE(p.recording_active());
  p.PLOTMOVE(1.0f, 1.0f);
  p.PLOTDRAW(2.0f, 2.0f);
  p.PLOTPEN(2, 0, 1);  // not recorded, so not remembered as written
  p.RECON();
  p.PLOTMOVE(3.0f, 3.0f);
  p.PLOTPEN(2, 0, 1);
  p.PLOTCLOSE();
  EXPECT_THAT(first_page_body("NACL.PS"),
              ElementsAreArray({"6 slw", "[] 0 sd", "n     3    3 m", "3 slw", "[8 8] 0 sd"}));
  EXPECT_FALSE(p.recording_active());
  p.RECON();  // between plots there is no recording to resume
  EXPECT_FALSE(p.recording_active());
}

// The EPS file dialogue: a title of a whole typed line, then a name asked
// again when blank, when it has a period, or when an existing file is not to
// be overwritten.
TEST_F(PlotterTest, EpsFileIsNamedByTheUser) {
  { std::ofstream("OLD.EPS") << "kept\n"; }
  PlotRun run(
      "Z\nC\n"
      "Fo (obs) section z = 0.25\n\nfig.eps\nOLD\nn\nNEW\n"
      "Second plot\nNEW\ny\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 1.0f, 0.0f, 1.0f);
  p.PLOTMOVE(0.0f, 0.0f);
  p.PLOTDRAW(1.0f, 1.0f);
  p.PLOTSTROKE();
  p.PLOTTEXT(0.1f, 0.5f, 0.05f, 0.0f, "Fo (obs)");
  p.PLOTCLOSE();

  const std::string shown = run.console.str();
  EXPECT_EQ(count_of(shown, " Enter title:  >"), 1u);
  EXPECT_EQ(count_of(shown, " Enter file name for EPS file (1-8chars. no extension) >"), 4u);
  EXPECT_EQ(count_of(shown, " File exists, overwrite? (Y,<N>) >"), 1u);
  EXPECT_THAT(shown, Not(HasSubstr("Do you want hardcopy")));
  EXPECT_THAT(read_lines("OLD.EPS"), ElementsAreArray({"kept"}));

  std::vector<std::string> eps = read_lines("NEW.EPS");
  ASSERT_GE(eps.size(), 8u);
  EXPECT_EQ(eps[0], "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_EQ(eps[1], "%%Creator: VESK");
  EXPECT_EQ(eps[2], "%%Title: " + std::string("Fo (obs) section z = 0.25") + std::string(55, ' '));
  EXPECT_EQ(eps[3], "%%BoundingBox: -1 -1 330 255");
  EXPECT_EQ(eps[4], "%%Pages: 1 1");
  EXPECT_EQ(eps[eps.size() - 2], "showpage");
  EXPECT_EQ(eps.back(), "%%Trailer");
  EXPECT_THAT(first_page_body("NEW.EPS"),
              ElementsAreArray({"6 slw", "[] 0 sd", "n     0    0 m", " 3299 2549 l", "st",
                                "n   329 1274 m", "Cf 277 sf", "(Fo \\(obs\\)) s"}));
  test::expect_ghostscript_accepts("NEW.EPS");

  // Overwriting replaces the file with the new plot alone.
  p.PLOTOPEN();
  p.PLOTCLOSE();
  p.PLOTEND();
  eps = read_lines("NEW.EPS");
  EXPECT_EQ(std::count(eps.begin(), eps.end(), "%%Page: 1 1"), 1);
  EXPECT_EQ(eps[2].substr(0, 20), "%%Title: Second plot");
  EXPECT_THAT(first_page_body("NEW.EPS"), ElementsAreArray(std::vector<std::string>{}));
  test::expect_ghostscript_accepts("NEW.EPS");
}

// Without a screen every hardcopy option works with no display at all, and
// every file is accepted by a reader of its format.
struct NoScreenCase {
  const char* typed;
  const char* file;
  friend std::ostream& operator<<(std::ostream& o, const NoScreenCase& c) { return o << test::label(c.typed); }
};

class NoScreenHardcopy : public PlotterTest, public ::testing::WithParamInterface<NoScreenCase> {};

TEST_P(NoScreenHardcopy, EveryOptionMakesAReadableFile) {
  const NoScreenCase& c = GetParam();
  PlotRun run(c.typed, ScreenDevices{});  // the real screen devices, never opened
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  for (int plot = 0; plot < 2; ++plot) {
    p.PLOTOPEN();
    p.PLOTWINDOW(-1.0f, 1.0f, -1.0f, 1.0f);
    for (int colour = 1; colour <= 7; ++colour) {
      p.PLOTPEN(colour, colour % 2, colour);
      p.PLOTMOVE(-1.0f + 0.2f * colour, -1.0f);
      p.PLOTDRAW(-1.0f + 0.2f * colour, 1.0f);
      p.PLOTSTROKE();
    }
    for (int type = 0; type <= 5; ++type) {
      p.SETMARK(type, 0.1f);
      p.PLOTMARK(-0.8f + 0.3f * type, 0.5f);
    }
    p.PLOTTEXT(-0.9f, -0.5f, 0.08f, 45.0f, "Rho (e/A**3) \\ test");
    float x = 1, y = 1;
    char key = ' ';
    p.CURSORREAD(x, y, key);
    EXPECT_EQ(key, 'X');
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    p.PLOTCLOSE();
  }
  p.PLOTEND();
  EXPECT_EQ(p.plot_count(), 0);
  EXPECT_THAT(entries(dir_.path()), ::testing::Contains(c.file));
  EXPECT_THAT(entries(dir_.path()), ::testing::Each(::testing::Not(::testing::StartsWith("."))));
  if (p.hardcopy_option() == 'A') {
    test::expect_hp2xx_accepts(c.file);
  } else {
    test::expect_ghostscript_accepts(c.file);
  }
}

INSTANTIATE_TEST_SUITE_P(Plotter, NoScreenHardcopy,
                         ::testing::Values(NoScreenCase{"Z\nA\n", "NACL.HGL"},
                                           NoScreenCase{"Z\nB\n", "NACL.PS"},
                                           NoScreenCase{"Z\nC\nOne\nONE\nTwo\nTWO\n", "TWO.EPS"},
                                           NoScreenCase{"Z\nD\n", "NACL.PS"},
                                           NoScreenCase{"Z\nE\nOne\nONE\nTwo\nTWO\n", "TWO.EPS"}),
                         testing::Printed{});

// --- PDF, PNG and SVG files ---

// Width and height of a PNG picture, from its header.
std::pair<int, int> png_size(const fs::path& file) {
  const std::string bytes = test::file_text(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = at; i < at + 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[i]);
    return v;
  };
  return {word(16), word(20)};
}

struct PictureCase {
  const char* option;
  const char* extension;
  friend std::ostream& operator<<(std::ostream& o, const PictureCase& c) { return o << c.extension; }
};

class PictureFiles : public PlotterTest, public ::testing::WithParamInterface<PictureCase> {};

// As for EPS files: a title, then a name asked again when blank, when it has
// a period, or when an existing file is not to be overwritten.
TEST_P(PictureFiles, NamedByTheUserPlotByPlot) {
  const PictureCase& c = GetParam();
  const std::string ext = c.extension;
  { std::ofstream("OLD." + ext) << "kept\n"; }
  PlotRun run(std::string("Z\n") + c.option + "\nBenzene\n\nfig.png\nOLD\nn\nNEW\nSecond\nOLD\ny\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  EXPECT_EQ(p.hardcopy_file_name(), "");
  for (int plot = 0; plot < 2; ++plot) {
    p.PLOTOPEN();
    p.PLOTWINDOW(0.0f, 1.0f, 0.0f, 1.0f);
    p.PLOTMOVE(0.1f, 0.1f);
    p.PLOTDRAW(0.9f, 0.9f);
    p.PLOTSTROKE();
    p.PLOTCLOSE();
  }
  p.PLOTEND();
  const std::string shown = run.console.str();
  EXPECT_EQ(count_of(shown, " Enter title:  >"), 2u);
  EXPECT_EQ(count_of(shown, " Enter file name for " + ext + " file (1-8chars. no extension) >"), 5u);
  EXPECT_EQ(count_of(shown, " File exists, overwrite? (Y,<N>) >"), 2u);
  ASSERT_TRUE(fs::exists("NEW." + ext));
  ASSERT_TRUE(fs::exists("OLD." + ext));
  EXPECT_NE(test::file_text("OLD." + ext), "kept\n");  // the second plot replaced it
  if (ext == "PNG") {
    const auto [width, height] = png_size("NEW.PNG");
    EXPECT_GE(width, 1600);
    EXPECT_NEAR(static_cast<double>(height) / width, 2549.0 / 3299.0, 0.01);
    const std::optional<test::GreyImage> image = test::read_grey("NEW.PNG");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(5, 5), 255);  // white page
  } else {
    EXPECT_THAT(test::file_text("NEW.SVG"), HasSubstr("<svg"));
  }
}

INSTANTIATE_TEST_SUITE_P(Plotter, PictureFiles,
                         ::testing::Values(PictureCase{"G", "PNG"}, PictureCase{"H", "SVG"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// A screen plot and the PDF file of the run side by side: a page per kept
// plot, and the screen window keeps the drawing between them.
TEST_F(PlotterTest, PdfFileHasAPagePerKeptPlot) {
  if (!test::have_tool("pdfinfo")) GTEST_SKIP() << "poppler's pdfinfo is needed to count the pages";
  PlotRun run("A\nY\nF\nY\nN\nY\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  EXPECT_EQ(p.hardcopy_file_name(), "NACL.PDF");
  for (int plot = 0; plot < 3; ++plot) {
    p.PLOTOPEN();
    p.PLOTWINDOW(0.0f, 1.0f, 0.0f, 1.0f);
    p.PLOTMOVE(0.0f, 0.0f);
    p.PLOTDRAW(1.0f, 1.0f);
    p.PLOTSTROKE();
    p.PLOTTEXT(0.1f, 0.5f, 0.05f, 0.0f, "Plot");
    p.PLOTCLOSE();
  }
  p.PLOTEND();
  EXPECT_EQ(count_of(run.console.str(), " Do you want hardcopy of this plot (Y,<N>) >"), 3u);
  ASSERT_EQ(test::run_command("pdfinfo NACL.PDF", "pdfinfo.log"), 0) << test::file_text("pdfinfo.log");
  EXPECT_THAT(test::file_text("pdfinfo.log"), ::testing::ContainsRegex("Pages: +2\n"));
}

// The pictures show what the PostScript page shows: a path only once it is
// stroked, dashes of the PostScript pattern, every character of the texts.
TEST_F(PlotterTest, SvgDrawingShowsStrokedPathsAndTexts) {
  PlotRun run("Z\nH\nTitle\nLINES\n");
  auto& p = run.plotter;
  p.SCREENOPT("NACL");
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 10.0f);
  p.PLOTMOVE(1.0f, 1.0f);
  p.PLOTDRAW(9.0f, 1.0f);
  p.PLOTDRAW(9.0f, 2.0f);
  p.PLOTSTROKE();
  p.PLOTSTROKE();  // stroking again paints nothing new
  p.PLOTMOVE(1.0f, 5.0f);
  p.PLOTDRAW(9.0f, 5.0f);  // never stroked: PostScript does not show it
  p.PLOTPEN(2, 0, 2);
  p.PLOTMOVE(1.0f, 8.0f);
  p.PLOTDRAW(9.0f, 8.0f);  // 2640 page units of "[8 8] 0" dashes: 165 dashes
  p.PLOTSTROKE();
  p.PLOTTEXT(1.0f, 9.0f, 0.3f, 0.0f, "Fo (obs)");
  p.PLOTCLOSE();
  p.PLOTEND();
  const std::string svg = test::file_text("LINES.SVG");
  EXPECT_EQ(count_of(svg, "<path style=\"fill:none;"), 1u + 165u) << svg.substr(0, 2000);
  EXPECT_EQ(count_of(svg, "<use "), 8u);
  EXPECT_EQ(count_of(svg, "stroke:rgb(100%,0%,0%)"), 165u);
}

// --- Screen windows (giza's null device stands in for the screen) ---

TEST_F(PlotterTest, NinthPlotReusesTheFirstWindow) {
  for (const char* option : {"A", "C"}) {
    SCOPED_TRACE(option);
    PlotRun run(std::string(option) + "\nN\n");
    auto& p = run.plotter;
    p.SCREENOPT("NACL");
    for (int plot = 1; plot <= 10; ++plot) {
      p.PLOTOPEN();
      p.PLOTWINDOW(0.0f, 1.0f, 0.0f, 1.0f);
      p.PLOTMOVE(0.0f, 0.0f);
      p.PLOTDRAW(1.0f, 1.0f);
      p.PLOTCLOSE();
    }
    const std::string shown = run.console.str();
    for (int k = 1; k <= 8; ++k) EXPECT_THAT(shown, HasSubstr(" Plot number  " + std::to_string(k) + " is current\n"));
    EXPECT_THAT(shown, HasSubstr(" Plot number  8 is current\n Plot number  1 will be replaced\n"
                                 " Plot number  2 will be replaced\n"));
    EXPECT_EQ(count_of(shown, " is current"), 8u);
    EXPECT_EQ(p.plot_count(), 10);

    // Window requests: the first plot shows its window, later ones show the
    // current one and then the new plot's; C and D windows never stay on top.
    using R = WindowKit::Request;
    const bool on_top = std::string(option) == "A";
    std::vector<R> first = {{1, 3}}, ninth = {{8, 3}, {1, 6}};
    if (!on_top) first.push_back({1, 12}), ninth.push_back({1, 12});
    const std::vector<R>& all = p.window_kit().requests();
    const std::size_t per_plot = on_top ? 2 : 3;
    ASSERT_EQ(all.size(), 1 + (on_top ? 0 : 1) + 9 * per_plot);
    EXPECT_EQ(std::vector<R>(all.begin(), all.begin() + first.size()), first);
    const std::size_t ninth_at = first.size() + 7 * per_plot;
    EXPECT_EQ(std::vector<R>(all.begin() + ninth_at, all.begin() + ninth_at + per_plot), ninth);
  }
}

TEST_F(PlotterTest, HardcopyIsAskedPerPlotOnlyWhenSaving) {
  {
    // Hardcopy not wanted: no recording file, no question at the end of a plot.
    PlotRun run("A\nN\n");
    run.plotter.SCREENOPT("NACL");
    run.plotter.PLOTOPEN();
    EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{});
    EXPECT_FALSE(run.plotter.recording_active());
    run.plotter.PLOTCLOSE();
    run.plotter.PLOTEND();
    EXPECT_THAT(run.console.str(), Not(HasSubstr("Do you want hardcopy")));
  }
  {
    // A page is counted only for a plot the user keeps. The recording is the
    // run's own, in memory: a plot puts no file in the directory (another run
    // there could truncate or delete it), so the directory holds only the
    // printer file, taken for the run and empty until a plot is kept.
    PlotRun run("B\nY\nB\nN\ny\n");
    auto& p = run.plotter;
    p.SCREENOPT("NACL");
    for (int plot = 0; plot < 2; ++plot) {
      p.PLOTOPEN();
      EXPECT_TRUE(p.recording_active());
      EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"NACL.PS"});
      p.PLOTCLOSE();
      EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"NACL.PS"});
      EXPECT_EQ(fs::file_size("NACL.PS") > 0, plot == 1);
    }
    p.PLOTEND();
    EXPECT_EQ(count_of(run.console.str(), " Do you want hardcopy of this plot (Y,<N>) >"), 2u);
    const std::vector<std::string> ps = read_lines("NACL.PS");
    EXPECT_EQ(std::count(ps.begin(), ps.end(), "%%Page:   1  1"), 1);
    EXPECT_THAT(std::vector<std::string>(ps.end() - 3, ps.end()),
                ElementsAreArray({"%%Trailer", "%%Pages: 1", "%%EOF"}));
  }
}

TEST_F(PlotterTest, RunStopInAPlotLeavesNoFile) {
  {
    // The keyboard ends at the hardcopy question: the run stops there,
    // before any plot was kept.
    PlotRun run("A\nY\nD\n");
    run.plotter.SCREENOPT("NACL");
    run.plotter.PLOTOPEN();
    run.plotter.PLOTMOVE(0.0f, 0.0f);
    EXPECT_THROW(run.plotter.PLOTCLOSE(), RunStop);
  }
  // The printer file taken for the run was never written: it goes too.
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{});
}

// One small plot: a line corner to corner and a text.
void draw_small_plot(Plotter& p) {
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 1.0f, 0.0f, 1.0f);
  p.PLOTMOVE(0.0f, 0.0f);
  p.PLOTDRAW(1.0f, 1.0f);
  p.PLOTSTROKE();
  p.PLOTTEXT(0.1f, 0.5f, 0.05f, 0.0f, "Fo (obs)");
  p.PLOTCLOSE();
}

// A run stop (here the end of input at the second plot's hardcopy question)
// finishes the hardcopy files as the end of the run does: the kept plot is
// complete and readable, and nothing half written or temporary is left.
struct StopCase {
  const char* typed;
  const char* file;
  std::vector<std::string> tail;  // last lines of the file
  friend std::ostream& operator<<(std::ostream& o, const StopCase& c) { return o << test::label(c.typed); }
};

class RunStopFinishesFiles : public PlotterTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RunStopFinishesFiles, KeptPlotsStayReadable) {
  const StopCase& c = GetParam();
  {
    PlotRun run(c.typed);
    run.plotter.SCREENOPT("NACL");
    draw_small_plot(run.plotter);
    EXPECT_THROW(draw_small_plot(run.plotter), RunStop);
  }
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{c.file});
  const std::vector<std::string> lines = read_lines(c.file);
  ASSERT_GE(lines.size(), c.tail.size());
  EXPECT_THAT(std::vector<std::string>(lines.end() - c.tail.size(), lines.end()), ElementsAreArray(c.tail));
  if (std::string(c.file).ends_with(".HGL")) {
    test::expect_hp2xx_accepts(c.file);
  } else {
    test::expect_ghostscript_accepts(c.file);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, RunStopFinishesFiles,
    ::testing::Values(StopCase{"A\nY\nB\nY\n", "NACL.PS", {"showpage", "%%Trailer", "%%Pages: 1", "%%EOF"}},
                      StopCase{"A\nY\nD\nY\n", "NACL.PS", {"showpage", "%%Trailer", "%%Pages: 1", "%%EOF"}},
                      StopCase{"A\nY\nA\nY\n", "NACL.HGL", {" PU 1000,1000;SP0;PG;", "\x1b%0A\x1b" "E"}},
                      StopCase{"A\nY\nC\nY\nFirst\nFIRST\n", "FIRST.EPS", {"showpage", "%%Trailer"}},
                      // The stop comes at the second plot's title: its file is never begun.
                      StopCase{"A\nY\nE\nY\nFirst\nFIRST\nY\n", "FIRST.EPS", {"showpage", "%%Trailer"}}));

// An older, longer printer file is written over: whether the run ends or
// stops, the file holds this run's plot alone, exactly as a run writing a new
// file leaves it.
TEST_F(PlotterTest, OlderLongerPrinterFileIsCutToThisRunsPlot) {
  for (const char* ext : {"PS", "HGL"}) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(std::string(ext) + (stop ? ", run stop" : ", end"));
      const std::string name = std::string("NACL.") + ext, option = ext == std::string("PS") ? "B" : "A";
      // The second plot's hardcopy question meets the end of input: a run stop.
      const std::string typed = "A\nY\n" + option + "\nY\n";
      std::string fresh;
      for (const bool older : {false, true}) {
        fs::remove(name);
        if (older) std::ofstream(name) << std::string(200000, 'x') << "\n%%EOF\n";
        {
          PlotRun run(typed);
          run.plotter.SCREENOPT("NACL");
          draw_small_plot(run.plotter);
          if (stop) {
            EXPECT_THROW(draw_small_plot(run.plotter), RunStop);
          } else {
            run.plotter.PLOTEND();
          }
        }
        if (!older) fresh = test::file_text(name);
      }
      EXPECT_EQ(test::file_text(name), fresh);
      EXPECT_EQ(fresh.find('x'), std::string::npos);
    }
  }
}

// A printer file that is a named pipe (to a print queue, say) takes the
// plots as they are written; there is no length to cut at the end.
TEST_F(PlotterTest, PrinterFileMayBeANamedPipe) {
  ASSERT_EQ(::mkfifo("NACL.PS", 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in("NACL.PS", std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  {
    PlotRun run("Z\nB\n");
    run.plotter.SCREENOPT("NACL");
    EXPECT_NO_THROW({
      draw_small_plot(run.plotter);
      run.plotter.PLOTEND();
    });
    EXPECT_THAT(run.console.str(), Not(HasSubstr("error")));
  }
  reader.join();
  EXPECT_THAT(received, HasSubstr("showpage\n%%Trailer\n%%Pages: 1\n%%EOF\n"));
}

// Two runs with one experiment in one directory: the printer file is taken
// by the first run at its hardcopy option; the second says so at its first
// hardcopy and writes beside it. Each file is the file of a run made alone.
TEST_F(PlotterTest, SecondRunWritesBesideTheFirstsPrinterFile) {
  for (const char* option : {"B", "A"}) {
    SCOPED_TRACE(option);
    const std::string ext = std::string(option) == "B" ? "PS" : "HGL";
    std::string alone;
    {
      PlotRun run(std::string("Z\n") + option + "\n");
      run.plotter.SCREENOPT("NACL");
      draw_small_plot(run.plotter);
      run.plotter.PLOTEND();
      alone = test::file_text("NACL." + ext);
      fs::remove("NACL." + ext);
    }
    PlotRun first(std::string("Z\n") + option + "\n"), second(std::string("Z\n") + option + "\n");
    first.plotter.SCREENOPT("NACL");
    second.plotter.SCREENOPT("NACL");
    EXPECT_EQ(second.console.str(), first.console.str()) << "nothing is said before the first hardcopy";
    draw_small_plot(second.plotter);
    draw_small_plot(first.plotter);
    second.plotter.PLOTEND();
    first.plotter.PLOTEND();
    EXPECT_THAT(first.console.str(), Not(HasSubstr("another run")));
    EXPECT_THAT(second.console.str(), HasSubstr(" NACL." + ext +
                                                " is being written by another run; this run writes its hardcopy to NACL_2." +
                                                ext + "\n"));
    EXPECT_EQ(test::file_text("NACL." + ext), alone);
    EXPECT_EQ(test::file_text("NACL_2." + ext), alone);
    fs::remove("NACL." + ext);
    fs::remove("NACL_2." + ext);
  }
  // The PDF file of a run is taken the same way.
  PlotRun first("Z\nF\n"), second("Z\nF\n");
  first.plotter.SCREENOPT("NACL");
  second.plotter.SCREENOPT("NACL");
  draw_small_plot(second.plotter);
  draw_small_plot(first.plotter);
  second.plotter.PLOTEND();
  first.plotter.PLOTEND();
  EXPECT_THAT(second.console.str(), HasSubstr(" NACL.PDF is being written by another run; this run writes its hardcopy to NACL_2.PDF\n"));
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"NACL.PDF", "NACL_2.PDF"}));
  EXPECT_EQ(test::file_text("NACL.PDF").substr(0, 5), "%PDF-");
  EXPECT_EQ(test::file_text("NACL_2.PDF").substr(0, 5), "%PDF-");
}

// An EPS file appears under its name only once it is complete; one given up
// leaves nothing, and an older file of that name stays as it was.
TEST_F(PlotterTest, EpsFileAppearsOnlyWhenComplete) {
  std::ostringstream console;
  UnitTable units;
  { std::ofstream("FIG.EPS") << "older\n"; }
  {
    HardcopyTextFile eps(console, units);
    eps.open_whole("FIG.EPS");
    eps.stream() << "%!PS-Adobe-3.0 EPSF-3.0\n";
    eps.flush();
    EXPECT_EQ(test::file_text("FIG.EPS"), "older\n");
    EXPECT_EQ(entries(dir_.path()).size(), 2u);
  }  // a run stop while the file is written
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"FIG.EPS"});
  EXPECT_EQ(test::file_text("FIG.EPS"), "older\n");
  HardcopyTextFile eps(console, units);
  eps.open_whole("FIG.EPS");
  eps.stream() << "%%Trailer\n";
  eps.close();
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"FIG.EPS"});
  EXPECT_EQ(test::file_text("FIG.EPS"), "%%Trailer\n");
  EXPECT_EQ(console.str(), "");
}

// Without a display the screen option is refused when it is answered, in one
// line, and asked again; the answers typed after it on its line are dropped.
TEST_F(PlotterTest, ScreenWithoutDisplayIsAskedAgain) {
  PlotRun run("A N\nZ\nB\n", ScreenDevices{});
  run.plotter.SCREENOPT("NACL");
  EXPECT_EQ(run.plotter.screen_device(), "Z");
  EXPECT_EQ(run.plotter.hardcopy_option(), 'B');
  EXPECT_EQ(run.console.str(),
            " Enter graphic screen option (<?>,A,B,C,D,Z) >"
            " *** ERROR - No screen window can be opened here; Z plots to hardcopy only ***\n"
            " Enter graphic screen option (<?>,A,B,C,D,Z) > Enter hardcopy option (<?>,A,B,C,D,E,F,G,H) >");
}

}  // namespace
}  // namespace vesk
