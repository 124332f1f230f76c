// HP-GL hardcopy: one file for the run, a block of plotter commands per plot, for an HP Laserjet printer.
#pragma once
#include <ostream>

#include "plot/hardcopy_format.hpp"
#include "plot/hardcopy_text_file.hpp"

namespace vesk {

// The HP-GL page, in plotter units.
inline constexpr PageSize kHpglPage{10364, 7961};

class HpglFormat : public HardcopyFormat {
 public:
  HpglFormat(std::ostream& console, UnitTable& units) : file_(console, units) {}

  PageSize page() const override { return kHpglPage; }
  std::string_view extension() const override { return "HGL"; }
  bool file_per_plot() const override { return false; }
  // A pen plotter draws lines and labels only.
  bool holds_images() const override { return false; }
  void begin_run(const std::string& file_name) override { file_.take_run_file(file_name); }
  void record(const PlotDrawing& drawing, std::string& recording) override;
  void write_page(const HardcopyPage& page) override;
  void end_run() override;

 private:
  void write_pen(const Pen& pen, std::string& out);

  HardcopyTextFile file_;
  // Pen values last written to a recording (none yet); kept for the whole run.
  int style_ = 0, width_ = -1;
};

}  // namespace vesk
