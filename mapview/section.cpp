// The section grid: the square of densities over which the contours are traced.
#include "mapview/section.hpp"

#include <cmath>
#include <cstddef>

#include "console/layout.hpp"

namespace vesk {

bool fill_section_grid(const ViewerSettings& s, MapSampler& sampler, SectionGrid& grid, std::ostream& console) {
  // Nearest integer with halves up; a NaN or negative size falls through to
  // the refusal below.
  const float kf = std::floor(s.HALFSIZE / s.GRIDSTEP + 0.5f);
  if (!(s.HALFSIZE > 0.0f) || !(kf >= 1.0f)) {
    write_line(console, "(' **** Map size is less than half the grid interval - nothing to plot ***')");
    return false;
  }
  const double np = 2.0 * static_cast<double>(kf) + 1.0;
  if (!(np * np <= SectionGrid::kCapacity)) {
    write_line(console, "(' **** Too many grid points - increase grid size or reduce map scale ***')");
    // The widest section the grid allows has K steps each side with
    // (2K+1)^2 within the capacity; that many grid intervals is the map size.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(SectionGrid::kCapacity)));
    const float largest = static_cast<float>((side - 1) / 2) * s.GRIDSTEP;
    write_line(console, "(' Largest map size - center to edge - for grid interval ',F5.3,' A is ',F8.2,' A')",
               s.GRIDSTEP, largest);
    return false;
  }
  grid.K = static_cast<int>(kf);
  grid.step = s.HALFSIZE / static_cast<float>(grid.K);
  grid.Np = 2 * grid.K + 1;
  grid.values.assign(static_cast<std::size_t>(grid.Np) * grid.Np, 0.0f);
  grid.lowest = 1.0e30f;
  grid.highest = -1.0e30f;

  const Mat3& m = s.PLOTMAT;
  const float z = s.HEIGHT;
  std::size_t e = 0;
  for (int j = 1; j <= grid.Np; ++j) {
    const float y = static_cast<float>(j - 1 - grid.K) * grid.step;
    for (int i = 1; i <= grid.Np; ++i, ++e) {
      const float x = static_cast<float>(i - 1 - grid.K) * grid.step;
      const Vec3 p{s.CENTER[0] + m[0] * x + m[3] * y + m[6] * z, s.CENTER[1] + m[1] * x + m[4] * y + m[7] * z,
                    s.CENTER[2] + m[2] * x + m[5] * y + m[8] * z};
      float rho = 0.0f;
      sampler.SAMPLEMAP(p, rho, s.INTERP);  // off the map: rho stays 0
      grid.values[e] = rho;
      if (rho < grid.lowest) grid.lowest = rho;
      if (rho > grid.highest) grid.highest = rho;
    }
  }
  return true;
}

}  // namespace vesk
