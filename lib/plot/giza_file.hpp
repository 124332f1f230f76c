// PDF, PNG and SVG hardcopy: giza's file devices draw the recorded plot as the colour PostScript page shows it.
#pragma once
#include <string_view>

#include "plot/hardcopy_format.hpp"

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
  // The page is drawn from the drawing itself: the recording holds no commands.
  void record(const PlotDrawing&, std::ostream&) override {}
  void write_page(const HardcopyPage& page) override;
  void end_run() override;

 private:
  void open(const std::string& file_name);
  void close();

  Kind kind_;
  std::ostream& console_;
  UnitTable& units_;
  int device_ = 0;  // giza's identifier of the open file, 0 when none
  int unit_ = 0;
};

}  // namespace vesk
