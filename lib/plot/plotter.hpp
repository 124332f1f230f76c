// The plot state of a run: the option dialogue, the world window, and each primitive handed to the screen and the recording.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "plot/hardcopy_format.hpp"
#include "plot/plot_drawing.hpp"
#include "plot/plot_recording.hpp"
#include "plot/screen.hpp"
#include "plot/window_kit.hpp"

namespace vesk {

// Everything the programs draw goes through one Plotter, created in main. It
// hands each primitive to the outputs in use: the screen, drawn at once, and,
// when hardcopy is wanted, the recording of the plot, kept as a drawing in
// page units. At the end of a plot the chosen hardcopy format writes that
// drawing into its recording and, on request, into its hardcopy file.
//
// Coordinates are world coordinates of the window set by PLOTWINDOW.
class Plotter {
 public:
  // Page sizes (device units) of the HP-GL and PostScript hardcopy.
  static constexpr int kHpglWidth = 10364, kHpglHeight = 7961;
  static constexpr int kPsWidth = 3299, kPsHeight = 2549;
  static constexpr int kMaxWindows = Screen::kMaxWindows;

  Plotter(Dialogue& dialogue, UnitTable& units, ScreenDevices devices = {});
  // A run stop finishes the hardcopy files as the end of the run does (the
  // printer file gets its trailer; a plot file half written is not left
  // behind) and closes the screen windows; an unfinished plot is not kept.
  ~Plotter();
  Plotter(const Plotter&) = delete;
  Plotter& operator=(const Plotter&) = delete;

  // --- Device control ---

  // Asks once per run how plots are shown and whether hardcopy is wanted;
  // does nothing when called again.
  void SCREENOPT(std::string_view experiment_name);
  // Begins a plot: opens or reuses a screen window, starts the recording.
  void PLOTOPEN();
  // Sets the world window; the screen keeps equal scales, the recording maps
  // it onto the whole page.
  void PLOTWINDOW(float x1, float x2, float y1, float y2);
  // Waits for a key in the screen window: position in world coordinates and
  // an upper-case key (left button W, middle H, right X). Without a screen
  // gives (0, 0) and X at once. x and y on entry place the cursor.
  void CURSORREAD(float& x, float& y, char& key);
  // Ends the plot; asks for and writes its hardcopy.
  void PLOTCLOSE();
  // End of the run: closes the screen device and the hardcopy file of the run.
  void PLOTEND();

  // --- Drawing primitives ---

  void PLOTMOVE(float x, float y);
  void PLOTDRAW(float x, float y);
  // style 1-5, width non-zero = thick, colour 1-7 (both taken cyclically).
  void PLOTPEN(int style, int width, int colour);
  // Height in world units, angle in degrees counter-clockwise.
  void PLOTTEXT(float x, float y, float height, float angle, std::string_view text);
  // Marker type 0-5 (others give 0) and size in world units (negative: 0.01).
  void SETMARK(int type, float size);
  void PLOTMARK(float x, float y);
  // Ends the current line path (PostScript pages show only ended paths).
  void PLOTSTROKE();
  // The outline of the world rectangle x0..x1 by y0..y1 as one ended path,
  // from (x0, y0) round through (x1, y0), (x1, y1) and (x0, y1).
  void draw_box(float x0, float y0, float x1, float y1);
  // A colour image filling the world rectangle x1..x2 by y1..y2, under
  // whatever is drawn after it; the pen and the line path stay as they were.
  // An image whose cells and palette do not fit together is not drawn.
  void PLOTIMAGE(const std::shared_ptr<const PlotImage>& image, float x1, float x2, float y1, float y2);
  // Suspend and resume the recording: what is drawn meanwhile is on the screen only.
  void RECOFF();
  void RECON();

  // --- State, for the programs and their tests ---

  // "/GW" (black on white), "/CGW" (white on black) or "Z" (no screen); empty before SCREENOPT.
  const std::string& screen_device() const { return screen_device_; }
  bool on_top() const { return on_top_; }
  // 'A' to 'H', or ' ' when no hardcopy is wanted.
  char hardcopy_option() const { return hardcopy_option_; }
  // Hardcopy file of the run for options A, B, D and F (trailing blanks
  // removed): the experiment's name. While another run writes that file,
  // this run writes a free name beside it, named on the console.
  std::string hardcopy_file_name() const;
  int plot_count() const { return plot_count_; }
  // False when the hardcopy format in use cannot show images (HP-GL): a plot
  // that relies on one says so and draws what the format can show.
  bool hardcopy_holds_images() const { return !format_ || format_->holds_images(); }
  bool recording_active() const { return recording_active_; }
  const WindowKit& window_kit() const { return kit_; }

 private:
  // Asked at every primitive: kept beside the device name.
  bool screen_in_use() const { return screen_in_use_; }
  bool screen_ready() const { return screen_in_use() && screen_.selected() > 0; }

  void show_plot_window();
  void write_hardcopy();
  void ask_file_name(std::string_view extension, std::string& file_name);
  template <class Op>
  void record(Op op) {
    drawing_.ops.push_back(std::move(op));
  }
  int page_x(float x) const;
  int page_y(float y) const;

  Dialogue& dialogue_;
  UnitTable& units_;
  WindowKit kit_;

  // Options of the run.
  std::string screen_device_;
  bool screen_in_use_ = false;  // screen_device_ is "/GW" or "/CGW"
  bool on_top_ = false;
  char hardcopy_option_ = ' ';
  std::string hardcopy_name_ = std::string(255, ' ');
  bool options_asked_ = false;
  std::unique_ptr<HardcopyFormat> format_;  // null when no hardcopy is wanted

  // Screen windows.
  Screen screen_;
  int plot_count_ = 0;
  bool first_plot_ = true;

  // World window and the page of the recording.
  float x1_ = 0, x2_ = 1, y1_ = 0, y2_ = 1, sx_ = 1, sy_ = 1;
  PageSize page_{kPsWidth, kPsHeight};

  // The recording of the current plot.
  PlotDrawing drawing_;
  // The pen last put into the drawing: every output acts on a pen only when
  // it changes, so the contour pen's pen before each of its points is kept
  // out of the drawing when it is the same one.
  Pen recorded_pen_;
  bool pen_recorded_ = false;
  PlotRecording recording_;
  bool recording_active_ = false;
  std::string title_ = std::string(80, ' ');

  // Marker.
  int mark_type_ = 0;
  float mark_size_ = 0;
};

}  // namespace vesk
