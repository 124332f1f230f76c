// The shaded section: the colour ramps, the section grid as a colour image, and its colour bar.
#include "mapview/map_shading.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "console/layout.hpp"

namespace vesk {

namespace impl {
namespace {

// A colour of a ramp at a point t of 0 to 1; between stops the ramp runs
// straight through RGB.
struct RampStop {
  float t;
  ImageColour colour;
};

constexpr ImageColour rgb8(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// Sequential ramp, white to dark blue: the stops of ColorBrewer's "Blues",
// with white for the lowest density. Every step is darker than the one
// before it, so a grey print still reads low to high (grey 1.00, 0.85, 0.63,
// 0.41, 0.18).
constexpr RampStop kSequential[] = {
    {0.00f, rgb8(255, 255, 255)}, {0.25f, rgb8(198, 219, 239)}, {0.50f, rgb8(107, 174, 214)},
    {0.75f, rgb8(33, 113, 181)},  {1.00f, rgb8(8, 48, 107)},
};

// Diverging ramp, dark blue through white at zero to dark red: the stops of
// ColorBrewer's "RdBu" turned round, so that blue is below zero. In grey the
// ramp darkens both ways from white (0.16, 0.53, 1.00, 0.51, 0.13): a grey
// print shows how far from zero a density is; the sign is in the colour and,
// with contours on top, in the dashed lines below zero.
constexpr RampStop kDiverging[] = {
    {0.00f, rgb8(5, 48, 97)},     {0.25f, rgb8(67, 147, 195)}, {0.50f, rgb8(255, 255, 255)},
    {0.75f, rgb8(214, 96, 77)},   {1.00f, rgb8(103, 0, 31)},
};

// Colours of an image palette: as many as an image can hold.
constexpr int kLevels = static_cast<int>(PlotImage::kMaxColours);

std::vector<ImageColour> ramp_palette(bool diverging) {
  std::vector<ImageColour> palette(kLevels);
  for (int k = 0; k < kLevels; ++k)
    palette[k] = ramp_colour(diverging, static_cast<float>(k) / static_cast<float>(kLevels - 1));
  return palette;
}

// Palette number of a density: held within the plotted range, then the
// nearest of the evenly spaced colours.
std::uint8_t level_of(float rho, const ShadeScale& scale) {
  const float v = std::clamp(rho, scale.floor, scale.high);
  const float t = (v - scale.low) / (scale.high - scale.low);
  return static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(kLevels - 1)));
}

}  // namespace
}  // namespace impl

ShadeScale shade_scale(const ViewerSettings& s, const SectionGrid& grid) {
  ShadeScale scale;
  scale.floor = std::max(s.RHOLOW, grid.lowest);
  const float top = std::max(grid.highest, scale.floor);
  scale.diverging = scale.floor < 0.0f;
  if (scale.diverging) {
    const float reach = std::max(-scale.floor, top);
    scale.low = -reach;
    scale.high = reach;
  } else {
    scale.low = scale.floor;
    scale.high = top;
    // A flat section is all the lowest colour; the bar still needs a span.
    if (!(scale.high > scale.low)) scale.high = scale.low + 1.0f;
  }
  return scale;
}

ImageColour ramp_colour(bool diverging, float t) {
  const std::span<const impl::RampStop> stops = diverging ? std::span<const impl::RampStop>(impl::kDiverging)
                                                          : std::span<const impl::RampStop>(impl::kSequential);
  t = std::clamp(t, 0.0f, 1.0f);
  std::size_t k = 1;
  while (k + 1 < stops.size() && t > stops[k].t) ++k;
  const impl::RampStop &a = stops[k - 1], &b = stops[k];
  const float f = (t - a.t) / (b.t - a.t);
  return {a.colour.r + f * (b.colour.r - a.colour.r), a.colour.g + f * (b.colour.g - a.colour.g),
          a.colour.b + f * (b.colour.b - a.colour.b)};
}

std::shared_ptr<PlotImage> section_image(const SectionGrid& grid, const ShadeScale& scale) {
  auto image = std::make_shared<PlotImage>();
  const int n = std::max(grid.Np - 1, 0);
  image->nx = image->ny = n;
  image->palette = impl::ramp_palette(scale.diverging);
  image->cells.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const std::size_t Np = static_cast<std::size_t>(grid.Np);
  std::size_t e = 0;
  for (std::size_t j = 0; j + 1 < Np; ++j) {
    const float* below = grid.values.data() + j * Np;
    const float* above = below + Np;
    for (std::size_t i = 0; i + 1 < Np; ++i, ++e) {
      const float centre = 0.25f * (below[i] + below[i + 1] + above[i] + above[i + 1]);
      image->cells[e] = impl::level_of(centre, scale);
    }
  }
  return image;
}

std::array<float, 5> colour_bar_values(const ShadeScale& scale) {
  std::array<float, 5> values{};
  for (int k = 0; k < 5; ++k) values[k] = scale.low + 0.25f * static_cast<float>(k) * (scale.high - scale.low);
  // The middle of the diverging ramp is zero itself, whatever the rounding.
  if (scale.diverging) values[2] = 0.0f;
  return values;
}

void draw_section_image(Plotter& plot, const SectionGrid& grid, const ShadeScale& scale) {
  const float W = static_cast<float>(grid.Np - 1);
  plot.PLOTIMAGE(section_image(grid, scale), 0.0f, W, 0.0f, W);
}

void colour_bar(Plotter& plot, const ShadeScale& scale, float W) {
  const float h = 0.012f * W;
  const float x0 = 1.02f * W, x1 = 1.055f * W, y0 = 0.19f * W, y1 = 0.39f * W;
  plot.PLOTPEN(1, 0, 1);
  plot.PLOTTEXT(x0, 0.41f * W, h, 0.0f, "Shading scale (rho)");

  auto bar = std::make_shared<PlotImage>();
  bar->nx = 1;
  bar->ny = impl::kLevels;
  bar->palette = impl::ramp_palette(scale.diverging);
  bar->cells.resize(impl::kLevels);
  for (int k = 0; k < impl::kLevels; ++k) bar->cells[k] = static_cast<std::uint8_t>(k);
  plot.PLOTIMAGE(bar, x0, x1, y0, y1);

  plot.draw_box(x0, y0, x1, y1);
  // Each density at the height of its colour: a tick, and the value centred
  // on it (a third of the text height below the tick).
  const std::array<float, 5> values = colour_bar_values(scale);
  for (int k = 0; k < 5; ++k) {
    const float y = y0 + 0.25f * static_cast<float>(k) * (y1 - y0);
    plot.PLOTMOVE(x1, y);
    plot.PLOTDRAW(x1 + 0.01f * W, y);
    plot.PLOTSTROKE();
    plot.PLOTTEXT(x1 + 0.015f * W, y - h / 3.0f, h, 0.0f, format_layout("(F7.2)", values[k]));
  }
}

}  // namespace vesk
