// Benchmark: the P command's plot of a 200,000-point histogram into a PostScript
// hardcopy (no screen), against the same observed points drawn one by one
// without thinning, measured in the same run. The histogram is made in memory;
// its load is measured by the loader's own benchmark.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "patplot/pattern_plot.hpp"
#include "plot/plot_recording.hpp"
#include "plot/plotter.hpp"
#include "plot/postscript.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 200000;
constexpr int kRepeats = 5;

// A time-of-flight pattern: many peaks on a falling background, two phases
// of reflections marked.
vesk::CurrentHistogram make_histogram() {
  vesk::CurrentHistogram h;
  h.number = 1;
  h.code = "PNT ";
  h.header.type_code = h.code;
  h.header.TOFLIN = 5000.0f;
  h.header.TOFQUAD = -1.5f;
  h.NPTS = kPoints;
  const std::size_t n = kPoints;
  h.HFLAG.assign(n, 0);
  h.HX.resize(n), h.HOBS.resize(n), h.HCALC.resize(n), h.HINC.resize(n), h.HWGT.assign(n, 1.0f);
  h.PLOTX.resize(n), h.PLOTY1.resize(n), h.PLOTY2.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = 1.0f + 19.0f * static_cast<float>(i) / static_cast<float>(n - 1);  // msec
    const float phase = std::fmod(t * 7.3f, 1.0f);
    const float peak = 300.0f * std::exp(-std::pow((phase - 0.5f) / 0.01f, 2.0f));
    h.HX[i] = t;
    h.HINC[i] = 2.0f + std::sin(t);
    h.HCALC[i] = 20.0f / t + peak;
    h.HOBS[i] = h.HCALC[i] + 2.0f * std::sin(static_cast<float>(i) * 0.37f);
    if (i % 97 == 0) h.HFLAG[i] |= 4;
    if (i % 131 == 0) h.HFLAG[i] |= 8;
    h.ORFLAGS |= h.HFLAG[i];
  }
  h.CALCOK = true;
  h.title = std::string("Benchmark pattern") + std::string(49, ' ');
  h.subtitle = std::string("Bank  1, 2-Theta    90.0") + std::string(15, ' ');
  return h;
}

struct Figure {
  double ms = 1e30;
  std::uintmax_t bytes = 0;
};

// Runs `draw` with a fresh plot state (screen option Z, PostScript printer
// hardcopy) in a scratch directory; keeps the fastest of the repeats.
template <class Draw>
Figure measure(const fs::path& dir, Draw draw) {
  Figure f;
  for (int rep = 0; rep < kRepeats; ++rep) {
    fs::remove("BENCH.PS");
    std::istringstream keyboard("Z\nB\n\n");
    std::ostringstream console;
    vesk::UnitTable units;
    vesk::Dialogue dialogue(keyboard, console, units);
    vesk::Plotter plot(dialogue, units, vesk::ScreenDevices{"/null", "/null"});
    plot.SCREENOPT("BENCH");
    const auto t0 = Clock::now();
    draw(plot, dialogue);
    const auto t1 = Clock::now();
    plot.PLOTEND();
    f.ms = std::min(f.ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    f.bytes = fs::file_size(dir / "BENCH.PS");
  }
  return f;
}

// The recording of a long plot alone, as the plot of a pattern makes it: paths
// of a move, 30 draws and a stroke written as PostScript lines into the
// recording, then copied to the hardcopy file. Nanoseconds per line, the
// fastest of the repeats; `lines` gets the count.
double recording_ns_per_line(const fs::path& dir, std::size_t& lines) {
  vesk::PlotDrawing drawing;
  for (int path = 0; path < 1200; ++path) {
    drawing.ops.push_back(vesk::PageMove{(path * 7) % 3299, (path * 13) % 2549});
    for (int k = 0; k < 30; ++k)
      drawing.ops.push_back(vesk::PageDraw{(path * 7 + k * 31) % 3299, (k * 577) % 2549});
    drawing.ops.push_back(vesk::PageStroke{});
  }
  lines = drawing.ops.size() + 1;  // a line for each move, draw and stroke, and "showpage"
  std::ostringstream console;
  vesk::UnitTable units;
  double best = 1e30;
  for (int rep = 0; rep < 4 * kRepeats; ++rep) {
    vesk::PostScriptFormat format(false, false, console, units);
    vesk::PlotRecording recording;
    recording.open();
    std::ofstream file(dir / "RECORDING.PS");
    const auto t0 = Clock::now();
    format.record(drawing, recording.lines());
    recording.copy_to(file);
    const auto t1 = Clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  return best / static_cast<double>(lines);
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "vesk_profplot_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path home = fs::current_path();
  fs::current_path(dir);

  vesk::CurrentHistogram h = make_histogram();
  vesk::ProfPlot pp;
  vesk::PlotOptions calc;  // defaults: plus marks, observed and calculated
  vesk::PlotOptions dots = calc;
  dots.PLOTOPT = 0;
  vesk::PlotOptions full = calc;
  full.DIFFON = true;
  full.MARKON = true;

  const Figure a = measure(dir, [&](vesk::Plotter& p, vesk::Dialogue& d) { vesk::pattern_plot(p, d, pp, h, calc); });
  const Figure d = measure(dir, [&](vesk::Plotter& p, vesk::Dialogue& g) { vesk::pattern_plot(p, g, pp, h, dots); });
  const Figure b = measure(dir, [&](vesk::Plotter& p, vesk::Dialogue& d) { vesk::pattern_plot(p, d, pp, h, full); });
  // The baseline: every observed point as a plus mark, no thinning.
  const Figure c = measure(dir, [&](vesk::Plotter& p, vesk::Dialogue&) {
    p.PLOTOPEN();
    p.PLOTWINDOW(-1.0f, 13.0f, -1.7f, 8.3f);
    p.SETMARK(2, 0.1f);
    for (std::size_t i = 0; i < h.HX.size(); ++i)
      p.PLOTMARK(12.5f * static_cast<float>(i) / kPoints, 7.5f * h.PLOTY1[i] / 700.0f);
    p.PLOTCLOSE();
  });

  std::printf("profplot_bench: P plot of %d points to PostScript hardcopy (screen option Z), best of %d\n",
              kPoints, kRepeats);
  std::printf("  observed + calculated (default options): %8.1f ms  %8.1f KB   (goals: plot part of 50 ms, 200 KB)\n",
              a.ms, a.bytes / 1024.0);
  std::printf("  observed as dots (option O off):         %8.1f ms  %8.1f KB\n", d.ms, d.bytes / 1024.0);
  std::printf("  + difference curve and reflection marks: %8.1f ms  %8.1f KB\n", b.ms, b.bytes / 1024.0);
  std::printf("  baseline, observed points unthinned:     %8.1f ms  %8.1f KB\n", c.ms, c.bytes / 1024.0);
  std::size_t lines = 0;
  const double per_line = recording_ns_per_line(dir, lines);
  std::printf("  PostScript recording of %zu lines and its copy to the file: %.1f ns per line\n", lines,
              per_line);

  fs::current_path(home);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
