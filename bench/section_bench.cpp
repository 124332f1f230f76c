// Time of one section grid fill at the largest size with the largest space group.
//
// F d -3 m (24 operators, 4 centring vectors, centrosymmetric: 192
// operations) on a 48-division grid of a 19.2 A cell, storing x -1/4..3/4 and
// y, z 0..1/4, which holds an equivalent of every point. The section (141 by
// 141 points, 42 A wide) is tilted so that it crosses many boundaries of the
// stored region and the symmetry search often has to move on. Then the same
// section by tricubic interpolation.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

#include "cryst/spacegroup.hpp"
#include "mapview/orientation.hpp"
#include "mapview/section.hpp"

int main() {
  std::ostringstream console;
  vesk::SymmetryOps ops;
  vesk::SGDECODE("F d -3 m", ops, console);

  vesk::MapStore map;
  map.NDIV = {48, 48, 48};
  map.NSTART = {-12, 0, 0};
  map.NSTEP = {49, 13, 13};
  map.RHOMIN = -1.0f;
  map.RHOMAX = 5.0f;
  map.RHORNG = 6.0f;
  map.MAPVAL.resize(49 * 13 * 13);
  for (std::size_t e = 0; e < map.MAPVAL.size(); ++e)
    map.MAPVAL[e] = static_cast<int16_t>(20000.0 * std::sin(0.37 * static_cast<double>(e)));

  vesk::ViewerSettings s;
  s.CENTER = {0.31f, 0.17f, 0.06f};
  s.HALFSIZE = 21.0f;
  s.GRIDSTEP = 0.3f;
  s.HEIGHT = 0.4f;
  s.PLOTMAT = vesk::ORIENT({1, 2, 0.5f}, {-0.3f, 0.2f, 1}, {19.2f, 19.2f, 19.2f}, {90, 90, 90}, console);

  vesk::MapSampler sampler;
  sampler.use_map(map, ops);
  vesk::SectionGrid grid;
  if (!vesk::fill_section_grid(s, sampler, grid, console)) {
    std::printf("section_bench: grid refused: %s\n", console.str().c_str());
    return 1;
  }
  // Every point has a stored equivalent here, so none may come back 0 unless its density is 0.
  long off = 0;
  for (float v : grid.values) off += v == 0.0f;

  constexpr int reps = 101;
  std::vector<double> ms(reps);
  const std::clock_t c0 = std::clock();
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    vesk::fill_section_grid(s, sampler, grid, console);
    ms[r] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / reps;
  std::sort(ms.begin(), ms.end());
  std::printf("section_bench: fill %dx%d, %d operations, %ld zero points: median %.3f ms per fill"
              " (min %.3f, processor time %.3f ms mean; limit 5 ms)\n",
              grid.Np, grid.Np, ops.multiplicity(), off, ms[reps / 2], ms[0], cpu_ms);

  // The same section by tricubic interpolation: the stored box is a quarter
  // of a cell thick in y and z, so most points need grid points beyond it,
  // found through the symmetry once per map (the first fill) and read from
  // then on. The first fill is reported apart.
  s.INTERP = 3;
  vesk::MapSampler cubic;
  cubic.use_map(map, ops);
  const auto f0 = std::chrono::steady_clock::now();
  vesk::fill_section_grid(s, cubic, grid, console);
  const double first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count();
  const std::clock_t c1 = std::clock();
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    vesk::fill_section_grid(s, cubic, grid, console);
    ms[r] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  const double cubic_cpu_ms = 1000.0 * static_cast<double>(std::clock() - c1) / CLOCKS_PER_SEC / reps;
  std::sort(ms.begin(), ms.end());
  std::printf("section_bench: tricubic fill %dx%d, %d operations: median %.3f ms per fill"
              " (min %.3f, processor time %.3f ms mean; first fill of the map %.3f ms; limit 10 ms)\n",
              grid.Np, grid.Np, ops.multiplicity(), ms[reps / 2], ms[0], cubic_cpu_ms, first_ms);
  return 0;
}
