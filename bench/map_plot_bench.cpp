// Time of one P command on the largest section, drawn into a PostScript hardcopy.
//
// 141 by 141 points (map size 21 A, grid 0.3 A) through a smooth density of
// several peaks on a P 1 grid, 16 contour levels spread over its range, no
// screen (option Z) and hardcopy B: sampling, tracing, recording and the copy
// into the hardcopy file are all inside the timed call. The budget is 20 ms.
// Then the same 42 A at the largest grid, 1001 by 1001 points. Then both
// sections shaded with the contours on top (command E B): the 141 by 141
// one into PostScript (budget 20 ms), the 1001 by 1001 one into a PDF file
// (budget 1 s).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mapview/map_plot.hpp"

namespace {

// A 12 A cubic P 1 cell on 48 divisions, stored whole (49 points an edge so
// that interpolation never leaves the store), with Gaussian peaks as atoms.
vesk::MapStore peak_map() {
  vesk::MapStore m;
  constexpr int n = 48, s = n + 1;
  m.NDIV = {n, n, n};
  m.NSTART = {0, 0, 0};
  m.NSTEP = {s, s, s};
  m.RHOMIN = -0.5f, m.RHOMAX = 8.0f, m.RHORNG = 8.5f;
  m.MAPVAL.resize(static_cast<std::size_t>(s) * s * s);
  const float peaks[6][3] = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.7f, 0.5f}, {0.8f, 0.3f, 0.6f},
                             {0.6f, 0.9f, 0.1f}, {0.3f, 0.5f, 0.9f}, {0.9f, 0.8f, 0.8f}};
  for (int z = 0; z < s; ++z)
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        float rho = 0.0f;
        for (const auto& p : peaks) {
          float r2 = 0.0f;
          const float f[3] = {static_cast<float>(x) / n, static_cast<float>(y) / n, static_cast<float>(z) / n};
          for (int k = 0; k < 3; ++k) {
            float d = f[k] - p[k];
            d -= std::round(d);
            r2 += d * d * 144.0f;
          }
          rho += 8.0f * std::exp(-r2 / 0.5f);
        }
        rho = std::min(rho, 8.0f) - 0.3f * std::cos(6.2831853f * static_cast<float>(x) / n);
        const float v = (rho - m.RHOMIN) / m.RHORNG * 2.0f - 1.0f;
        m.MAPVAL[static_cast<std::size_t>(x) + s * (y + static_cast<std::size_t>(s) * z)] =
            static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
      }
  return m;
}

// The section of the timings: 42 A across, 16 levels spread over the map.
vesk::ViewerSettings section_settings(float gridstep, char style) {
  vesk::ViewerSettings s;
  s.CENTER = {0.5f, 0.5f, 0.5f};
  s.HALFSIZE = 21.0f;
  s.GRIDSTEP = gridstep;
  s.PLOTMAT = {1.0f / 12, 0, 0, 0, 1.0f / 12, 0, 0, 0, 1.0f / 12};
  s.NCONT = 16;
  for (int n = 0; n < 16; ++n) s.CONVAL[n] = 0.5f * static_cast<float>(n + 1) - 0.25f;
  s.PLOTSTYLE = style;
  return s;
}

struct Timing {
  double ms = 0;       // per plot
  double cpu_ms = 0;   // processor time per plot
  double fill_ms = 0;  // per fill of the section grid alone
  double kbytes = 0;   // of hardcopy per plot
};

// Mean time of `reps` P commands with the settings, after one unmeasured,
// no screen and every plot kept in the hardcopy of `option`, named `name`;
// then of `reps` fills of the section grid alone.
Timing time_plots(char option, const std::string& name, const vesk::ViewerSettings& settings, int reps) {
  vesk::UnitTable units;
  std::istringstream keyboard(std::string("Z\n") + option + "\n");
  std::ostringstream console;
  vesk::Dialogue dialogue(keyboard, console, units);
  vesk::RecordStore store(units, console);
  if (!store.open_file(11, "B.EXP", false)) return {};
  const vesk::MapStore map = peak_map();
  vesk::SymmetryOps ops;
  vesk::MapSampler sampler;
  sampler.use_map(map, ops);
  vesk::MapFacts facts;
  facts.scale = 0.1f;
  vesk::ViewerSettings s = settings;
  std::string file;
  Timing t;
  {
    vesk::Plotter plot(dialogue, units);
    plot.SCREENOPT(name);
    file = plot.hardcopy_file_name();
    vesk::section_plot(plot, store, 11, facts, s, sampler, console);
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r) vesk::section_plot(plot, store, 11, facts, s, sampler, console);
    const auto t1 = std::chrono::steady_clock::now();
    const std::clock_t c1 = std::clock();
    vesk::SectionGrid grid;
    for (int r = 0; r < reps; ++r) vesk::fill_section_grid(s, sampler, grid, console);
    const auto t2 = std::chrono::steady_clock::now();
    t.ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / reps;
    t.cpu_ms = 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC / reps;
    t.fill_ms = std::chrono::duration<double, std::milli>(t2 - t1).count() / reps;
    plot.PLOTEND();
  }
  t.kbytes = static_cast<double>(std::filesystem::file_size(file)) / (reps + 1) / 1024.0;
  return t;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/vesk_map_plot_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::filesystem::path dir = tmpl, home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    std::ofstream exp("B.EXP", std::ios::binary);
    std::string rec = std::string("CRS1   NATOM") + "    0";
    rec.resize(80, ' ');
    exp << rec << "\r\n";
  }
  const Timing small = time_plots('B', "B", section_settings(0.3f, 'C'), 50);
  // The largest section: 1001 by 1001 points over the same 42 A (grid
  // 0.042 A), 16 levels, into a PostScript file of its own.
  const Timing large = time_plots('B', "L", section_settings(0.042f, 'C'), 3);
  const Timing shaded = time_plots('B', "S", section_settings(0.3f, 'B'), 50);
  const Timing shaded_large = time_plots('F', "SL", section_settings(0.042f, 'B'), 3);
  std::filesystem::current_path(home);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::printf("map_plot_bench: section plot 141x141, 16 levels, hardcopy B: %.3f ms per plot"
              " (processor time %.3f ms; of it sampling the grid %.3f ms; %.0f kB of PostScript a page);"
              " budget 20 ms\n",
              small.ms, small.cpu_ms, small.fill_ms, small.kbytes);
  std::printf("map_plot_bench: section plot 1001x1001 (grid 0.042 A), 16 levels, hardcopy B: %.1f ms per plot"
              " (%.0f kB of PostScript a page)\n",
              large.ms, large.kbytes);
  std::printf("map_plot_bench: shaded section plot 141x141 with 16 levels on top, hardcopy B: %.3f ms per plot"
              " (%.0f kB of PostScript a page); budget 20 ms\n",
              shaded.ms, shaded.kbytes);
  std::printf("map_plot_bench: shaded section plot 1001x1001 with 16 levels on top, hardcopy F: %.1f ms per plot"
              " (%.0f kB of PDF a page); budget 1000 ms\n",
              shaded_large.ms, shaded_large.kbytes);
  return 0;
}
