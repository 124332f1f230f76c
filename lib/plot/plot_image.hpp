// A colour image of the plot layer: a grid of cells, each one colour of a palette of at most 256.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// A colour with components 0 to 1.
struct ImageColour {
  float r, g, b;
  bool operator==(const ImageColour&) const = default;
};

// nx by ny cells, row 0 at the bottom and the first cell of a row at the
// left; a cell holds the number of its colour in the palette. Drawn over a
// rectangle, the cells divide it evenly.
struct PlotImage {
  static constexpr std::size_t kMaxColours = 256;
  int nx = 0, ny = 0;
  std::vector<std::uint8_t> cells;  // nx*ny, x fastest
  std::vector<ImageColour> palette;

  // Whether the cells and palette fit together; an image that does not is not drawn.
  bool consistent() const {
    if (nx <= 0 || ny <= 0 || palette.empty() || palette.size() > kMaxColours) return false;
    if (cells.size() != static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny)) return false;
    for (std::uint8_t c : cells)
      if (c >= palette.size()) return false;
    return true;
  }
};

}  // namespace vesk
