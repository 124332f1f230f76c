#!/usr/bin/python3
"""Colours of a shaded map section worked out with numpy, apart from the map
viewer's own code: the reference of tests/hardcopy/shaded_colours.py.

Usage:  /usr/bin/python3 tools/shaded_reference.py
        (prints both ramps at their stops with their greys)

What the viewer promises for a shaded section (docs/guide.md, command E):
  - the colours span the densities from the lowest plotted one (RHOLOW, or
    the section's lowest value where that is higher) to the section's
    highest, on the sequential ramp white -> dark blue;
  - when the lowest plotted density is below zero, the diverging ramp
    dark blue -> white -> dark red instead, white at zero and reaching as
    far below zero as above it (plus or minus the larger of the two);
  - both ramps run in straight lines through RGB between the stops below;
  - the colour bar beside the map is the ramp from bottom to top, with the
    densities of its ends and quarters.

Here a pixel's colour comes from the analytic density at the crystal point
under the pixel's centre. The viewer instead samples a stored map grid,
colours one cell per grid square from the mean of its corners, rounds to one
of 256 palette colours and lets the PNG device blend neighbouring cells; the
test states how far apart the two may be.
"""

import numpy as np

# The ramps' stops: (t, red, green, blue), 0-255 (ColorBrewer "Blues" with a
# white end, and "RdBu" with blue below zero).
SEQUENTIAL = np.array([
    (0.00, 255, 255, 255),
    (0.25, 198, 219, 239),
    (0.50, 107, 174, 214),
    (0.75, 33, 113, 181),
    (1.00, 8, 48, 107),
], dtype=float)
DIVERGING = np.array([
    (0.00, 5, 48, 97),
    (0.25, 67, 147, 195),
    (0.50, 255, 255, 255),
    (0.75, 214, 96, 77),
    (1.00, 103, 0, 31),
], dtype=float)

# The map plot's window in units of W (the map square is 0..W): x from 0 to
# 1.45 W, y from -0.05 W to 1.01 W, spread over the 3299 by 2549 page; page
# coordinates are truncated to integers. The PNG picture holds the page from
# -10 to 3300 by -10 to 2550 at 0.6 pixel per page unit.
PAGE_W, PAGE_H = 3299, 2549
PNG_PER_UNIT, PNG_LEFT, PNG_TOP = 0.6, -10.0, 2550.0


def ramp(t, diverging):
    """RGB 0-1 of the ramp at t (0 to 1, held within), any array shape."""
    stops = DIVERGING if diverging else SEQUENTIAL
    t = np.clip(np.asarray(t, dtype=float), 0.0, 1.0)
    return np.stack([np.interp(t, stops[:, 0], stops[:, k]) for k in (1, 2, 3)], axis=-1) / 255.0


def grey(rgb):
    return rgb @ np.array([0.299, 0.587, 0.114])


def shade_scale(rholow, lowest, highest):
    """(low, high, floor, diverging): the densities of the ramp's ends, the
    lowest density plotted, and which ramp."""
    floor = max(rholow, lowest)
    top = max(highest, floor)
    if floor < 0.0:
        reach = max(-floor, top)
        return -reach, reach, floor, True
    return floor, (top if top > floor else floor + 1.0), floor, False


def colours(rho, scale):
    """The colour of each density under the scale."""
    low, high, floor, diverging = scale
    v = np.clip(rho, floor, high)
    return ramp((v - low) / (high - low), diverging)


def bar_values(scale):
    low, high, _, diverging = scale
    values = low + np.arange(5) * 0.25 * (high - low)
    if diverging:
        values[2] = 0.0
    return values


def page_x(x, W):
    return np.trunc(x * PAGE_W / (1.45 * W))


def page_y(y, W):
    return np.trunc((y + 0.05 * W) * PAGE_H / (1.06 * W))


def png_pixel(u, v):
    """Column and row of the PNG pixel holding page point (u, v)."""
    return (np.floor((u - PNG_LEFT) * PNG_PER_UNIT).astype(int),
            np.floor((PNG_TOP - v) * PNG_PER_UNIT).astype(int))


def world_of_pixel(col, row, x0, x1, y0, y1, W):
    """World point under a PNG pixel's centre, for a picture whose world box
    x0..x1, y0..y1 was put on the page (each end truncated on its own)."""
    u = (col + 0.5) / PNG_PER_UNIT + PNG_LEFT
    v = PNG_TOP - (row + 0.5) / PNG_PER_UNIT
    ux0, ux1, vy0, vy1 = page_x(x0, W), page_x(x1, W), page_y(y0, W), page_y(y1, W)
    return x0 + (u - ux0) / (ux1 - ux0) * (x1 - x0), y0 + (v - vy0) / (vy1 - vy0) * (y1 - y0)


def main():
    for name, diverging in (("sequential", False), ("diverging", True)):
        print(name)
        for t in np.linspace(0.0, 1.0, 9):
            c = ramp(t, diverging)
            print(f"  t {t:5.3f}  rgb {c[0]:.3f} {c[1]:.3f} {c[2]:.3f}  grey {grey(c):.3f}")


if __name__ == "__main__":
    main()
