// Plot device control: the option dialogue, screen windows, world window, cursor, end of plot and run.
#include "plot/plotter.hpp"

#include <algorithm>

#include "base/fixed_text.hpp"
#include "console/layout.hpp"

namespace vesk {

namespace {

// The operations the first plot's drawing takes room for (384 kB): a
// pattern of 200,000 points draws some 19,000, a fine section some 17,000.
constexpr std::size_t kFirstPlotOps = 32 * 1024;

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

}  // namespace

Plotter::Plotter(Dialogue& dialogue, UnitTable& units, ScreenDevices devices)
    : dialogue_(dialogue), units_(units), screen_(std::move(devices)) {}

Plotter::~Plotter() {
  if (!format_) return;
  try {
    format_->end_run();
  } catch (...) {
    // The trailer could not be written: the I/O layer has said so on the
    // console, and the run is ending already.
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
    if (!one_of(screen, "ABCDZ")) {
      screen_option_table(out);
      continue;
    }
    // The display is tried now, not at the first plot after everything is
    // set up. Without one the answers typed after the option were meant for
    // a screen and are dropped; Z is still open to the user.
    if (screen[0] == 'Z' || screen_.try_open(screen[0] == 'B' || screen[0] == 'D')) break;
    write_line(out, "(' *** ERROR - No screen window can be opened here; Z plots to hardcopy only ***')");
    dialogue_.discard_pending();
  }
  switch (screen[0]) {
    case 'A': screen_device_ = "/GW", on_top_ = true; break;
    case 'B': screen_device_ = "/CGW", on_top_ = true; break;
    case 'C': screen_device_ = "/GW", on_top_ = false; break;
    case 'D': screen_device_ = "/CGW", on_top_ = false; break;
    default: screen_device_ = "Z", on_top_ = false; break;
  }
  screen_in_use_ = screen_device_ != "Z";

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
    dialogue_.ASKTEXT("Enter hardcopy option (<?>,A,B,C,D,E,F,G,H)", 1, option);
    UPCASE(option);
    if (one_of(option, "ABCDEFGH")) break;
    hardcopy_option_table(out);
  }
  hardcopy_option_ = option[0];
  format_ = make_hardcopy_format(hardcopy_option_, out, units_);

  // Files of one plot each are named plot by plot.
  std::string name;
  if (!format_->file_per_plot()) name = rtrim(experiment_name) + "." + std::string(format_->extension());
  hardcopy_name_.assign(name.substr(0, std::min<std::size_t>(name.size(), 255)));
  hardcopy_name_.resize(255, ' ');
  // The run's file is this run's from now on: another run started in the
  // same directory meanwhile writes beside it.
  if (!format_->file_per_plot()) format_->begin_run(hardcopy_file_name());
  options_asked_ = true;
}

void Plotter::show_plot_window() {
  std::ostream& out = dialogue_.console();
  if (!first_plot_) kit_.request(screen_.selected(), WindowKit::kShowCurrent);
  if (plot_count_ < kMaxWindows) {
    ++plot_count_;
    screen_.open(plot_count_, screen_device_ == "/CGW");
    write_line(out, "(' Plot number ',I2,' is current')", plot_count_);
    kit_.request(screen_.selected(), first_plot_ ? WindowKit::kShowCurrent : WindowKit::kShowPlot);
    first_plot_ = false;
  } else {
    // Eight windows are open: the oldest plot gives way, cyclically.
    const int k = plot_count_ % kMaxWindows + 1;
    ++plot_count_;
    write_line(out, "(' Plot number ',I2,' will be replaced')", k);
    screen_.select(k);
    kit_.request(screen_.selected(), WindowKit::kShowPlot);
  }
  screen_.clear();
  if (!on_top_) kit_.request(screen_.selected(), WindowKit::kReleaseOnTop);
}

void Plotter::PLOTOPEN() {
  if (screen_in_use()) show_plot_window();
  recording_active_ = false;
  if (format_) {
    page_ = format_->page();
    // The blocks of the last plot's drawing are kept for this one.
    drawing_.page = page_;
    drawing_.ops.clear();
    // A long powder pattern or a fine section records tens of thousands of
    // operations. The first plot of a run takes room for them at once, its
    // pages supplied in one call, rather than growing through copies into
    // ever larger blocks that the kernel supplies page by page.
    if (drawing_.ops.capacity() == 0) drawing_.ops.reserve(kFirstPlotOps);
    pen_recorded_ = false;
    recording_.open();
    recording_active_ = true;
  }
  PLOTPEN(1, 1, 1);
}

void Plotter::PLOTWINDOW(float x1, float x2, float y1, float y2) {
  x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
  sx_ = x2 - x1;
  sy_ = y2 - y1;
  if (screen_ready()) screen_.set_window(x1, x2, y1, y2);
}

void Plotter::CURSORREAD(float& x, float& y, char& key) {
  if (!screen_ready()) {
    x = 0.0f, y = 0.0f, key = 'X';
    return;
  }
  // Whatever was drawn since the last key must be on the screen before the
  // user answers it.
  screen_.update();
  char ch = 0;
  screen_.cursor(x, y, ch);
  // PGPLOT reports the mouse buttons as A (left), D (middle) and X (right).
  if (ch == 'A') ch = 'W';
  if (ch == 'D') ch = 'H';
  // No character means the window is gone: end the cursor loop rather than
  // ask a window that cannot answer.
  if (ch == '\0') ch = 'X';
  key = ch;
}

void Plotter::PLOTCLOSE() {
  if (screen_ready()) screen_.update();
  if (format_ && recording_.is_open()) {
    format_->record(drawing_, recording_.lines());

    std::string answer(1, screen_device_ == "Z" ? 'Y' : 'N');
    if (screen_device_ != "Z") {
      dialogue_.ASKTEXT("Do you want hardcopy of this plot (Y,<N>)", 0, answer);
      UPCASE(answer);
    }
    if (answer == "Y") write_hardcopy();
    recording_.close();
  }
  recording_active_ = false;
}

void Plotter::PLOTEND() {
  recording_.close();
  recording_active_ = false;
  if (screen_ready()) screen_.close_selected();
  if (format_) format_->end_run();
}

}  // namespace vesk
