// HP-GL hardcopy: the recording of a plot as plotter commands, one block per plot in the run's file.
#include "plot/hpgl.hpp"

#include <cmath>
#include <string>

#include "base/degrees.hpp"
#include "console/layout.hpp"

namespace vesk {

void HpglFormat::record(const PlotDrawing& drawing, std::string& out) {
  write_line(out, "(' IP;SP1;VS;PA;WU0')");
  static const Layout kUp("(' PU',I5,',',I5,';')"), kDown("(' PD',I5,',',I5,';')");
  // Pen moves go through a block; the few other lines follow what it holds.
  LineBlock lines(out);
  for (const PageOp& op : drawing.ops) {
    if (const auto* m = std::get_if<PageMove>(&op)) {
      lines.write(kUp, m->x, m->y);
      continue;
    }
    if (const auto* d = std::get_if<PageDraw>(&op)) {
      lines.write(kDown, d->x, d->y);
      continue;
    }
    if (std::holds_alternative<PageStroke>(op)) continue;
    lines.flush();
    if (const auto* p = std::get_if<PagePen>(&op)) {
      write_pen(p->pen, out);
    } else if (const auto* t = std::get_if<PageText>(&op)) {
      const float radians = t->angle * kDegree;
      write_line(out, "('DI',2F8.5)", std::cos(radians), std::sin(radians));
      const float w = t->height * 17.0f / t->window_width;
      write_line(out, "('SI',2F8.5)", w, 1.48f * w);
      write_line(out, "('LB',2A)", t->text.str(), std::string(1, '\x03'));
    } else if (std::holds_alternative<PageDot>(op)) {
      write_line(out, "('PD;PU;')");
    }
    // A line path needs no end on a pen plotter: PageStroke writes nothing,
    // and an image (PageImage) cannot be drawn with pens.
  }
  lines.flush();
  write_line(out, "(' PU 1000,1000;SP0;PG;')");
}

void HpglFormat::write_pen(const Pen& pen, std::string& out) {
  // The plotter's pens carry no colour; width and style only when they change.
  if ((pen.thick ? 1 : 0) != width_) {
    write_line(out, "(A)", pen.thick ? "WU1;PW0.50,1" : "WU1;PW0.25,1");
    width_ = pen.thick ? 1 : 0;
  }
  if (pen.style != style_) {
    write_line(out, "(A)", kLineStyles[pen.style - 1].hpgl);
    style_ = pen.style;
  }
}

void HpglFormat::write_page(const HardcopyPage& page) {
  if (!file_.is_open()) file_.open_run_file(page.file_name);
  std::ostream& out = file_.stream();
  write_line(out, "(' IN;PS10364,7961')");
  page.recording.copy_to(out);
  // Resets the printer and ejects the page.
  write_line(out, "(A,'%0A',A,'E')", "\x1b", "\x1b");
  file_.flush();
}

void HpglFormat::end_run() {
  if (file_.is_open()) {
    file_.close();
  } else {
    file_.abandon();  // no plot kept: the file taken for the run is given up
  }
}

}  // namespace vesk
