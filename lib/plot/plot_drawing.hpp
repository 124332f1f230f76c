// The drawing of one plot: its primitive operations in page units, as recorded from PLOTOPEN to PLOTCLOSE.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bulk_vector.hpp"
#include "plot/pens.hpp"
#include "plot/plot_image.hpp"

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
// The characters of a recorded text, held apart from the operation: the
// operations of a long plot stay small, and the few texts are shared when a
// drawing is copied.
class HeldText {
 public:
  HeldText() = default;
  HeldText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  const std::string& str() const {
    static const std::string none;
    return text_ ? *text_ : none;
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// A text at the pen position. Its height stays in world units beside the
// width of the world window: each format scales text in its own way.
struct PageText {
  float height, window_width, angle;
  HeldText text;
};
// A dot at the pen position (marker type 0).
struct PageDot {};
// A colour image filling the page rectangle from (x1, y1) to (x2, y2); it
// leaves the pen and the line path as they were. The image is shared, not
// copied: a section image may hold a million cells.
struct PageImage {
  int x1, y1, x2, y2;
  std::shared_ptr<const PlotImage> image;
};

using PageOp = std::variant<PageMove, PageDraw, PageStroke, PagePen, PageText, PageDot, PageImage>;
static_assert(sizeof(void*) > 8 || sizeof(PageOp) <= 40, "a long plot's operations must stay small");

// What one plot drew while it was recorded, in order. The plot of a long
// powder pattern records tens of thousands of operations: their blocks come
// from the kernel whole rather than page by page. An operation takes 40
// bytes.
struct PlotDrawing {
  PageSize page{0, 0};
  BulkVector<PageOp> ops;
};

}  // namespace vesk
