// A colour image on the selected giza device: the palette in colour indices from 16, the cells clipped to their rectangle.
#include "plot/giza_image.hpp"

#include <algorithm>
#include <vector>

#include "plot/giza_library.hpp"

namespace vesk {

namespace {

// The first colour index of an image's palette; giza has 256 from here (16 to 271).
constexpr int kFirstImageColour = 16;

}  // namespace

void draw_giza_image(const PlotImage& image, float x1, float x2, float y1, float y2) {
  for (std::size_t k = 0; k < image.palette.size(); ++k) {
    const ImageColour& c = image.palette[k];
    cpgscr(kFirstImageColour + static_cast<int>(k), c.r, c.g, c.b);
  }
  std::vector<int> index(image.cells.size());
  std::transform(image.cells.begin(), image.cells.end(), index.begin(),
                 [](std::uint8_t c) { return kFirstImageColour + c; });

  // Giza paints cells smoothly, blending each with its neighbours and, at the
  // edges, with what lies beyond: the edge cells are padded outwards and the
  // painting is clipped to the image's own rectangle by making it the viewport.
  float vx1, vx2, vy1, vy2, wx1, wx2, wy1, wy2;
  cpgqvp(0, &vx1, &vx2, &vy1, &vy2);
  cpgqwin(&wx1, &wx2, &wy1, &wy2);
  if (wx2 == wx1 || wy2 == wy1) return;
  auto ndc_x = [&](float x) { return vx1 + (x - wx1) / (wx2 - wx1) * (vx2 - vx1); };
  auto ndc_y = [&](float y) { return vy1 + (y - wy1) / (wy2 - wy1) * (vy2 - vy1); };
  const float lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
  cpgsvp(ndc_x(lx), ndc_x(hx), ndc_y(ly), ndc_y(hy));
  cpgswin(lx, hx, ly, hy);
  giza_draw_pixels_float(image.nx, image.ny, index.data(), 0, image.nx - 1, 0, image.ny - 1, x1, x2, y1, y2,
                         GIZA_EXTEND_PAD);
  cpgsvp(vx1, vx2, vy1, vy2);
  cpgswin(wx1, wx2, wy1, wy2);
}

}  // namespace vesk
