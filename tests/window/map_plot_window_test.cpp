// RHOVIEW's P command in a real screen window: the plot, and density, coordinates and a new centre read at the cursor.
//
// Runs the built program on the example experiment (tools/make_example.py)
// and plays the user with xdotool. Needs an X display (tools/with-xvfb.sh
// provides one), xdotool, ImageMagick and the Python that makes the example;
// skipped without them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/plot_test_support.hpp"
#include "support/program_run_support.hpp"


namespace vesk {
namespace {

namespace fs = std::filesystem;

// The program under test: typed answers through a pipe, console into a file.
using Program = test::WindowProgram;
using test::pause_ms;
using test::wait_for;

// World coordinates of the map plot and pixels of its window. The plot keeps
// equal scales on both axes inside the drawing surface, which the window
// surrounds with a margin of 20 pixels.
struct WindowMap {
  float W;
  double scale = 0, left = 0, top = 0;
  WindowMap(float w, int width, int height) : W(w) {
    const double sw = width - 40.0, sh = height - 40.0;
    scale = std::min(sw / (1.45 * W), sh / (1.06 * W));
    left = 20.0 + (sw - scale * 1.45 * W) / 2.0;
    top = 20.0 + (sh - scale * 1.06 * W) / 2.0;
  }
  int px(double x) const { return static_cast<int>(std::lround(left + x * W * scale)); }
  int py(double y) const { return static_cast<int>(std::lround(top + (1.01 - y) * W * scale)); }
  // World coordinates, in units of W, of a pixel.
  double wx(int p) const { return (p - left) / scale / W; }
  double wy(int p) const { return 1.01 - (p - top) / scale / W; }
};

// Pixels that are not background (white) in a box given in units of W.
int ink(const test::GreyImage& g, const WindowMap& m, double x0, double x1, double y0, double y1) {
  int n = 0;
  for (int y = std::max(0, m.py(y1)); y <= std::min(g.height - 1, m.py(y0)); ++y)
    for (int x = std::max(0, m.px(x0)); x <= std::min(g.width - 1, m.px(x1)); ++x) n += g.at(x, y) < 230;
  return n;
}

int differing(const test::GreyImage& a, const test::GreyImage& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// The cell edges a and b of the example's phase, from its "ABC" record.
std::optional<std::pair<float, float>> cell_ab(const fs::path& exp) {
  std::ifstream in(exp, std::ios::binary);
  std::string record(82, ' ');
  while (in.read(record.data(), 82)) {
    if (record.compare(0, 12, "CRS1  ABC   ") != 0) continue;
    float a = 0, b = 0;
    if (std::sscanf(record.substr(12, 20).c_str(), "%10f%10f", &a, &b) == 2) return std::make_pair(a, b);
  }
  return std::nullopt;
}

TEST(RhoviewWindow, PlotsTheSectionAndReadsTheCursor) {
  if (const std::string why = test::window_example_missing("rhoview"); !why.empty()) GTEST_SKIP() << why;
  const std::string rhoview = test::built_program("rhoview");
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());
  const auto ab = cell_ab(dir.path() / "BENZENE.EXP");
  ASSERT_TRUE(ab);

  test::DisplayLock turn;
  const fs::path console = dir.path() / "console.txt";
  Program run(rhoview, {"BENZENE"}, console);
  ASSERT_TRUE(run.started());
  // Screen option A (black on white), no hardcopy, the observed map, atoms
  // within 1 A labelled, and the plot.
  run.type("A\nN\nFOBS\nD 1.0\nP\n");

  const fs::path log = dir.path() / "xdotool.log";
  std::string why;
  const std::string window = run.plot_window_at_cursor(log, why);
  ASSERT_FALSE(window.empty()) << why << "\n" << test::file_text(console);

  int shots = 0;
  auto shot = [&]() -> std::optional<test::GreyImage> {
    const fs::path png = dir.path() / ("shot" + std::to_string(++shots) + ".png");
    if (test::run_command("import -window " + window + " '" + png.string() + "'", log) != 0) return std::nullopt;
    return test::read_grey(png);
  };
  const std::optional<test::GreyImage> plotted = shot();
  ASSERT_TRUE(plotted);
  // HALFSIZE 5 A on a 0.3 A grid: K = 17, W = 34, step 5/17 A.
  const WindowMap m(34.0f, plotted->width, plotted->height);
  constexpr int K = 17;
  constexpr float step = 5.0f / 17.0f;

  // The frame, the contours and labels inside it, the settings block and the
  // cursor help beside it (the help is on the screen only).
  EXPECT_GT(ink(*plotted, m, -0.004, 0.004, 0.05, 0.95), 0.9 * (m.py(0.05) - m.py(0.95))) << "left edge of the frame";
  EXPECT_GT(ink(*plotted, m, 0.02, 0.98, 0.02, 0.98), 2000) << "contours and atom labels";
  EXPECT_GT(ink(*plotted, m, 1.02, 1.44, 0.60, 0.97), 500) << "settings block";
  EXPECT_GT(ink(*plotted, m, 1.02, 1.44, 0.06, 0.16), 300) << "cursor help";

  // Each key is sent once the program waits for it, and its mark awaited
  // before the next: a key that comes too early is lost.
  struct Press {
    char key;
    double x, y;  // units of W
  };
  const Press presses[] = {{'h', 0.62, 0.72}, {'w', 0.05, 0.70}, {'c', 0.70, 0.60}};
  test::GreyImage before = *plotted;
  for (const Press& p : presses) {
    SCOPED_TRACE(p.key);
    test::run_command("xdotool mousemove --window " + window + " " + std::to_string(m.px(p.x)) + " " +
                          std::to_string(m.py(p.y)),
                      log);
    ASSERT_TRUE(wait_for(std::chrono::seconds(10), [&] { return run.waits_for_window(); }));
    test::run_command(std::string("xdotool key ") + p.key, log);
    std::optional<test::GreyImage> after;
    ASSERT_TRUE(wait_for(std::chrono::seconds(10), [&] {
      after = shot();
      return after && differing(before, *after) > 10;
    })) << "key "
        << p.key << " left no mark";
    before = *after;
  }
  const test::GreyImage& marked = before;
  // The density ends near its point, the coordinates start at theirs.
  EXPECT_GT(ink(marked, m, 0.62 - 0.091, 0.615, 0.718, 0.735) - ink(*plotted, m, 0.62 - 0.091, 0.615, 0.718, 0.735),
            20)
      << "density text";
  EXPECT_GT(ink(marked, m, 0.055, 0.25, 0.698, 0.715) - ink(*plotted, m, 0.055, 0.25, 0.698, 0.715), 20)
      << "coordinates text";

  ASSERT_TRUE(wait_for(std::chrono::seconds(10), [&] { return run.waits_for_window(); }));
  test::run_command("xdotool key x", log);
  ASSERT_TRUE(wait_for(std::chrono::seconds(10), [&] {
    return test::file_text(console).find(" New map center:") != std::string::npos;
  })) << test::file_text(console);
  run.type("Q\n");
  run.end_typing();
  EXPECT_TRUE(run.wait_exit(std::chrono::seconds(10)));

  // The new centre is the crystal point under the C key: the section is the
  // a-b plane through the origin, one angstrom along a is 1/a of the cell.
  const std::string out = test::file_text(console);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + out.find(" New map center:"), " New map center: %7f%7f%7f", &x, &y, &z), 3);
  const double cx = m.wx(m.px(0.70)) * 34.0, cy = m.wy(m.py(0.60)) * 34.0;
  EXPECT_NEAR(x, (cx - K) * step / ab->first, 0.006);
  EXPECT_NEAR(y, (cy - K) * step / ab->second, 0.006);
  EXPECT_NEAR(z, 0.0f, 0.0006);
  EXPECT_EQ(test::count_of(out, " New map center:"), 1u);
}

// The shaded section on the screen (E B): the observed map in blues, the
// difference map plotted from below zero in reds (peaks) on white, each with
// its colour bar beside the map, below the settings block.
struct ShadedCase {
  const char* name;
  const char* typed;  // after the screen option A and no hardcopy
  bool diverging;
  friend std::ostream& operator<<(std::ostream& o, const ShadedCase& c) { return o << c.name; }
};

class RhoviewShadedWindow : public ::testing::TestWithParam<ShadedCase> {};

TEST_P(RhoviewShadedWindow, ImageAndColourBarUnderTheContours) {
  const ShadedCase& c = GetParam();
  if (const std::string why = test::window_example_missing("rhoview"); !why.empty()) GTEST_SKIP() << why;
  const std::string rhoview = test::built_program("rhoview");
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());

  test::DisplayLock turn;
  const fs::path console = dir.path() / "console.txt";
  Program run(rhoview, {"BENZENE"}, console);
  ASSERT_TRUE(run.started());
  run.type(std::string("A\nN\n") + c.typed);
  const fs::path log = dir.path() / "xdotool.log";
  std::string why;
  const std::string window = run.plot_window_at_cursor(log, why);
  ASSERT_FALSE(window.empty()) << why << "\n" << test::file_text(console);
  const fs::path png = dir.path() / "shaded.png";
  ASSERT_EQ(test::run_command("import -window " + window + " '" + png.string() + "'", log), 0);
  const std::optional<test::RgbImage> shot = test::read_rgb(png);
  ASSERT_TRUE(shot);
  const WindowMap m(34.0f, shot->width, shot->height);  // HALFSIZE 5 A on a 0.3 A grid

  // Pixels of the map square clearly blue or clearly red (the contours on
  // top are black): the peaks of the section are a few per cent of it.
  int blue = 0, red = 0;
  for (int y = m.py(0.98); y <= m.py(0.02); ++y)
    for (int x = m.px(0.02); x <= m.px(0.98); ++x) {
      const auto [r, g, b] = shot->at(x, y);
      blue += b > r + 60;
      red += r > b + 60;
    }
  const int square = (m.px(0.98) - m.px(0.02)) * (m.py(0.02) - m.py(0.98));
  if (c.diverging) {
    EXPECT_GT(red, square / 50) << "peaks in red";
  } else {
    EXPECT_GT(blue, square / 50) << "peaks in blue";
    EXPECT_EQ(red, 0);
  }
  // The bar, down its middle: dark at the top, white in the middle of the
  // diverging ramp and at the bottom of the sequential one, dark blue at the
  // bottom of the diverging one.
  const double bar_x = 1.0375;
  const auto top = shot->at(m.px(bar_x), m.py(0.38)), middle = shot->at(m.px(bar_x), m.py(0.29)),
             bottom = shot->at(m.px(bar_x), m.py(0.20));
  EXPECT_LT(top[0] + top[1] + top[2], 300);
  EXPECT_GT(c.diverging ? top[0] - top[2] : top[2] - top[0], 40) << "top of the bar";
  if (c.diverging) {
    EXPECT_GT(middle[0] + middle[1] + middle[2], 700) << "zero is white";
    EXPECT_GT(bottom[2] - bottom[0], 40) << "bottom of the bar";
  } else {
    EXPECT_GT(bottom[0] + bottom[1] + bottom[2], 700) << "bottom of the bar";
  }

  test::run_command("xdotool key x", log);
  run.type("Q\n");
  run.end_typing();
  EXPECT_TRUE(run.wait_exit(std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(RhoviewWindow, RhoviewShadedWindow,
                         ::testing::Values(ShadedCase{"ObservedMap", "FOBS\nE B\nP\n", false},
                                           ShadedCase{"DifferenceMap", "DELF\nM -1\nI 0.1\nE B\nP\n", true}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace vesk
