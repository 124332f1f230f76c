// The drawing of one plot: its primitive operations in page units, as recorded from PLOTOPEN to PLOTCLOSE.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "base/bulk_vector.hpp"
#include "plot/pens.hpp"

namespace vesk {

// Page size in the units of a hardcopy format.
struct PageSize {
  int width, height;
};

// Each operation is a recorded primitive. Points are integer page
// coordinates, the same numbers the HP-GL and PostScript recordings show.
struct PageMove {
  int x, y;
};
struct PageDraw {
  int x, y;
};
// The end of a line path (PLOTSTROKE).
struct PageStroke {};
struct PagePen {
  Pen pen;
};
// A text at the pen position. Its height stays in world units beside the
// width of the world window: each format scales text in its own way.
struct PageText {
  float height, window_width, angle;
  std::string text;
};
// A dot at the pen position (marker type 0).
struct PageDot {};

using PageOp = std::variant<PageMove, PageDraw, PageStroke, PagePen, PageText, PageDot>;

// What one plot drew while it was recorded, in order. The plot of a long
// powder pattern records tens of thousands of operations: their blocks come
// from the kernel whole rather than page by page.
struct PlotDrawing {
  PageSize page{0, 0};
  BulkVector<PageOp> ops;
};

}  // namespace vesk
