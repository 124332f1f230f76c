// PDF, PNG and SVG hardcopy: giza's file devices draw the recorded plot as the colour PostScript page shows it.
#pragma once
#include <optional>
#include <string_view>

#include "files/pending_file.hpp"
#include "plot/hardcopy_format.hpp"
#include "plot/run_file.hpp"

namespace vesk {

// A PDF file holds the run, one page per plot (as a colour PostScript printer
// file); PNG pictures and SVG drawings hold one plot each (as a colour EPS
// file). All keep the PostScript page: its proportions, pens, dashes, Courier
// texts, and its rule that a line shows only once its path is stroked.
class GizaFileFormat : public HardcopyFormat {
 public:
  enum Kind { kPdf, kPng, kSvg };

  GizaFileFormat(Kind kind, std::ostream& console, UnitTable& units)
      : kind_(kind), console_(console), units_(units) {}
  ~GizaFileFormat() override;

  PageSize page() const override;
  std::string_view extension() const override;
  bool file_per_plot() const override { return kind_ != kPdf; }
  void begin_run(const std::string& file_name) override {
    if (!file_per_plot()) run_file_.take(file_name);
  }
  // The page is drawn from the drawing itself: the recording holds no commands.
  void record(const PlotDrawing&, std::string&) override {}
  void write_page(const HardcopyPage& page) override;
  void end_run() override;

 private:
  void open(const std::string& file_name);
  // Ends the file: a picture or drawing is put in place only when `complete`.
  void close(bool complete);

  Kind kind_;
  std::ostream& console_;
  UnitTable& units_;
  int device_ = 0;  // giza's identifier of the open file, 0 when none
  int unit_ = 0;
  // The PDF file of the run is written by one run at a time (as the printer
  // files); a PNG picture or SVG drawing is written under a name of its own
  // and renamed when complete.
  RunFile run_file_;
  std::optional<PendingFile> pending_;
};

}  // namespace vesk
