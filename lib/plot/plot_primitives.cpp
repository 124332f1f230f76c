// Drawing primitives: each goes to the screen at once and, while the plot is recorded, into its drawing in page units.
#include <algorithm>
#include <cmath>
#include <string>

#include "plot/plotter.hpp"

namespace vesk {

namespace {

// Longer text is cut to its first 128 bytes in the recording only; the screen gets it whole.
constexpr std::size_t kMaxRecordedText = 128;

// Integer part (toward zero) of a page coordinate. A point far off the page
// is held at the edge of the I5 field, so that the recordings stay readable.
int page_coordinate(float v) {
  // NaN would pass through the clamp unchanged, and converting it to int is undefined, so it is
  // caught first.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -9999.0f, 99999.0f));
}

}  // namespace

int Plotter::page_x(float x) const {
  // The window spans the whole page width: for a window 0 to 10 on a page 3299 wide, x = 5 gives
  // 1649.5, kept as 1649.
  return page_coordinate((x - x1_) * static_cast<float>(page_.width) / sx_);
}

int Plotter::page_y(float y) const {
  return page_coordinate((y - y1_) * static_cast<float>(page_.height) / sy_);
}

void Plotter::PLOTMOVE(float x, float y) {
  if (screen_ready()) screen_.move(x, y);
  if (recording_active_) record(PageMove{page_x(x), page_y(y)});
}

void Plotter::PLOTDRAW(float x, float y) {
  if (screen_ready()) screen_.draw(x, y);
  if (recording_active_) record(PageDraw{page_x(x), page_y(y)});
}

void Plotter::PLOTSTROKE() {
  if (recording_active_) record(PageStroke{});
}

void Plotter::draw_box(float x0, float y0, float x1, float y1) {
  PLOTMOVE(x0, y0);
  PLOTDRAW(x1, y0);
  PLOTDRAW(x1, y1);
  PLOTDRAW(x0, y1);
  PLOTDRAW(x0, y0);
  PLOTSTROKE();
}

void Plotter::PLOTPEN(int style, int width, int colour) {
  const Pen pen{cyclic(style, 5), width != 0, cyclic(colour, 7)};
  if (screen_ready()) screen_.pen(pen);
  // PLOTOPEN clears pen_recorded_, so a plot's first recorded pen is never skipped. A pen set
  // while recording is suspended leaves recorded_pen_ alone, which therefore still matches the
  // last pen in the drawing.
  if (recording_active_ && !(pen_recorded_ && pen == recorded_pen_)) {
    record(PagePen{pen});
    recorded_pen_ = pen;
    pen_recorded_ = true;
  }
}

void Plotter::PLOTTEXT(float x, float y, float height, float angle, std::string_view text) {
  if (screen_ready()) screen_.text(x, y, height, angle, text);
  // The recorded text carries no position of its own; this move supplies it.
  PLOTMOVE(x, y);
  if (!recording_active_) return;
  std::string recorded = text.empty() ? std::string(" ") : std::string(text.substr(0, kMaxRecordedText));
  // The height is still in world units here, unlike the page coordinates of the move, so the
  // window's width goes with it.
  record(PageText{height, sx_, angle, std::move(recorded)});
}

void Plotter::SETMARK(int type, float size) {
  mark_type_ = type >= 0 && type <= 5 ? type : 0;
  mark_size_ = size >= 0.0f ? size : 0.01f;
}

void Plotter::PLOTMARK(float x, float y) {
  const float h = mark_size_ / 2.0f;
  switch (mark_type_) {
    case 0:
      PLOTMOVE(x, y);
      if (screen_ready()) screen_.dot(x, y);
      if (recording_active_) record(PageDot{});
      break;
    case 1:
      PLOTMOVE(x, y - h);
      PLOTDRAW(x, y + h);
      break;
    case 2:
      PLOTMOVE(x, y - h);
      PLOTDRAW(x, y + h);
      // Ends the first arm as its own path before the pen jumps to the second.
      PLOTSTROKE();
      PLOTMOVE(x - h, y);
      PLOTDRAW(x + h, y);
      break;
    case 3:
      PLOTMOVE(x - h, y - h);
      PLOTDRAW(x + h, y + h);
      PLOTSTROKE();
      PLOTMOVE(x + h, y - h);
      PLOTDRAW(x - h, y + h);
      break;
    case 4:
      PLOTMOVE(x - h, y - h);
      PLOTDRAW(x + h, y - h);
      PLOTDRAW(x + h, y + h);
      PLOTDRAW(x - h, y + h);
      PLOTDRAW(x - h, y - h);
      break;
    // SETMARK lets through only 0 to 5, so this is type 5, a diamond with its corners h from the
    // centre.
    default:
      PLOTMOVE(x - h, y);
      PLOTDRAW(x, y - h);
      PLOTDRAW(x + h, y);
      PLOTDRAW(x, y + h);
      PLOTDRAW(x - h, y);
      break;
  }
  PLOTSTROKE();
  // Whatever the shape, the current point ends at the mark's centre.
  PLOTMOVE(x, y);
}

void Plotter::PLOTIMAGE(const std::shared_ptr<const PlotImage>& image, float x1, float x2, float y1, float y2) {
  // Tested before either output, so screen and recording both get the image or neither does.
  if (!image || !image->consistent()) return;
  if (screen_ready()) screen_.image(*image, x1, x2, y1, y2);
  if (recording_active_) record(PageImage{page_x(x1), page_y(y1), page_x(x2), page_y(y2), image});
}

void Plotter::RECOFF() {
  if (format_) recording_active_ = false;
}

void Plotter::RECON() {
  // Between plots the recording is closed, so a stray call here starts nothing.
  if (format_ && recording_.is_open()) recording_active_ = true;
}

}  // namespace vesk
