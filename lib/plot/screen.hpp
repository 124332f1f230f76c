// The screen: up to eight giza plot windows, drawn live as the primitives arrive, with the cursor.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "plot/pens.hpp"
#include "plot/plot_image.hpp"

namespace vesk {

// The PGPLOT device types that stand in for the two screen colour schemes
// (black on white, white on black). The programs keep the defaults, giza's X11
// window; tests pick "/null" or a "file.png/png" device instead.
struct ScreenDevices {
  std::string black_on_white = "/xw";
  std::string white_on_black = "/xw";
};

// The screen windows of a run, numbered 1 to 8; one of them is selected and
// receives the drawing in world coordinates with equal scales on both axes.
class Screen {
 public:
  static constexpr int kMaxWindows = 8;

  explicit Screen(ScreenDevices devices) : devices_(std::move(devices)) {}
  // Closes every window still open.
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Whether a window of the colour scheme can be opened (there is a display):
  // the window is opened and kept for the first plot.
  bool try_open(bool white_on_black);
  // Opens window n in a colour scheme (the window kept by try_open, if any)
  // and selects it; a window that cannot be opened stops the run.
  void open(int n, bool white_on_black);
  // Selects window n, already open.
  void select(int n);
  // Number of the selected window, 0 when none is.
  int selected() const { return selected_; }
  // Clears the selected window for a new plot.
  void clear();
  void set_window(float x1, float x2, float y1, float y2);

  void move(float x, float y);
  void draw(float x, float y);
  void pen(const Pen& pen);
  // Height in world units, angle in degrees.
  void text(float x, float y, float height, float angle, std::string_view text);
  void dot(float x, float y);
  // A colour image over the world rectangle x1..x2 by y1..y2.
  void image(const PlotImage& image, float x1, float x2, float y1, float y2);

  // Shows on the window whatever was drawn so far.
  void update();
  // Position and key read with the cursor (key 0 when the window is gone).
  void cursor(float& x, float& y, char& key);
  // Closes the selected window.
  void close_selected();

 private:
  // PGPLOT identifier of a newly opened window in a colour scheme, 0 when
  // the device cannot be opened.
  int open_device(bool white_on_black);

  ScreenDevices devices_;
  std::array<int, kMaxWindows> ids_{};  // PGPLOT identifiers, 0 = closed
  int spare_ = 0;                       // opened by try_open, not yet a plot's window
  int selected_ = 0;
  float pen_x_ = 0, pen_y_ = 0;  // kept here: giza loses it between draws
};

}  // namespace vesk
