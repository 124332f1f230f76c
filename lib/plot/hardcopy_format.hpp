// One hardcopy format: how the recorded drawing of a plot becomes a page of a hardcopy file.
#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "files/units.hpp"
#include "plot/plot_drawing.hpp"
#include "plot/plot_recording.hpp"

namespace vesk {

// A plot the user keeps: its file, title and drawing, and its recording.
struct HardcopyPage {
  const std::string& file_name;
  const std::string& title;  // 80 characters; asked only for files named plot by plot
  const PlotDrawing& drawing;
  const PlotRecording& recording;
};

// The plot layer speaks to every format through this interface and never
// asks which format it is: a format owns its page, its files and its state.
class HardcopyFormat {
 public:
  virtual ~HardcopyFormat() = default;
  // The page the plot is recorded on, in the format's units.
  virtual PageSize page() const = 0;
  // Extension of the format's files ("PS", "EPS", ...).
  virtual std::string_view extension() const = 0;
  // True when every plot has a file of its own, named with a title by the
  // user; otherwise one file, experiment name + extension, holds the run.
  virtual bool file_per_plot() const = 0;
  // Whether the format can show a colour image (PLOTIMAGE); one that cannot
  // leaves images out of its pages.
  virtual bool holds_images() const { return true; }
  // The hardcopy option is answered: a format with one file for the run
  // takes that file for this run now (RunFile); others do nothing.
  virtual void begin_run(const std::string& file_name) = 0;
  // Writes the finished plot into its recording (lines appended to the
  // recording's text), in the format's command language. Called for every
  // recorded plot, kept or not.
  virtual void record(const PlotDrawing& drawing, std::string& recording) = 0;
  // Adds a kept plot to its hardcopy file, opening the file first if needed.
  virtual void write_page(const HardcopyPage& page) = 0;
  // End of the run, also by a run stop: finishes and closes the run's file,
  // if one is open; a file of one plot still open is not finished, so it is
  // removed. Must leave every file closed.
  virtual void end_run() = 0;
};

// The hardcopy options: letter and line of the option table, and the format.
struct HardcopyOption {
  char letter;
  std::string_view table_line;
};
extern const HardcopyOption kHardcopyOptions[8];

// Writes the option table: its heading and one line per option.
void hardcopy_option_table(std::ostream& out);

// The format of a hardcopy option letter (A to H).
std::unique_ptr<HardcopyFormat> make_hardcopy_format(char option, std::ostream& console, UnitTable& units);

}  // namespace vesk
