#include "patplot/profplot.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/layout.hpp"
#include "base/fixed_text.hpp"
#include "patplot/intensity_scale.hpp"
#include "patplot/plot_legend.hpp"
#include "patplot/profile_flags.hpp"

namespace vesk {

namespace {


// The page: the frame from (0, 0) to (12.5, 7.5) with room for titles and labels.
constexpr float kFrameWidth = 12.5f;
constexpr float kFrameHeight = 7.5f;
constexpr float kTextHeight = 0.203f;
constexpr float kCursorTextHeight = 0.15f;
constexpr float kMarkSize = 0.1f;

// The label of a cursor readout: 11 characters, exponent form for values too
// large or small for four decimals.
std::string readout_label(float v) {
  const float a = std::fabs(v);
  if (a > 100000.0f || a < 0.1f) return format_layout("(1PE11.4)", v);
  return format_layout("(F11.4)", v);
}

}  // namespace

RangeAnswer RANGEASK(Dialogue& dialogue, XRange deflt, XRange current, float ylo, float yhi) {
  std::ostream& out = dialogue.console();
  RangeAnswer r;
  r.xmin = current.lo;
  r.xmax = current.hi;
  std::string answer(12, ' ');
  while (true) {
    // A comma keeps the field as it stands: the current X-min.
    answer = format_layout("(1P,E12.5)", current.lo);
    answer.resize(12, ' ');
    dialogue.ASKTEXT("Give X-min and X-max for next plot| (default plot=\"0 0\" & <CR> for no plot)", 0,
                     answer);
    if (answer.find_first_not_of(' ') == std::string::npos) {
      r.xmax = r.xmin;
      r.kind = ' ';
      return r;
    }
    if (answer[0] == '/' && answer.find_first_not_of(' ', 1) == std::string::npos) {
      r.xmin = current.lo;
      r.xmax = current.hi;
      break;
    }
    const std::size_t start = answer.find_first_not_of(' ');
    const std::string word = answer.substr(start, answer.find(' ', start) - start);
    const NumParse p = NUMPARSE(word, 0, current.lo);
    if (p.error) {
      write_line(out, "(' *** Uninterpretable string ',A,' - ERROR - ***')", answer);
      continue;
    }
    float xmin = p.value;
    float xmax = current.hi;
    dialogue.ASKREAL("Give X-max for new plot", 1, xmax);
    if (xmin == 0.0f && xmax == 0.0f) {
      r.xmin = deflt.lo;
      r.xmax = deflt.hi;
      break;
    }
    if (xmax > xmin) {
      r.xmin = xmin;
      r.xmax = xmax;
      break;
    }
    write_line(out, "(' TMIN must be smaller than TMAX. Try again')");
  }

  std::string kind(1, ' ');
  int mode = 1;
  while (true) {
    dialogue.ASKTEXT("Type of scaling desired (<?>,A,R,S)", mode, kind);
    UPCASE(kind);
    if (kind == "A" || kind == "R" || kind == "S") break;
    write_line(out, "(' A = automatic, R = revise, S = same Y-axis scaling')");
    mode = 0;
  }
  r.kind = kind[0];
  if (r.kind == 'R') {
    r.ymin = ylo;
    r.ymax = yhi;
    mode = 1;
    while (true) {
      dialogue.ASKREAL("Enter new YMIN and YMAX", mode, r.ymin);
      dialogue.ASKREAL("Enter new YMAX", 1, r.ymax);
      if (r.ymax > r.ymin) break;
      write_line(out, "(' YMIN must be less than YMAX, try again')");
      mode = 0;
    }
  }
  return r;
}

namespace {

// The last point (counted from 1, 0 for none) below the X range along the
// curve's direction, and the last one not past its far end: on rising x,
// the last below X-min and the last at or below X-max. Every point is
// looked at, in case x does not run one way; four at a time where the
// processor allows, as a long histogram is scanned at every plot.
std::pair<int, int> last_below_and_inside(std::span<const float> x, bool descending, XRange xr) {
  const float xmin = xr.lo, xmax = xr.hi;
  const int n = static_cast<int>(x.size());
  int below = 0, last_in = 0, i = 1;
#if defined(__SSE2__)
  const __m128 lo = _mm_set1_ps(xmin), hi = _mm_set1_ps(xmax);
  for (; i + 3 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x.data() + (i - 1));
    const int b = _mm_movemask_ps(descending ? _mm_cmpgt_ps(v, hi) : _mm_cmplt_ps(v, lo));
    const int in = _mm_movemask_ps(descending ? _mm_cmpge_ps(v, lo) : _mm_cmple_ps(v, hi));
    if (b != 0) below = i + std::bit_width(static_cast<unsigned>(b)) - 1;
    if (in != 0) last_in = i + std::bit_width(static_cast<unsigned>(in)) - 1;
  }
#endif
  for (; i <= n; ++i) {
    const float v = x[static_cast<std::size_t>(i - 1)];
    if (descending ? v > xmax : v < xmin) below = i;
    if (descending ? v >= xmin : v <= xmax) last_in = i;
  }
  return {below, last_in};
}

}  // namespace

// Points first..last of a curve (0-based, inclusive; empty when first > last).
struct ProfPlot::IndexRange {
  int first = 0;
  int last = -1;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

namespace {

// The extremes that automatic Y scaling takes from the points first..last:
// the first curve's finite values; the second curve's finite values above
// zero, for points it has (before end2); the differences where both count.
struct YExtremes {
  float lo = HUGE_VALF, hi = -HUGE_VALF, lo2 = HUGE_VALF, hi2 = -HUGE_VALF, dlo = HUGE_VALF, dhi = -HUGE_VALF;
};

}  // namespace

// The x and y of the kept points of a curve, ready for CURVEDRAW.
struct ProfPlot::CurveBuffer {
  std::vector<float> x, y;
  void clear() {
    x.clear();
    y.clear();
  }
  void add(float xv, float yv) {
    x.push_back(xv);
    y.push_back(yv);
  }
  // Past the limit the newest point takes the last place, as in the thinning.
  void add_limited(float xv, float yv) {
    if (static_cast<int>(x.size()) < MAXTHIN) {
      add(xv, yv);
    } else {
      x.back() = xv;
      y.back() = yv;
    }
  }
};

// The curves of one PROFPLOT call cut to their counts, and what the plot
// series reads of them.
struct ProfPlot::Curves {
  std::span<const float> x1, y1, x2, y2;  // y as plotted: on the square-root scale with sqrt_scale
  std::span<const float> raw_y1, raw_y2;  // y as given
  int n1 = 0, n2 = 0;
  bool second = false;      // a second curve is drawn
  bool difference = false;  // and the difference curve below
  bool descending = false;  // x falls along the points
  int marker_word = 0;
  std::span<const int> flags;
  bool sqrt_scale = false;
  std::vector<float> scaled_y1, scaled_y2;  // the square-root scale's copies
  // The points and extremes of the last automatic Y scaling: a replot of the
  // same points (the plot just seen again, for its hardcopy) takes them as
  // they are rather than passing over every point once more.
  mutable std::optional<std::pair<IndexRange, YExtremes>> scaled;

  explicit Curves(const ProfPlotArgs& args) {
    // The spans may be longer than the counts; never read past either.
    n1 = std::clamp(args.n1, 0, static_cast<int>(std::min(args.x1.size(), args.y1.size())));
    n2 = std::clamp(std::abs(args.n2), 0, static_cast<int>(std::min(args.x2.size(), args.y2.size())));
    second = args.n2 != 0 && n2 > 0;
    difference = args.n2 < 0 && n2 > 0;
    x1 = args.x1.first(static_cast<std::size_t>(n1));
    y1 = args.y1.first(static_cast<std::size_t>(n1));
    x2 = args.x2.first(static_cast<std::size_t>(n2));
    y2 = args.y2.first(static_cast<std::size_t>(n2));
    raw_y1 = y1, raw_y2 = y2;
    sqrt_scale = args.sqrt_scale;
    if (sqrt_scale) {
      // Transformed once, so that scaling, thinning and drawing read one set of values.
      scaled_y1.resize(y1.size()), scaled_y2.resize(y2.size());
      std::transform(y1.begin(), y1.end(), scaled_y1.begin(), signed_sqrt);
      std::transform(y2.begin(), y2.end(), scaled_y2.begin(), signed_sqrt);
      y1 = scaled_y1, y2 = scaled_y2;
    }
    marker_word = args.marker_word;
    flags = args.flags;
    // d-spacing of constant-wavelength and energy data falls along the points.
    descending = n1 > 1 && x1[static_cast<std::size_t>(n1 - 1)] < x1[0];
  }
  // The points of the curve at x (first or second) that fall in the X range,
  // with one point more below X-min on rising data so that the curve reaches
  // the frame's left edge.
  IndexRange inside(std::span<const float> x, XRange xr) const {
    const int n = static_cast<int>(x.size());
    const auto [below, last_in] = last_below_and_inside(x, descending, xr);  // 1-based, 0 when none
    const int first = descending ? std::min(below + 1, std::max(n, 1)) : std::max(below - 1, 1);
    return {first - 1, last_in - 1};
  }
  // Observed less calculated at point i, on the plot's intensity scale: on
  // the square-root scale the difference itself is transformed.
  float difference_at(int i) const {
    const std::size_t iu = static_cast<std::size_t>(i);
    const float d = raw_y1[iu] - raw_y2[iu];
    return sqrt_scale ? signed_sqrt(d) : d;
  }
  int flag(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < flags.size() ? flags[static_cast<std::size_t>(i)] : 0;
  }
  // Thins points r of the curve at x and buffers their x and the y that
  // y_of(i) gives; the difference curve steps on from its previous position.
  template <class YOf>
  Thinning thin_into(CurveBuffer& buf, std::span<int> kept, std::span<const float> x, IndexRange r,
                     bool stepping, YOf y_of) const {
    const Thinning t = thin_curve(x, r.first, r.last, descending, marker_word, flags, stepping, kept);
    buffer_kept(buf, kept, t, x, y_of);
    return t;
  }
  // Buffers the x and y_of(i) of the first t.count kept points.
  template <class YOf>
  static void buffer_kept(CurveBuffer& buf, std::span<const int> kept, const Thinning& t, std::span<const float> x,
                          YOf y_of) {
    buf.clear();
    for (int c = 0; c < t.count; ++c) {
      const int i = kept[static_cast<std::size_t>(c)];
      buf.add(x[static_cast<std::size_t>(i)], y_of(i));
    }
  }
  // Whether both curves stand on the same x values (the observed and the
  // calculated profile of a histogram): their ranges and thinnings are then
  // one, worked out once.
  bool shared_x() const { return x2.data() == x1.data() && x2.size() == x1.size(); }
};

namespace {

// The X range of a plot: as asked, or the whole first curve; the axes always
// run up, whichever way the points do.
XRange plot_x_range(XRange request, std::span<const float> x1) {
  XRange xr = request;
  if (!(xr.lo < xr.hi) && !x1.empty()) {
    const float a = x1.front(), b = x1.back();
    xr = {std::min(a, b), std::max(a, b)};
  }
  if (xr.lo > xr.hi) std::swap(xr.lo, xr.hi);
  return xr;
}

#if defined(__SSE2__)
// The extremes four points at a time: a long histogram is scanned at every
// plot. Equal values are equal to the bit but for zeros, so the result is
// the one-by-one scan's unless a counted value is a negative zero, which
// could then stand where that scan keeps a positive one (or the reverse):
// false is returned and the caller scans one by one.
bool lane_extremes(std::span<const float> y1, std::span<const float> y2, std::span<const float> raw1,
                   std::span<const float> raw2, bool sqrt_scale, bool difference, int first, int last, int end2,
                   YExtremes& e) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
  const __m128 largest = _mm_set1_ps(3.4028235e38f), zero = _mm_setzero_ps();
  const __m128 up = _mm_set1_ps(HUGE_VALF), down = _mm_set1_ps(-HUGE_VALF);
  // Lanes not counted take the value that leaves an extreme as it is.
  auto pick = [](__m128 keep, __m128 v, __m128 other) {
    return _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, other));
  };
  auto negative_zero = [&](__m128 keep, __m128 v) {
    return _mm_and_ps(keep, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(v), _mm_castps_si128(sign))));
  };
  __m128 lo = up, hi = down, lo2 = up, hi2 = down, dlo = up, dhi = down, minus_zero = zero;
  auto count_first = [&](__m128 v, __m128 finite) {
    lo = _mm_min_ps(lo, pick(finite, v, up));
    hi = _mm_max_ps(hi, pick(finite, v, down));
    minus_zero = _mm_or_ps(minus_zero, negative_zero(finite, v));
  };
  const float *p1 = y1.data(), *p2 = y2.data(), *q1 = raw1.data(), *q2 = raw2.data();
  int i = first;
  for (; i + 3 < end2; i += 4) {
    const __m128 v = _mm_loadu_ps(p1 + i), w = _mm_loadu_ps(p2 + i);
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, magnitude), largest);
    count_first(v, finite);
    const __m128 counted = _mm_and_ps(_mm_cmpgt_ps(w, zero), _mm_cmple_ps(w, largest));
    lo2 = _mm_min_ps(lo2, pick(counted, w, up));
    hi2 = _mm_max_ps(hi2, pick(counted, w, down));
    if (!difference) continue;
    const __m128 both = _mm_and_ps(counted, finite);
    __m128 d = _mm_sub_ps(_mm_loadu_ps(q1 + i), _mm_loadu_ps(q2 + i));
    if (sqrt_scale) d = _mm_or_ps(_mm_sqrt_ps(_mm_and_ps(d, magnitude)), _mm_and_ps(d, sign));
    dlo = _mm_min_ps(dlo, pick(both, d, up));
    dhi = _mm_max_ps(dhi, pick(both, d, down));
    minus_zero = _mm_or_ps(minus_zero, negative_zero(both, d));
  }
  if (i >= end2) {
    for (; i + 3 <= last; i += 4) {
      const __m128 v = _mm_loadu_ps(p1 + i);
      count_first(v, _mm_cmple_ps(_mm_and_ps(v, magnitude), largest));
    }
  }
  if (_mm_movemask_ps(minus_zero) != 0) return false;
  float l[6][4];
  _mm_storeu_ps(l[0], lo), _mm_storeu_ps(l[1], hi), _mm_storeu_ps(l[2], lo2);
  _mm_storeu_ps(l[3], hi2), _mm_storeu_ps(l[4], dlo), _mm_storeu_ps(l[5], dhi);
  for (int k = 0; k < 4; ++k) {
    e.lo = std::min(e.lo, l[0][k]), e.hi = std::max(e.hi, l[1][k]);
    e.lo2 = std::min(e.lo2, l[2][k]), e.hi2 = std::max(e.hi2, l[3][k]);
    e.dlo = std::min(e.dlo, l[4][k]), e.dhi = std::max(e.dhi, l[5][k]);
  }
  // The points left over, one by one.
  for (; i <= last; ++i) {
    const float v = y1[static_cast<std::size_t>(i)];
    if (std::isfinite(v)) {
      if (v == 0.0f && std::signbit(v)) return false;
      e.lo = std::min(e.lo, v), e.hi = std::max(e.hi, v);
    }
    if (i >= end2) continue;
    const float w = y2[static_cast<std::size_t>(i)];
    if (!(w > 0.0f) || !std::isfinite(w)) continue;
    e.lo2 = std::min(e.lo2, w), e.hi2 = std::max(e.hi2, w);
    if (difference && std::isfinite(v)) {
      const float raw = raw1[static_cast<std::size_t>(i)] - raw2[static_cast<std::size_t>(i)];
      const float d = sqrt_scale ? signed_sqrt(raw) : raw;
      if (d == 0.0f && std::signbit(d)) return false;
      e.dlo = std::min(e.dlo, d), e.dhi = std::max(e.dhi, d);
    }
  }
  return true;
}
#endif

}  // namespace

void ProfPlot::PROFPLOT(Plotter& plot, Dialogue& dialogue, const ProfPlotArgs& args) {
  const Curves c(args);
  const XRange deflt{args.xmin, args.xmax};

  RangeAnswer asked{deflt.lo, deflt.hi, 'A', ylo_, yhi_};
  if (args.options & kAskScaleBit) {
    asked = RANGEASK(dialogue, deflt, deflt, ylo_, yhi_);
    if (asked.kind == ' ') return;
    if (asked.kind == 'S') asked.kind = 'A';
  }

  std::vector<int> kept(MAXTHIN);
  CurveBuffer buf;
  std::vector<std::pair<float, float>> drawn;  // frame positions the legend should not hide
  auto note_drawn = [&] {
    if (!args.legend) return;
    for (std::size_t i = 0; i < buf.x.size(); ++i) drawn.push_back(frame_point(buf.x[i], buf.y[i]));
  };
  auto y1 = [&](int i) { return c.y1[static_cast<std::size_t>(i)]; };
  auto y2 = [&](int i) { return c.y2[static_cast<std::size_t>(i)]; };
  // The points of each curve inside the X range last shown: a replot of the
  // same range (for its hardcopy) finds the same ones.
  XRange shown{std::nanf(""), std::nanf("")};
  IndexRange r1, r2;
  while (true) {
    // 1. The X range. 2. The points of each curve inside it.
    const XRange xr = plot_x_range({asked.xmin, asked.xmax}, c.x1);
    if (!(xr.lo == shown.lo && xr.hi == shown.hi)) {
      r1 = c.inside(c.x1, xr);
      r2 = c.shared_x() ? r1 : c.inside(c.x2, xr);
      shown = xr;
    }
    // 3. The Y range.
    scale_y(dialogue, c, r1, asked);
    // 4. The frame and axes.
    plot.PLOTOPEN();
    FRAMETEXT(plot, args);
    AXISDRAW(plot, xr.lo, xr.hi, ylo_, yhi_);

    // 5. The first curve.
    const Thinning t1 = c.thin_into(buf, kept, c.x1, r1, false, y1);
    plot.PLOTPEN(1, 0, 2);
    plot.SETMARK((args.options & kPlusBit) ? 2 : 0, kMarkSize);
    const bool joined = (args.options & kJoinedBit) != 0;
    CURVEDRAW(plot, buf.x, buf.y, joined ? 0 : -1);
    drawn.clear();
    note_drawn();
    // 6. The second curve.
    if (c.second) {
      if (c.shared_x())
        Curves::buffer_kept(buf, kept, t1, c.x2, y2);
      else
        c.thin_into(buf, kept, c.x2, r2, false, y2);
      plot.PLOTPEN(1, 0, 4);
      CURVEDRAW(plot, buf.x, buf.y, joined ? -1 : 0);
      note_drawn();
    }
    // 7. The difference curve and its zero line.
    if (c.difference) draw_difference(plot, c, {r2.first, std::min(r2.last, c.n1 - 1)}, buf, kept);
    // 8. One row of reflection markers per phase.
    if (c.marker_word != 0) draw_markers(plot, c, r1, t1.step, buf);
    draw_fit_extras(plot, args, c, xr, drawn);

    // 9. to 11. Cursor, hardcopy, next range.
    if (args.options & kCursorBit) cursor_readout(plot);
    plot.PLOTCLOSE();
    asked = RANGEASK(dialogue, deflt, xr, ylo_, yhi_);
    if (asked.kind == ' ') return;
  }
}

namespace {

// The extremes of points r1 of the curves.
template <class Curves, class IndexRange>
YExtremes y_extremes(const Curves& c, IndexRange r1) {
  const int end2 = c.second ? std::min(c.n2, r1.last + 1) : r1.first;
  YExtremes e;
  bool found = false;
#if defined(__SSE2__)
  found = lane_extremes(c.y1, c.y2, c.raw_y1, c.raw_y2, c.sqrt_scale, c.difference, r1.first, r1.last,
                        std::max(end2, r1.first), e);
  if (!found) e = YExtremes{};
#endif
  for (int i = r1.first; !found && i <= r1.last; ++i) {
    const float v = c.y1[static_cast<std::size_t>(i)];
    if (std::isfinite(v)) e.lo = std::min(e.lo, v), e.hi = std::max(e.hi, v);
    if (i >= end2) continue;
    const float w = c.y2[static_cast<std::size_t>(i)];
    if (!(w > 0.0f) || !std::isfinite(w)) continue;
    e.lo2 = std::min(e.lo2, w), e.hi2 = std::max(e.hi2, w);
    if (c.difference && std::isfinite(v)) {
      const float d = c.difference_at(i);
      e.dlo = std::min(e.dlo, d), e.dhi = std::max(e.dhi, d);
    }
  }
  return e;
}

}  // namespace

void ProfPlot::scale_y(Dialogue& dialogue, const Curves& c, IndexRange r1, const RangeAnswer& asked) {
  const int phases = highest_phase(c.marker_word);
  if (asked.kind == 'A') {
    // The first and the second curve keep extremes of their own, so that the
    // comparisons of one point do not wait on each other, and are joined at
    // the end. The second curve's values counted are all above zero: equal
    // values are then equal to the bit, and the join gives the very range
    // (zeros with their sign) that one running extreme over both gives.
    if (!c.scaled || c.scaled->first != r1) c.scaled.emplace(r1, y_extremes(c, r1));
    const YExtremes& e = c.scaled->second;
    float lo = std::min(e.lo, e.lo2), hi = std::max(e.hi, e.hi2), dlo = e.dlo, dhi = e.dhi;
    if (lo > hi) lo = hi = 0.0f;    // no point in range: an empty frame
    if (dlo > dhi) dlo = dhi = 0.0f;
    float m = (hi - lo) / 40.0f;
    // Marker rows, then the difference curve, below the profiles.
    if (c.marker_word != 0) {
      marker_base_ = lo - static_cast<float>(phases) * m;
      lo = marker_base_ - m;
    }
    if (c.difference) {
      diff_base_ = lo - dhi;
      lo = diff_base_ + dlo - 2.0f * m;
    }
    if (hi <= lo) hi = lo + 1.0f;
    ylo_ = lo, yhi_ = hi, marker_step_ = m;
  } else if (asked.kind == 'R') {
    ylo_ = asked.ymin;
    yhi_ = asked.ymax > asked.ymin ? asked.ymax : asked.ymin + 1.0f;
    if (c.marker_word != 0) {
      dialogue.ASKREAL("Enter location and spacing for reflection markers", 0, marker_base_);
      dialogue.ASKREAL("Enter spacing for reflection markers", 1, marker_step_);
    }
    if (c.difference) dialogue.ASKREAL("Enter location for difference curve", 0, diff_base_);
  }
}

void ProfPlot::draw_difference(Plotter& plot, const Curves& c, IndexRange rd, CurveBuffer& buf,
                               std::span<int> kept) const {
  // Excluded points sit on the zero line.
  c.thin_into(buf, kept, c.x2, rd, true, [&](int i) {
    if (c.marker_word != 0 && (c.flag(i) & kExcludedBit) != 0) return diff_base_;
    return c.difference_at(i) + diff_base_;
  });
  plot.PLOTPEN(1, 0, 6);
  CURVEDRAW(plot, buf.x, buf.y, 0);
  if (buf.x.empty()) return;
  const float zx[2] = {buf.x.front(), buf.x.back()};
  const float zy[2] = {diff_base_, diff_base_};
  plot.PLOTPEN(5, 0, 1);
  CURVEDRAW(plot, zx, zy, 0);
}

void ProfPlot::draw_markers(Plotter& plot, const Curves& c, IndexRange r1, float step, CurveBuffer& buf) const {
  // Phase 1 lowest; markers closer than the first curve's thinning step are one.
  plot.SETMARK(1, kMarkSize);
  for (int k = 1; k <= kMaxPhases; ++k) {
    const int bit = phase_bit(k);
    if ((c.marker_word & bit) == 0) continue;
    const float row = marker_base_ + static_cast<float>(k - 1) * marker_step_;
    buf.clear();
    float last_x = 0.0f;
    for (int i = r1.first; i <= r1.last; ++i) {
      if ((c.flag(i) & bit) == 0) continue;
      const float x = c.x1[static_cast<std::size_t>(i)];
      // Signed step against an unsigned distance: on falling x every mark stays.
      if (!buf.x.empty() && !(std::fabs(x - last_x) >= step)) continue;
      buf.add_limited(x, row);
      last_x = x;
    }
    plot.PLOTPEN(1, 0, k);
    CURVEDRAW(plot, buf.x, buf.y, -1);
  }
}

void ProfPlot::FRAMETEXT(Plotter& plot, const ProfPlotArgs& args) {
  plot.PLOTPEN(1, 0, 1);
  plot.PLOTWINDOW(-1.0f, 13.0f, -1.7f, 8.3f);
  plot.PLOTTEXT(-0.7f, 8.0f, kTextHeight, 0.0f, fixed(args.title, 66));
  plot.PLOTTEXT(-0.7f, 7.6f, kTextHeight, 0.0f, fixed(args.title2, 66));
  plot.draw_box(0.0f, 0.0f, kFrameWidth, kFrameHeight);
  plot.PLOTTEXT(0.0f, -0.75f, kTextHeight, 0.0f, fixed(args.xlabel, 20));
  plot.PLOTTEXT(-0.5f, 0.0f, kTextHeight, 90.0f, fixed(args.ylabel, 20));
}

void ProfPlot::AXISDRAW(Plotter& plot, float xlo, float xhi, float ylo, float yhi) {
  plot.PLOTPEN(1, 0, 1);
  for (const bool x_axis : {true, false}) {
    const AxisScale a = axis_scale(x_axis ? xlo : ylo, x_axis ? xhi : yhi, x_axis);
    const float length = x_axis ? kFrameWidth : kFrameHeight;
    if (x_axis) {
      window_.xlo = a.lo, window_.xhi = a.hi;
    } else {
      window_.ylo = a.lo, window_.yhi = a.hi;
    }
    const std::string power = exponent_label(a);
    if (!power.empty()) {
      if (x_axis) {
        plot.PLOTTEXT(10.5f, -0.75f, kTextHeight, 0.0f, power);
      } else {
        plot.PLOTTEXT(-0.5f, 5.5f, kTextHeight, 90.0f, power);
      }
    }
    for (int i = 0; i < a.count; ++i) {
      const float v = tick_value(a, i);
      const float p = frame_position(a, v, length);
      const std::string label = tick_label(a, v, x_axis);
      if (x_axis) {
        plot.PLOTMOVE(p, 0.0f);
        plot.PLOTDRAW(p, 0.2f);
        plot.PLOTSTROKE();
        plot.PLOTMOVE(p, kFrameHeight);
        plot.PLOTDRAW(p, kFrameHeight - 0.2f);
        plot.PLOTSTROKE();
        plot.PLOTTEXT(p - 0.35f, -0.35f, kTextHeight, 0.0f, label);
      } else {
        plot.PLOTMOVE(0.0f, p);
        plot.PLOTDRAW(0.2f, p);
        plot.PLOTSTROKE();
        plot.PLOTMOVE(kFrameWidth, p);
        plot.PLOTDRAW(kFrameWidth - 0.2f, p);
        plot.PLOTSTROKE();
        plot.PLOTTEXT(-0.1f, p - 0.55f, kTextHeight, 90.0f, label);
      }
    }
  }
}

void ProfPlot::CURVEDRAW(Plotter& plot, std::span<const float> x, std::span<const float> y, int mode) const {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  if (mode < 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto [px, py] = frame_point(x[i], y[i]);
      plot.PLOTMARK(px, py);
    }
    return;
  }
  const auto [px0, py0] = frame_point(x[0], y[0]);
  plot.PLOTMOVE(px0, py0);
  for (std::size_t i = 1; i < n; ++i) {
    const auto [px, py] = frame_point(x[i], y[i]);
    plot.PLOTDRAW(px, py);
  }
  if (mode == 0) plot.PLOTSTROKE();
}

std::pair<float, float> ProfPlot::frame_point(float x, float y) const {
  // Points outside the window are drawn on the frame edge, not dropped.
  const float wx = window_.xhi - window_.xlo;
  const float wy = window_.yhi - window_.ylo;
  return {std::clamp(x - window_.xlo, 0.0f, wx) * kFrameWidth / wx,
          std::clamp(y - window_.ylo, 0.0f, wy) * kFrameHeight / wy};
}

void ProfPlot::draw_fit_extras(Plotter& plot, const ProfPlotArgs& args, const Curves& c, XRange xr,
                               std::span<const std::pair<float, float>> drawn) const {
  if (args.fit != nullptr) draw_fit_statistics(plot, fit_statistics(*args.fit, xr));
  if (!args.legend) return;
  const bool joined = (args.options & kJoinedBit) != 0;
  const std::vector<LegendEntry> entries = legend_entries(joined, c.second, c.difference, c.marker_word);
  draw_legend(plot, entries, legend_on_left(drawn, entries.size()), (args.options & kPlusBit) ? 2 : 0);
}

void ProfPlot::cursor_readout(Plotter& plot) const {
  // The instructions are for the screen only; the hardcopy does not show them.
  // The buttons are named as the cursor read delivers them (left W, middle H,
  // right X).
  plot.RECOFF();
  plot.PLOTPEN(1, 0, 1);
  plot.PLOTTEXT(-0.5f, -1.25f, kCursorTextHeight, 0.0f,
                "Mouse (keyboard): Left(W) - Location, Middle(H) - Height, Right(X) - exit");
  plot.RECON();
  plot.SETMARK(2, 0.2f);
  float px = kFrameWidth / 2.0f, py = kFrameHeight / 2.0f;
  char key = ' ';
  while (true) {
    plot.CURSORREAD(px, py, key);
    if (key == 'X') return;
    if (key != 'W' && key != 'H') continue;
    const float x = window_.xlo + (px / kFrameWidth) * (window_.xhi - window_.xlo);
    const float y = window_.ylo + (py / kFrameHeight) * (window_.yhi - window_.ylo);
    if (key == 'W') {
      plot.PLOTTEXT(px + 0.075f, py > 6.0f ? py - 2.0f : py, kCursorTextHeight, 90.0f, readout_label(x));
    } else {
      plot.PLOTTEXT(px > 10.0f ? px - 2.0f : px, py - 0.075f, kCursorTextHeight, 0.0f, readout_label(y));
    }
    plot.PLOTMARK(px, py);
  }
}

}  // namespace vesk
