// PostScript hardcopy: printer files of one page per plot and EPS files of one plot, in black or in colour.
#pragma once
#include <ostream>

#include "plot/hardcopy_format.hpp"
#include "plot/hardcopy_text_file.hpp"

namespace vesk {

// The PostScript page, in tenths of a point.
inline constexpr PageSize kPostScriptPage{3299, 2549};

// Courier size of a text on the PostScript page, in page units.
int postscript_font_size(const PageText& text);
// Rotation of a text on the PostScript page, whole degrees.
int postscript_turn(const PageText& text);

class PostScriptFormat : public HardcopyFormat {
 public:
  // colour: pens keep their colours (otherwise all is black); eps: one
  // encapsulated file per plot rather than a printer file for the run.
  PostScriptFormat(bool colour, bool eps, std::ostream& console, UnitTable& units)
      : colour_(colour), eps_(eps), file_(console, units) {}

  PageSize page() const override { return kPostScriptPage; }
  std::string_view extension() const override { return eps_ ? "EPS" : "PS"; }
  bool file_per_plot() const override { return eps_; }
  void begin_run(const std::string& file_name) override {
    if (!eps_) file_.take_run_file(file_name);
  }
  void record(const PlotDrawing& drawing, std::string& recording) override;
  void write_page(const HardcopyPage& page) override;
  void end_run() override;

 private:
  void write_pen(const Pen& pen, std::string& out);
  void write_text(const PageText& text, std::string& out);
  void write_image(const PageImage& image, std::string& out);
  void write_prolog(const std::string& title);

  bool colour_, eps_;
  HardcopyTextFile file_;
  int page_count_ = 0;
  // Pen values last written to a recording (0: none yet); kept for the whole
  // run, so a plot may start without pen lines.
  int style_ = 0, width_ = -1, colour_written_ = 0;
};

}  // namespace vesk
