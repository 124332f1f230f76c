#include "patplot/plot_legend.hpp"

#include "console/layout.hpp"
#include "patplot/profile_flags.hpp"

namespace vesk {

namespace {

// The legend is set smaller than the titles, one entry per row from the top
// of the frame down; a sample 0.4 long, then the name.
constexpr float kLegendTextHeight = 0.15f;
constexpr float kLegendRow = 0.25f;
constexpr float kLegendTop = 7.5f - 0.3f;
constexpr float kSampleLength = 0.4f;
constexpr float kTextGap = 0.15f;
// Sample, gap and ten characters ("Calculated"): a Courier cell is about as
// wide as the text is high.
constexpr float kLegendWidth = kSampleLength + kTextGap + 10.0f * kLegendTextHeight;
constexpr float kLeftEdge = 0.3f;
constexpr float kRightEdge = 12.5f - 0.2f - kLegendWidth;
constexpr float kMarkSize = 0.1f;

// The statistics line starts after the 20-character x label (0.203 high
// Courier cells of about 0.204) and ends before an x exponent at 10.5.
constexpr float kStatisticsX = 4.6f;
constexpr float kStatisticsY = -0.75f;
constexpr float kStatisticsHeight = 0.15f;

float legend_left_x(bool left) { return left ? kLeftEdge : kRightEdge; }

}  // namespace

std::vector<LegendEntry> legend_entries(bool joined, bool second, bool difference, int marker_word) {
  using S = LegendEntry::Sample;
  std::vector<LegendEntry> e;
  e.push_back({"Observed", 2, joined ? S::Line : S::Marks});
  if (second) e.push_back({"Calculated", 4, joined ? S::Marks : S::Line});
  if (difference) e.push_back({"Difference", 6, S::Line});
  for (int k = 1; k <= kMaxPhases; ++k)
    if ((marker_word & phase_bit(k)) != 0) e.push_back({format_layout("('Phase ',I1)", k), k, S::Bar});
  return e;
}

std::string fit_statistics_text(const FitStatistics& s) {
  if (!s.defined) return format_layout("('Rp and Rwp undefined:',I7,' points')", s.points);
  return format_layout("('Rp',F7.4,'  Rwp',F7.4,'  of',I6,' points')", s.Rp, s.Rwp, s.points);
}

void draw_fit_statistics(Plotter& plot, const FitStatistics& s) {
  plot.PLOTPEN(1, 0, 1);
  plot.PLOTTEXT(kStatisticsX, kStatisticsY, kStatisticsHeight, 0.0f, fit_statistics_text(s));
}

bool legend_on_left(std::span<const std::pair<float, float>> drawn, std::size_t entries) {
  const float bottom = kLegendTop - kLegendRow * static_cast<float>(entries);
  auto under = [&](float x0) {
    int n = 0;
    for (const auto& [x, y] : drawn)
      if (x >= x0 - 0.1f && x <= x0 + kLegendWidth + 0.1f && y >= bottom - 0.1f) ++n;
    return n;
  };
  return under(legend_left_x(true)) < under(legend_left_x(false));
}

void draw_legend(Plotter& plot, std::span<const LegendEntry> entries, bool left, int mark) {
  const float x0 = legend_left_x(left);
  float y = kLegendTop;
  for (const LegendEntry& e : entries) {
    // The pen's colour is the text's colour too.
    plot.PLOTPEN(1, 0, e.colour);
    const float mid = y + kLegendTextHeight / 2.0f;
    switch (e.sample) {
      case LegendEntry::Sample::Line:
        plot.PLOTMOVE(x0, mid);
        plot.PLOTDRAW(x0 + kSampleLength, mid);
        plot.PLOTSTROKE();
        break;
      case LegendEntry::Sample::Marks:
        plot.SETMARK(mark, kMarkSize);
        for (const float f : {0.1f, 0.5f, 0.9f}) plot.PLOTMARK(x0 + f * kSampleLength, mid);
        break;
      case LegendEntry::Sample::Bar:
        plot.SETMARK(1, kMarkSize);
        plot.PLOTMARK(x0 + kSampleLength / 2.0f, mid);
        break;
    }
    plot.PLOTTEXT(x0 + kSampleLength + kTextGap, y, kLegendTextHeight, 0.0f, e.name);
    y -= kLegendRow;
  }
}

}  // namespace vesk
