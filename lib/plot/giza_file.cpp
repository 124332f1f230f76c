// PDF, PNG and SVG hardcopy: a recorded plot replayed on a giza file device with PostScript's path, dash and text rules.
#include "plot/giza_file.hpp"

#include <cerrno>
#include <cmath>
#include <vector>

#include "console/ioerr.hpp"
#include "plot/giza_image.hpp"
#include "plot/giza_library.hpp"
#include "plot/postscript.hpp"

namespace vesk {

namespace impl {

// How a file device holds the PostScript page: its size in device units
// (pixels for PNG, points for PDF and SVG), and the device units of one page
// unit and of one giza line width (giza's line width is in device units,
// not in page units, so each device needs its own measure).
struct GizaDevice {
  const char* type;
  std::string_view extension;
  double width, height;
  int units;
  double per_page_unit;
  double per_line_width;
};

// The files show what an EPS file bounds ("%%BoundingBox: -1 -1 330 255",
// in page units): the page and a point around it, so that a line along the
// edge of the page keeps its whole width. 3310 by 2560 page units.
constexpr float kBoxLeft = -10.0f, kBoxRight = 3300.0f, kBoxBottom = -10.0f, kBoxTop = 2550.0f;

// A PNG picture of 1986 pixels across (0.6 per page unit); PDF and SVG pages
// at the scale of the colour PostScript printer page (0.224 point per page unit).
constexpr GizaDevice kDevices[3] = {
    {"/pdf", "PDF", 3310 * 0.224, 2560 * 0.224, GIZA_UNITS_DEVICE, 0.224, 0.56},
    {"/png", "PNG", 3310 * 0.6, 2560 * 0.6, GIZA_UNITS_PIXELS, 0.6, 0.75},
    {"/svg", "SVG", 3310 * 0.224, 2560 * 0.224, GIZA_UNITS_DEVICE, 0.224, 0.56},
};

// Page units of Courier size per giza character height, on the PostScript page.
constexpr double kFontSizePerCharHeight = 69.1;

// Draws a plot's drawing on the selected giza device as PostScript draws the
// recording: a move starts a new path, draws extend it, and only a stroke
// paints it, with the pen of that moment; a path never stroked stays unseen.
class PageReplay {
 public:
  explicit PageReplay(const GizaDevice& device) : device_(device) {}

  // The drawing is on the PostScript page (kPostScriptPage).
  void play(const PlotDrawing& drawing) {
    cpgsvp(0.0f, 1.0f, 0.0f, 1.0f);
    cpgswin(kBoxLeft, kBoxRight, kBoxBottom, kBoxTop);
    cpgsls(1);
    giza_set_line_cap(0);  // butt ends, as PostScript draws them
    for (const PageOp& op : drawing.ops) {
      if (const auto* m = std::get_if<PageMove>(&op)) {
        path_.assign(1, {static_cast<float>(m->x), static_cast<float>(m->y)});
        painted_ = 0;
      } else if (const auto* d = std::get_if<PageDraw>(&op)) {
        if (!path_.empty()) path_.push_back({static_cast<float>(d->x), static_cast<float>(d->y)});
      } else if (std::holds_alternative<PageDot>(op)) {
        if (!path_.empty()) path_.push_back({path_.back().x + 1.0f, path_.back().y + 1.0f});
      } else if (std::holds_alternative<PageStroke>(op)) {
        stroke();
      } else if (const auto* p = std::get_if<PagePen>(&op)) {
        pen_ = p->pen;
      } else if (const auto* t = std::get_if<PageText>(&op)) {
        text(*t);
      } else if (const auto* i = std::get_if<PageImage>(&op)) {
        draw_giza_image(*i->image, static_cast<float>(i->x1), static_cast<float>(i->x2), static_cast<float>(i->y1),
                        static_cast<float>(i->y2));
      }
    }
  }

 private:
  struct Point {
    float x, y;
  };

  // A path stroked again (a marker's last stroke) adds only what was drawn
  // since, unless the pen changed in between.
  void stroke() {
    if (path_.size() < 2) return;
    if (!(pen_ == painted_pen_)) painted_ = 0;
    const std::size_t first = painted_ > 0 ? painted_ - 1 : 0;
    painted_ = path_.size();
    painted_pen_ = pen_;

    cpgsci(pen_.colour);
    const int page_width = pen_.thick ? kThickPageWidth : kNormalPageWidth;
    giza_set_line_width(page_width * device_.per_page_unit / device_.per_line_width);

    const DashPattern& dash = kLineStyles[pen_.style - 1].dashes;
    if (dash.count == 0) {
      for (std::size_t k = first; k < path_.size(); ++k) add(path_[k]);
      flush();
      return;
    }
    // The dash pattern runs along the whole path from its phase.
    int total = 0;
    for (int i = 0; i < dash.count; ++i) total += dash.lengths[i];
    int index = 0;
    double left = dash.phase % total;
    while (left >= dash.lengths[index]) left -= dash.lengths[index], index = (index + 1) % dash.count;
    left = dash.lengths[index] - left;
    for (std::size_t k = 0; k + 1 < path_.size(); ++k) {
      const Point a = path_[k], b = path_[k + 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      double t = 0.0;
      while (t < length) {
        const double step = std::min(left, length - t);
        if (index % 2 == 0 && k >= first) {
          add(along(a, b, t / length));
          add(along(a, b, (t + step) / length));
        }
        t += step;
        left -= step;
        if (left <= 0.0) {
          flush();
          index = (index + 1) % dash.count;
          left = dash.lengths[index];
        }
      }
    }
    flush();
  }

  // Courier at the PostScript size, from the current point, in the pen's colour.
  void text(const PageText& t) {
    if (path_.empty()) return;
    cpgsci(pen_.colour);
    giza_set_font("Courier");
    cpgsch(static_cast<float>(postscript_font_size(t) / kFontSizePerCharHeight));
    // PGPLOT would read a backslash as the start of an escape; PostScript shows it.
    std::string shown;
    for (char c : t.text.str()) {
      if (c == '\\') shown += '\\';
      shown += c;
    }
    cpgptxt(path_.back().x, path_.back().y, static_cast<float>(postscript_turn(t)), 0.0f, shown.c_str());
  }

  static Point along(Point a, Point b, double f) {
    return {static_cast<float>(a.x + f * (b.x - a.x)), static_cast<float>(a.y + f * (b.y - a.y))};
  }

  // A polyline is drawn whole with cpgline: giza's move-and-draw shows only
  // the first segment of a run.
  void add(Point p) {
    if (!xs_.empty() && xs_.back() == p.x && ys_.back() == p.y) return;
    xs_.push_back(p.x);
    ys_.push_back(p.y);
  }
  void flush() {
    if (xs_.size() >= 2) cpgline(static_cast<int>(xs_.size()), xs_.data(), ys_.data());
    xs_.clear();
    ys_.clear();
  }

  const GizaDevice& device_;
  Pen pen_;
  std::vector<Point> path_;
  std::size_t painted_ = 0;  // points of the path already painted with painted_pen_
  Pen painted_pen_;
  std::vector<float> xs_, ys_;
};

}  // namespace impl

GizaFileFormat::~GizaFileFormat() {
  // A run stop leaves the PDF file with the pages it has; a picture cut
  // short is not put in place.
  close(!file_per_plot());
}

PageSize GizaFileFormat::page() const { return kPostScriptPage; }

std::string_view GizaFileFormat::extension() const { return impl::kDevices[kind_].extension; }

void GizaFileFormat::open(const std::string& file_name) {
  const impl::GizaDevice& device = impl::kDevices[kind_];
  int unit = 50;
  FREEUNIT(units_, unit);
  std::string path = file_name;
  if (file_per_plot()) {
    pending_.emplace(file_name);
    if (!pending_->created()) {
      const int error = errno != 0 ? errno : kIoReadError;
      pending_.reset();
      IOERR(console_, error, unit);
    }
    path = pending_->path();
  } else {
    if (!run_file_.taken()) run_file_.take(file_name);
    run_file_.start_writing(console_);
    path = run_file_.name();
  }
  device_ = giza_open_device_size(device.type, path.c_str(), device.width, device.height, device.units);
  if (device_ <= 0) {
    device_ = 0;
    pending_.reset();
    IOERR(console_, kIoReadError, unit);
  }
  unit_ = unit;
  units_.claim(unit, file_name);
  // Closing would otherwise wait for RETURN on the console.
  cpgask(0);
  // A white page, and the pen colours of the colour PostScript page.
  cpgscr(0, 1.0f, 1.0f, 1.0f);
  for (int colour = 1; colour <= 7; ++colour) {
    const PenColour& c = kPenColours[colour - 1];
    cpgscr(colour, c.r, c.g, c.b);
  }
}

void GizaFileFormat::close(bool complete) {
  if (device_ == 0) {
    run_file_.release();  // no plot kept: the file taken for the run is given up
    return;
  }
  cpgslct(device_);
  cpgclos();
  device_ = 0;
  units_.release(unit_);
  const int unit = unit_;
  unit_ = 0;
  run_file_.release();
  if (!pending_) return;
  const bool placed = complete && pending_->commit();
  const int error = errno;
  pending_.reset();
  if (complete && !placed) IOERR(console_, error != 0 ? error : kIoReadError, unit);
}

void GizaFileFormat::write_page(const HardcopyPage& page) {
  if (device_ == 0) {
    open(page.file_name);
  } else {
    cpgslct(device_);
    cpgpage();
  }
  impl::PageReplay(impl::kDevices[kind_]).play(page.drawing);
  cpgupdt();
  if (file_per_plot()) close(true);
}

void GizaFileFormat::end_run() { close(!file_per_plot()); }

}  // namespace vesk
