// A colour image through the plot layer: every output that can hold one shows each cell in its colour at its place.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "support/plot_test_support.hpp"
#include "plot/plotter.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Three blocks by two, row 0 at the bottom: red, green, blue under yellow,
// magenta, cyan. No two alike in colour or in grey, so that a block shown in
// another's place, a row upside down or a column reversed is seen. Each block
// is 8 by 8 cells: a reader that smooths a picture it enlarges (the PDF's)
// still shows each block's own colour inside it.
constexpr int kBlock = 8;

std::shared_ptr<PlotImage> six_blocks() {
  auto image = std::make_shared<PlotImage>();
  image->nx = 3 * kBlock;
  image->ny = 2 * kBlock;
  image->palette = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int y = 0; y < image->ny; ++y)
    for (int x = 0; x < image->nx; ++x) image->cells.push_back(static_cast<std::uint8_t>(x / kBlock + 3 * (y / kBlock)));
  return image;
}

// The plot: the image over x 2..8, y 3..7 of a 10 by 10 window, then a thick
// frame round the window, by which the picture's scale is found.
void draw_plot(Plotter& p) {
  p.PLOTOPEN();
  p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 10.0f);
  p.PLOTIMAGE(six_blocks(), 2.0f, 8.0f, 3.0f, 7.0f);
  p.PLOTPEN(1, 1, 1);
  test::draw_square(p, 0.0f, 10.0f);
  p.PLOTSTROKE();
  p.PLOTCLOSE();
}

struct ImageCase {
  const char* name;
  const char* typed;   // screen and hardcopy options, then a title and file name when asked
  const char* file;    // what the run writes
  const char* render;  // shell command making "picture.png" from the file; empty: read the file itself
  bool grey;           // a black and white page shows each colour as its grey
  friend std::ostream& operator<<(std::ostream& o, const ImageCase& c) { return o << c.name; }
};

class ImageOutputs : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageOutputs, EveryCellInItsColourAtItsPlace) {
  const ImageCase& c = GetParam();
  for (const char* tool : {"convert", "gs", "pdftoppm"})
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is needed to render the pictures";
  test::ScratchDir dir;
  {
    test::PlotRun run(c.typed, ScreenDevices{"screen.png/png", "screen.png/png"});
    run.plotter.SCREENOPT("NACL");
    draw_plot(run.plotter);
    run.plotter.PLOTEND();
  }
  ASSERT_TRUE(fs::exists(c.file)) << c.file;
  fs::path picture = c.file;
  if (*c.render) {
    ASSERT_EQ(test::run_command(c.render, "render.log"), 0) << test::file_text("render.log");
    picture = "picture.png";
  }
  const std::optional<test::RgbImage> rgb = test::read_rgb(picture);
  const std::optional<test::GreyImage> grey = test::read_grey(picture);
  ASSERT_TRUE(rgb && grey);
  const std::optional<test::Frame> frame = test::find_frame(*grey, true);
  ASSERT_TRUE(frame);
  // A point of the window: frame fractions, picture rows from the top.
  auto at = [&](double x, double y) {
    return rgb->at(static_cast<int>(std::lround(frame->x0 + x / 10.0 * (frame->x1 - frame->x0))),
                   static_cast<int>(std::lround(frame->y1 - y / 10.0 * (frame->y1 - frame->y0))));
  };
  auto expect_colour = [&](double x, double y, const ImageColour& want) {
    const std::array<int, 3> got = at(x, y);
    const float g = 0.299f * want.r + 0.587f * want.g + 0.114f * want.b;
    const ImageColour shown = c.grey ? ImageColour{g, g, g} : want;
    const float channels[3] = {shown.r, shown.g, shown.b};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], 255.0f * channels[k], 12.0f) << "at " << x << ", " << y << " channel " << k;
  };
  const auto image = six_blocks();
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      const ImageColour& colour = image->palette[i + 3 * j];
      // The block's centre, and a point in its cell at the image's edge:
      // the edge is not faded.
      expect_colour(3.0 + 2.0 * i, 4.0 + 2.0 * j, colour);
      expect_colour(i == 0 ? 2.15 : i == 2 ? 7.85 : 5.0, j == 0 ? 3.15 : 6.85, colour);
    }
  // Nothing beside the image: the page stays white up to it.
  for (auto [x, y] : {std::pair{1.7, 5.0}, std::pair{8.3, 5.0}, std::pair{5.0, 2.7}, std::pair{5.0, 7.3}})
    expect_colour(x, y, {1.0f, 1.0f, 1.0f});
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, ImageOutputs,
    ::testing::Values(ImageCase{"Screen", "A\nN\n", "screen.png", "", false},
                      ImageCase{"ColourEps", "Z\nE\nCells\nCELLS\n", "CELLS.EPS",
                                "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o picture.png CELLS.EPS",
                                false},
                      ImageCase{"BlackAndWhiteEps", "Z\nC\nCells\nCELLS\n", "CELLS.EPS",
                                "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o picture.png CELLS.EPS",
                                true},
                      ImageCase{"Pdf", "Z\nF\n", "NACL.PDF", "pdftoppm -r 72 -singlefile -png NACL.PDF picture", false},
                      ImageCase{"Png", "Z\nG\nCells\nCELLS\n", "CELLS.PNG", "", false}),
    ::testing::PrintToStringParamName());

// The printer files take the image as the EPS file does; the SVG drawing
// holds it as an embedded picture of the cells; HP-GL has no image at all,
// and says so to the plot that asks.
TEST(ImageOutputs, PrinterSvgAndHpglFiles) {
  for (const char* tool : {"gs", "hp2xx"})
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is needed to read the files";
  struct FileCase {
    const char* typed;
    const char* file;
    bool holds;
  };
  for (const FileCase& f : {FileCase{"Z\nB\n", "NACL.PS", true}, FileCase{"Z\nD\n", "NACL.PS", true},
                            FileCase{"Z\nH\nCells\nCELLS\n", "CELLS.SVG", true}, FileCase{"Z\nA\n", "NACL.HGL", false}}) {
    SCOPED_TRACE(f.typed);
    test::ScratchDir dir;
    {
      test::PlotRun run(f.typed);
      run.plotter.SCREENOPT("NACL");
      EXPECT_EQ(run.plotter.hardcopy_holds_images(), f.holds);
      draw_plot(run.plotter);
      run.plotter.PLOTEND();
    }
    const std::string text = test::file_text(f.file);
    if (fs::path(f.file).extension() == ".PS") {
      test::expect_ghostscript_accepts(f.file);
      EXPECT_EQ(test::count_of(text, " setcolorspace"), 1u);
      EXPECT_EQ(test::count_of(text, "/Width 24 /Height 16 "), 1u);
    } else if (fs::path(f.file).extension() == ".SVG") {
      EXPECT_EQ(test::count_of(text, "<image "), 1u);
      EXPECT_EQ(test::count_of(text, "width=\"24\" height=\"16\" xlink:href=\"data:image/png;base64,"), 1u);
    } else {
      test::expect_hp2xx_accepts(f.file);
      // The frame's four sides, nothing of the image.
      EXPECT_EQ(test::count_of(text, " PD"), 4u);
    }
  }
}

}  // namespace
}  // namespace vesk
