// The fit statistics line and the legend of curves and marker rows that a pattern plot carries with the F toggle.
#pragma once
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "patplot/fit_statistics.hpp"
#include "plot/plotter.hpp"

namespace vesk {

// One line of the legend: the name of a curve or marker row, drawn in the
// curve's colour beside a sample of how the curve is drawn.
struct LegendEntry {
  enum class Sample { Marks, Line, Bar };
  std::string name;
  int colour = 1;
  Sample sample = Sample::Line;
};

// The curves of a pattern plot as it draws them: the observed points (as
// marks, or a line with `joined`), the calculated profile, the difference
// curve, then one row of reflection markers per phase of the marker word.
std::vector<LegendEntry> legend_entries(bool joined, bool second, bool difference, int marker_word);

// The statistics line: Rp, Rwp and the number of points they were taken
// over, or the words that say no point counted.
std::string fit_statistics_text(const FitStatistics& s);

// Writes the statistics line in the free space of the x-axis caption line,
// right of the x label and left of an x exponent.
void draw_fit_statistics(Plotter& plot, const FitStatistics& s);

// Whether the legend goes in the top-left corner of the frame rather than the
// top-right: the corner under which fewer of the drawn points (frame units,
// 0..12.5 by 0..7.5) would lie.
bool legend_on_left(std::span<const std::pair<float, float>> drawn, std::size_t entries);

// Draws the legend in a top corner of the frame; `mark` is the symbol the
// observed points are drawn with.
void draw_legend(Plotter& plot, std::span<const LegendEntry> entries, bool left, int mark);

}  // namespace vesk
