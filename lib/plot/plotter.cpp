// Plot device control: the option dialogue, screen windows, world window, cursor, end of plot and run.
#include "plot/plotter.hpp"

#include <cpgplot.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "base/fixed_text.hpp"
#include "base/run_stop.hpp"
#include "console/ioerr.hpp"
#include "console/layout.hpp"

// Giza's libraries keep memory to the end of the process: fontconfig its font
// tables, cairo the surfaces of closed X11 windows. The leak checker of
// sanitized builds is told that these are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

namespace vesk {

namespace {

// A one-letter answer among the allowed letters (the rest of the answer blank).
bool one_of(const std::string& answer, std::string_view letters) {
  return !answer.empty() && answer[0] != ' ' && letters.find(answer[0]) != std::string_view::npos &&
         answer.find_first_not_of(' ', 1) == std::string::npos;
}

void screen_option_table(std::ostream& out) {
  write_line(out, "(' Graphics screen option:')");
  write_line(out, "('  A    black on white graphics always on top')");
  write_line(out, "('  B    white on black graphics always on top')");
  write_line(out, "('  C    black on white graphics not on top')");
  write_line(out, "('  D    white on black graphics not on top')");
  write_line(out, "('  Z    No screen graphics; only hardcopy')");
}

void hardcopy_option_table(std::ostream& out) {
  write_line(out, "(' High resolution hardcopy device:')");
  write_line(out, "('  A    HP Laserjet printer')");
  write_line(out, "('  B    PostScript printer')");
  write_line(out, "('  C    EPS PostScript file')");
  write_line(out, "('  D    Color PostScript printer')");
  write_line(out, "('  E    Color EPS PostScript file')");
}

}  // namespace

Plotter::Plotter(Dialogue& dialogue, UnitTable& units, ScreenDevices devices)
    : dialogue_(dialogue), units_(units), devices_(std::move(devices)) {}

Plotter::~Plotter() {
  // A run stop may unwind through the middle of a plot: the recording of an
  // unfinished plot is never kept.
  if (recording_.is_open()) close_recording(true);
  if (hardcopy_.is_open()) {
    hardcopy_.close();
    units_.release(hardcopy_unit_);
  }
  for (int& id : window_ids_) {
    if (id > 0) {
      cpgslct(id);
      cpgclos();
      id = 0;
    }
  }
}

std::string Plotter::hardcopy_file_name() const { return rtrim(hardcopy_name_); }

void Plotter::SCREENOPT(std::string_view experiment_name) {
  if (options_asked_) return;
  std::ostream& out = dialogue_.console();

  std::string screen(8, ' ');
  while (true) {
    dialogue_.ASKTEXT("Enter graphic screen option (<?>,A,B,C,D,Z)", 1, screen);
    UPCASE(screen);
    if (one_of(screen, "ABCDZ")) break;
    screen_option_table(out);
  }
  switch (screen[0]) {
    case 'A': screen_device_ = "/GW", on_top_ = true; break;
    case 'B': screen_device_ = "/CGW", on_top_ = true; break;
    case 'C': screen_device_ = "/GW", on_top_ = false; break;
    case 'D': screen_device_ = "/CGW", on_top_ = false; break;
    default: screen_device_ = "Z", on_top_ = false; break;
  }

  // Without a screen the plots exist only as hardcopy, so it is not asked for.
  std::string save(1, screen_device_ == "Z" ? 'Y' : 'N');  // a lone comma keeps the default N
  if (screen_device_ != "Z") {
    dialogue_.ASKTEXT("Do you want to save graphics output (Y,<N>)?", 1, save);
    UPCASE(save);
  }
  if (save != "Y") {
    hardcopy_option_ = ' ';
    options_asked_ = true;
    return;
  }

  std::string option(1, ' ');
  while (true) {
    dialogue_.ASKTEXT("Enter hardcopy option (<?>,A,B,C,D,E)", 1, option);
    UPCASE(option);
    if (one_of(option, "ABCDE")) break;
    hardcopy_option_table(out);
  }
  hardcopy_option_ = option[0];

  // EPS files (C, E) are named plot by plot.
  std::string name = rtrim(experiment_name);
  if (hardcopy_option_ == 'A') name += ".HGL";
  if (hardcopy_option_ == 'B' || hardcopy_option_ == 'D') name += ".PS";
  if (eps()) name.clear();
  hardcopy_name_.assign(name.substr(0, std::min<std::size_t>(name.size(), 255)));
  hardcopy_name_.resize(255, ' ');
  options_asked_ = true;
}

void Plotter::set_colour_scheme() {
  // Giza's own window colours are black on white; both schemes are set
  // explicitly so that "/CGW" really draws white on black.
  if (screen_device_ == "/CGW") {
    cpgscr(0, 0.0f, 0.0f, 0.0f);
    cpgscr(1, 1.0f, 1.0f, 1.0f);
  } else {
    cpgscr(0, 1.0f, 1.0f, 1.0f);
    cpgscr(1, 0.0f, 0.0f, 0.0f);
  }
}

void Plotter::open_window() {
  const std::string& device =
      screen_device_ == "/CGW" ? devices_.white_on_black : devices_.black_on_white;
  int id = cpgopen(device.c_str());
  if (id <= 0) run_stop("Error: cannot set graphics mode");
  // Closing a device would otherwise prompt for RETURN on the console and
  // swallow the user's next answer.
  cpgask(0);
  set_colour_scheme();
  window_ids_[plot_count_ - 1] = id;
  current_window_ = plot_count_;
}

void Plotter::PLOTOPEN() {
  std::ostream& out = dialogue_.console();
  if (screen_in_use()) {
    if (!first_plot_) kit_.request(current_window_, WindowKit::kShowCurrent);
    if (plot_count_ < kMaxWindows) {
      ++plot_count_;
      open_window();
      write_line(out, "(' Plot number ',I2,' is current')", plot_count_);
      kit_.request(current_window_, first_plot_ ? WindowKit::kShowCurrent : WindowKit::kShowPlot);
      first_plot_ = false;
    } else {
      // Eight windows are open: the oldest plot gives way, cyclically.
      const int k = plot_count_ % kMaxWindows + 1;
      ++plot_count_;
      write_line(out, "(' Plot number ',I2,' will be replaced')", k);
      cpgslct(window_ids_[k - 1]);
      current_window_ = k;
      kit_.request(current_window_, WindowKit::kShowPlot);
    }
    cpgeras();
    cpgask(0);
    if (!on_top_) kit_.request(current_window_, WindowKit::kReleaseOnTop);
  }

  recording_active_ = false;
  if (hardcopy_option_ != ' ') {
    if (hardcopy_option_ == 'A') {
      page_width_ = kHpglWidth, page_height_ = kHpglHeight;
    } else {
      page_width_ = kPsWidth, page_height_ = kPsHeight;
    }
    open_recording();
    recording_active_ = true;
    if (hardcopy_option_ == 'A') write_line(recording_, "(' IP;SP1;VS;PA;WU0')");
  }
  PLOTPEN(1, 1, 1);
}

void Plotter::open_recording() {
  if (recording_.is_open()) close_recording(true);
  int unit = 11;
  FREEUNIT(units_, unit);
  errno = 0;
  recording_.open(kRecordingFile, std::ios::out | std::ios::trunc);
  if (!recording_) IOERR(dialogue_.console(), errno != 0 ? errno : kIoReadError, unit);
  recording_unit_ = unit;
  units_.claim(unit, kRecordingFile);
}

void Plotter::close_recording(bool remove_file) {
  recording_.close();
  recording_.clear();
  units_.release(recording_unit_);
  recording_unit_ = 0;
  recording_active_ = false;
  if (remove_file) std::remove(kRecordingFile);
}

void Plotter::PLOTWINDOW(float x1, float x2, float y1, float y2) {
  x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
  sx_ = x2 - x1;
  sy_ = y2 - y1;
  if (!screen_ready()) return;
  float vx1, vx2, vy1, vy2;
  cpgqvsz(1, &vx1, &vx2, &vy1, &vy2);
  cpgvsiz(vx1, vx2, vy1, vy2);
  // An empty window has no scale; the screen keeps its previous one.
  if (sx_ != 0.0f && sy_ != 0.0f) cpgwnad(x1, x2, y1, y2);
}

void Plotter::CURSORREAD(float& x, float& y, char& key) {
  if (!screen_ready()) {
    x = 0.0f, y = 0.0f, key = 'X';
    return;
  }
  // Whatever was drawn since the last key must be on the screen before the
  // user answers it.
  cpgupdt();
  float cx = x, cy = y;
  char ch = 0;
  // Giza's cpgcurs returns 0 even when a key was read; the character tells.
  cpgcurs(&cx, &cy, &ch);
  x = cx, y = cy;
  ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // PGPLOT reports the mouse buttons as A (left), D (middle) and X (right).
  if (ch == 'A') ch = 'W';
  if (ch == 'D') ch = 'H';
  // No character means the window is gone: end the cursor loop rather than
  // ask a window that cannot answer.
  if (ch == '\0') ch = 'X';
  key = ch;
}

void Plotter::PLOTCLOSE() {
  if (screen_ready()) cpgupdt();
  if (hardcopy_option_ != ' ' && recording_.is_open()) {
    if (hardcopy_option_ == 'A') {
      write_line(recording_, "(' PU 1000,1000;SP0;PG;')");
    } else {
      write_line(recording_, "('showpage')");
    }
    recording_.flush();
    check_written(recording_, recording_unit_);

    std::string answer(1, screen_device_ == "Z" ? 'Y' : 'N');
    if (screen_device_ != "Z") {
      dialogue_.ASKTEXT("Do you want hardcopy of this plot (Y,<N>)", 0, answer);
      UPCASE(answer);
    }
    const bool wanted = answer == "Y";
    if (wanted) copy_to_hardcopy();
    close_recording(true);
    if (wanted && eps()) {
      write_line(hardcopy_, "('%%Trailer')");
      close_hardcopy();
    }
  }
  recording_active_ = false;
}

void Plotter::PLOTEND() {
  if (recording_.is_open()) close_recording(true);
  if (screen_ready()) {
    cpgupdt();
    cpgclos();
    window_ids_[current_window_ - 1] = 0;
    current_window_ = 0;
  }
  if (hardcopy_.is_open()) {
    // A PostScript printer file has had its pages; an HP-GL file needs no end.
    if (hardcopy_option_ == 'B' || hardcopy_option_ == 'D') write_line(hardcopy_, "('%%Trailer')");
    close_hardcopy();
  }
}

void Plotter::check_written(std::ofstream& file, int unit) {
  if (!file) IOERR(dialogue_.console(), errno != 0 ? errno : kIoReadError, unit);
}

}  // namespace vesk
