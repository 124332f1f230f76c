// The plot state of a run: screen windows, drawing primitives, their recording and hardcopy files.
#pragma once
#include <array>
#include <fstream>
#include <string>
#include <string_view>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "plot/window_kit.hpp"

namespace vesk {

// The PGPLOT device types that stand in for the two screen colour schemes
// (black on white, white on black). The programs keep the defaults, giza's X11
// window; tests pick "/null" or a "file.png/png" device instead.
struct ScreenDevices {
  std::string black_on_white = "/xw";
  std::string white_on_black = "/xw";
};

// The recording file of the current plot, in the current directory: written
// from PLOTOPEN to PLOTCLOSE and copied into the hardcopy file.
inline constexpr const char* kRecordingFile = "PLOTFL.TMP";

// Everything the programs draw goes through one Plotter, created in main. It
// draws on the screen with PGPLOT (the only code that knows PGPLOT) and, when
// hardcopy is wanted, records each plot into "PLOTFL.TMP" in HP-GL or
// PostScript and copies it into the hardcopy file on request.
//
// Coordinates are world coordinates of the window set by PLOTWINDOW.
class Plotter {
 public:
  // Recording formats and page sizes (device units) of the hardcopy options.
  static constexpr int kHpglWidth = 10364, kHpglHeight = 7961;
  static constexpr int kPsWidth = 3299, kPsHeight = 2549;
  static constexpr int kMaxWindows = 8;

  Plotter(Dialogue& dialogue, UnitTable& units, ScreenDevices devices = {});
  // Deletes a recording left by a run stop in the middle of a plot, closes the
  // hardcopy file and every screen window still open.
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
  // End of the run: closes the screen device and the PostScript printer file.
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
  // Ends the current line path in a PostScript recording.
  void PLOTSTROKE();
  // Suspend and resume the recording: what is drawn meanwhile is on the screen only.
  void RECOFF();
  void RECON();

  // --- State, for the programs and their tests ---

  // "/GW" (black on white), "/CGW" (white on black) or "Z" (no screen); empty before SCREENOPT.
  const std::string& screen_device() const { return screen_device_; }
  bool on_top() const { return on_top_; }
  // 'A' to 'E', or ' ' when no hardcopy is wanted.
  char hardcopy_option() const { return hardcopy_option_; }
  // Hardcopy file name of options A, B and D (trailing blanks removed).
  std::string hardcopy_file_name() const;
  int plot_count() const { return plot_count_; }
  bool recording_active() const { return recording_active_; }
  const WindowKit& window_kit() const { return kit_; }

 private:
  bool screen_in_use() const { return screen_device_ == "/GW" || screen_device_ == "/CGW"; }
  bool screen_ready() const { return screen_in_use() && current_window_ > 0; }
  bool postscript() const { return hardcopy_option_ >= 'B' && hardcopy_option_ <= 'E'; }
  bool eps() const { return hardcopy_option_ == 'C' || hardcopy_option_ == 'E'; }
  bool colour_recorded() const { return hardcopy_option_ == 'D' || hardcopy_option_ == 'E'; }

  void open_window();
  void set_colour_scheme();
  void open_recording();
  void close_recording(bool remove_file);
  void copy_to_hardcopy();
  void ask_eps_name(std::string& file_name);
  void open_hardcopy(const std::string& file_name);
  void close_hardcopy();
  void check_written(std::ofstream& file, int unit);
  int page_x(float x) const;
  int page_y(float y) const;

  Dialogue& dialogue_;
  UnitTable& units_;
  ScreenDevices devices_;
  WindowKit kit_;

  // Options of the run.
  std::string screen_device_;
  bool on_top_ = false;
  char hardcopy_option_ = ' ';
  std::string hardcopy_name_ = std::string(255, ' ');
  bool options_asked_ = false;

  // Screen windows.
  int plot_count_ = 0;
  std::array<int, kMaxWindows> window_ids_{};  // PGPLOT identifiers, 0 = closed
  int current_window_ = 0;                     // 1-based number of the selected window
  bool first_plot_ = true;
  float screen_pen_x_ = 0, screen_pen_y_ = 0;  // kept here: giza loses it between draws

  // World window and page.
  float x1_ = 0, x2_ = 1, y1_ = 0, y2_ = 1, sx_ = 1, sy_ = 1;
  int page_width_ = kPsWidth, page_height_ = kPsHeight;

  // Recording and hardcopy files.
  std::ofstream recording_;
  int recording_unit_ = 0;
  bool recording_active_ = false;
  std::ofstream hardcopy_;
  int hardcopy_unit_ = 0;
  int page_count_ = 0;
  std::string title_ = std::string(80, ' ');

  // Pen values last written to the recording (0: none yet); kept for the whole run.
  int rec_style_ = 0, rec_width_ = -1, rec_colour_ = 0;

  // Marker.
  int mark_type_ = 0;
  float mark_size_ = 0;
};

}  // namespace vesk
