// A colour image on the selected giza device: the screen windows and the PDF, PNG and SVG files alike.
#pragma once
#include "plot/plot_image.hpp"

namespace vesk {

// Draws the image over the world rectangle x1..x2 by y1..y2 of the selected
// device, in colour indices from 16 up (the pens keep 0 to 15), and leaves
// the viewport and window as they were.
void draw_giza_image(const PlotImage& image, float x1, float x2, float y1, float y2);

}  // namespace vesk
