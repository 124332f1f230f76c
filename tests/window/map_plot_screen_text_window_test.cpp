// RHOVIEW's map plot in a real screen window: its text rows kept apart as in the hardcopy, and the mouse buttons doing what the cursor help says.
//
// Runs the built program on the example experiment and plays the user with
// xdotool. Needs an X display (tools/with-xvfb.sh provides one), xdotool,
// ImageMagick and the Python that makes the example; skipped without them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run_support.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// World coordinates of the map plot (units of W) and pixels of its window:
// equal scales inside the drawing surface, which the window surrounds with a
// margin of 20 pixels.
struct WindowMap {
  double scale = 0, left = 0, top = 0;
  WindowMap(int width, int height) {
    const double sw = width - 40.0, sh = height - 40.0;
    scale = std::min(sw / 1.45, sh / 1.06);
    left = 20.0 + (sw - scale * 1.45) / 2.0;
    top = 20.0 + (sh - scale * 1.06) / 2.0;
  }
  int px(double x) const { return static_cast<int>(std::lround(left + x * scale)); }
  int py(double y) const { return static_cast<int>(std::lround(top + (1.01 - y) * scale)); }
};

// The runs of pixel rows with ink between columns x0 and x1 (units of W),
// from y_top down to y_bottom: one run per text line when the lines keep
// apart, fewer when any two touch.
std::vector<std::pair<int, int>> ink_rows(const test::GreyImage& g, const WindowMap& m, double x0, double x1,
                                          double y_top, double y_bottom) {
  std::vector<std::pair<int, int>> runs;
  bool in_run = false;
  for (int y = m.py(y_top); y <= m.py(y_bottom); ++y) {
    bool ink = false;
    for (int x = m.px(x0); x <= m.px(x1) && !ink; ++x) ink = g.at(x, y) < 160;
    if (ink && !in_run) runs.push_back({y, y});
    if (ink) runs.back().second = y;
    in_run = ink;
  }
  return runs;
}

int ink(const test::GreyImage& g, const WindowMap& m, double x0, double x1, double y0, double y1) {
  int n = 0;
  for (int y = m.py(y1); y <= m.py(y0); ++y)
    for (int x = m.px(x0); x <= m.px(x1); ++x) n += g.at(x, y) < 230;
  return n;
}

int differing(const test::GreyImage& a, const test::GreyImage& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

std::string rows_text(const std::vector<std::pair<int, int>>& runs) {
  std::string s;
  for (const auto& [a, b] : runs) s += " " + std::to_string(a) + "-" + std::to_string(b);
  return s;
}

TEST(RhoviewScreen, TextRowsApartAndButtonsAsTheHelpSays) {
  if (const std::string why = test::window_example_missing("rhoview"); !why.empty()) GTEST_SKIP() << why;
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());

  test::DisplayLock turn;
  const fs::path console = dir.path() / "console.txt";
  test::WindowProgram run(test::built_program("rhoview"), {"BENZENE"}, console);
  ASSERT_TRUE(run.started());
  // Black on white, no hardcopy, the observed map, atoms within 1 A, the plot.
  run.type("A\nN\nFOBS\nD 1.0\nP\n");
  const fs::path log = dir.path() / "xdotool.log";
  std::string why;
  const std::string window = run.plot_window_at_cursor(log, why);
  ASSERT_FALSE(window.empty()) << why << "\n" << test::file_text(console);

  int shots = 0;
  auto shot = [&]() -> std::optional<test::GreyImage> {
    const fs::path png = dir.path() / ("shot" + std::to_string(++shots) + ".png");
    if (test::run_command("import -window " + window + " '" + png.string() + "'", dir.path() / "import.log") != 0)
      return std::nullopt;
    return test::read_grey(png);
  };
  // On a loaded machine the program may also sit waiting for the X server
  // while it draws: the plot is complete when the picture stops changing.
  std::optional<test::GreyImage> plotted;
  ASSERT_TRUE(test::wait_for(std::chrono::seconds(30), [&] {
    std::optional<test::GreyImage> earlier = shot();
    test::pause_ms(500);
    plotted = shot();
    return earlier && plotted && differing(*earlier, *plotted) == 0 && run.waits_for_window();
  })) << "the plot never settled";
  const WindowMap m(plotted->width, plotted->height);

  // Under the map square: its bottom edge, then the two title lines, each
  // clear of the other and of the edge.
  const auto titles = ink_rows(*plotted, m, 0.01, 0.99, 0.004, -0.06);
  EXPECT_EQ(titles.size(), 3u) << "frame edge and two titles:" << rows_text(titles);
  // Beside it, the five lines of the cursor help.
  const auto help = ink_rows(*plotted, m, 1.02, 1.44, 0.17, 0.055);
  EXPECT_EQ(help.size(), 5u) << "cursor help lines:" << rows_text(help);

  // Each button once the program waits for it; its text is awaited before
  // the next. Left writes crystal coordinates starting at the point, the
  // middle the density ending at it.
  struct Click {
    int button;
    double x, y;              // the point, units of W
    double x0, x1, y0, y1;    // where its text appears
  };
  for (const Click& c : {Click{1, 0.05, 0.70, 0.055, 0.25, 0.698, 0.715},
                         Click{2, 0.62, 0.72, 0.62 - 0.091, 0.615, 0.718, 0.735}}) {
    SCOPED_TRACE(c.button);
    test::run_command("xdotool mousemove --window " + window + " " + std::to_string(m.px(c.x)) + " " +
                          std::to_string(m.py(c.y)),
                      log);
    ASSERT_TRUE(test::wait_for(std::chrono::seconds(10), [&] { return run.waits_for_window(); }));
    test::run_command("xdotool click " + std::to_string(c.button), log);
    const int blank = ink(*plotted, m, c.x0, c.x1, c.y0, c.y1);
    EXPECT_TRUE(test::wait_for(std::chrono::seconds(10), [&] {
      const std::optional<test::GreyImage> after = shot();
      return after && ink(*after, m, c.x0, c.x1, c.y0, c.y1) - blank > 20;
    })) << "no text beside the point of button "
        << c.button;
  }

  // The right button ends the cursor mode: the next command is asked.
  const std::string prompt = " Enter RHOVIEW command";
  const std::size_t prompts = test::count_of(test::file_text(console), prompt);
  ASSERT_TRUE(test::wait_for(std::chrono::seconds(10), [&] { return run.waits_for_window(); }));
  test::run_command("xdotool click 3", log);
  EXPECT_TRUE(test::wait_for(std::chrono::seconds(10),
                             [&] { return test::count_of(test::file_text(console), prompt) > prompts; }))
      << test::file_text(console);
  run.type("Q\n");
  run.end_typing();
  EXPECT_TRUE(run.wait_exit(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vesk
