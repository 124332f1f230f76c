// What the screen primitives really draw: giza's PNG device rendered and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_names.hpp"
#include "support/plot_test_support.hpp"
#include "plot/plotter.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct SchemeCase {
  const char* option;
  bool ink_is_dark;
  int background;  // grey level of the page outside the drawing
  friend std::ostream& operator<<(std::ostream& o, const SchemeCase& c) { return o << c.option; }
};

class ScreenRendering : public ::testing::TestWithParam<SchemeCase> {};

// A square drawn as one move and four draws shows all four edges (giza alone
// shows only the first), in the colours of the screen option.
TEST_P(ScreenRendering, SquareShowsEveryEdge) {
  if (!test::have_tool("convert")) GTEST_SKIP() << "ImageMagick's convert is needed to read the picture";
  const SchemeCase& c = GetParam();
  test::ScratchDir dir;
  {
    test::PlotRun run(std::string(c.option) + "\nN\n", ScreenDevices{"square.png/png", "square.png/png"});
    Plotter& p = run.plotter;
    p.SCREENOPT("NACL");
    p.PLOTOPEN();
    p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 10.0f);
    test::draw_square(p, 2.0f, 8.0f);
    p.PLOTCLOSE();
    p.PLOTEND();
  }
  fs::path picture;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".png") picture = entry.path();
  ASSERT_FALSE(picture.empty()) << "giza wrote no picture";

  const std::optional<test::GreyImage> image = test::read_grey(picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->at(5, 5), c.background);
  const std::optional<test::Frame> frame = test::find_frame(*image, c.ink_is_dark);
  ASSERT_TRUE(frame);
  // The square is square on the screen (equal scales) and well inside it.
  const int w = frame->x1 - frame->x0, h = frame->y1 - frame->y0;
  EXPECT_GT(w, image->width / 3);
  EXPECT_NEAR(w, h, 4);
  EXPECT_GT(frame->bottom, 0.95);
  EXPECT_GT(frame->right, 0.95);
  EXPECT_GT(frame->top, 0.95);
  EXPECT_GT(frame->left, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Plotter, ScreenRendering,
                         ::testing::Values(SchemeCase{"A", true, 255}, SchemeCase{"D", false, 0}),
                         [](const auto& info) { return std::string("Option") + info.param.option; });

}  // namespace
}  // namespace vesk
