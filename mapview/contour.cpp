// Contour lines of a map section, followed cell by cell through the grid.
#include "mapview/contour.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/run_stop.hpp"

namespace vesk {

void ContourPen::PENDRAW(float x, float y, int flag, int level) {
  switch (flag % 10) {
    case 2:
    case 3:
    case 6:
      plot_.PLOTSTROKE();
      plot_.PLOTMOVE(x, y);
      break;
    case 1:
    case 4:
    case 5:
      plot_.PLOTPEN(flag <= 9 ? 1 : 4, 0, level);
      plot_.PLOTDRAW(x, y);
      break;
    default:
      break;
  }
}

void SpiralWalk::start(GridPoint p) {
  p_ = p;
  dir_ = 0;
  ext_[0] = ext_[2] = p.i;
  ext_[1] = ext_[3] = p.j;
}

bool SpiralWalk::advance() {
  static constexpr int di[4] = {1, 0, -1, 0};
  static constexpr int dj[4] = {0, 1, 0, -1};
  for (int blocked = 0; blocked < 4;) {
    const int i = p_.i + di[dir_];
    const int j = p_.j + dj[dir_];
    if (i < 1 || i > NX_ || j < 1 || j > NY_) {
      // Turn without moving. The blocked coordinate stays at the grid edge;
      // the other jumps to the rectangle's extent in the new direction, so
      // that the next step there widens the rectangle.
      ++blocked;
      dir_ = (dir_ + 1) & 3;
      if (dir_ == 0 || dir_ == 2)
        p_.i = ext_[dir_];
      else
        p_.j = ext_[dir_];
      continue;
    }
    p_ = {i, j};
    const bool widens = dir_ == 0   ? i > ext_[0]
                        : dir_ == 1 ? j > ext_[1]
                        : dir_ == 2 ? i < ext_[2]
                                    : j < ext_[3];
    if (widens) {
      ext_[dir_] = (dir_ == 0 || dir_ == 2) ? i : j;
      dir_ = (dir_ + 1) & 3;
    }
    return true;
  }
  return false;
}

std::vector<GridPoint> spiral_order(int NX, int NY, GridPoint p) {
  std::vector<GridPoint> order;
  SpiralWalk walk(NX, NY);
  walk.start(p);
  do order.push_back(walk.point());
  while (walk.advance());
  return order;
}

namespace {

// One call of CONTRACE: the grid, the levels, the mark map and the pass.
//
// The spiral search is restarted at the end of every line and so passes the
// same grid points again and again. A point that was examined without finding
// a line to draw has nothing left for the rest of the pass (marks are only
// ever added), so the tracer remembers it, by row and by column, and the
// spiral passes whole runs of such points in one look at their bits; the
// lines and the mark map come out as without the shortcut.
class Tracer {
 public:
  // CONTRACE's own arguments, as it has checked them.
  Tracer(const float* Z, int NRZ, int NX, int NY, const float* CV, int NCV,
         float ZMAX, std::uint32_t* marks, PenSink& pen)
      : Z_(Z), NRZ_(NRZ), NX_(NX), NY_(NY), CV_(CV), NCV_(NCV), ZMAX_(ZMAX),
        marks_(marks), pen_(pen),
        row_words_((static_cast<std::size_t>(NX) + 63) / 64),
        col_words_((static_cast<std::size_t>(NY) + 63) / 64),
        row_done_(row_words_ * static_cast<std::size_t>(NY)),
        col_done_(col_words_ * static_cast<std::size_t>(NX)),
        plane_(2 * static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY)),
        seen_(plane_, kUnseen) {
    for (int n = 1; n < NCV; ++n)
      if (!(CV[n - 1] <= CV[n])) ascending_ = false;
    if (ascending_ && NCV <= 255) count_levels_at_or_below();
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        if (z(i, j) > ZMAX_) continue;
        for (int L = 1; L <= 2; ++L) {
          if (L == 1 ? i == NX : j == NY) continue;
          if ((L == 1 ? z(i + 1, j) : z(i, j + 1)) > ZMAX_) continue;
          seen_[bit(i, j, L, 1) - 1] = static_cast<std::uint8_t>(classify(i, j, L));
        }
      }
  }

  // Runs one pass of spiral searches from start; returns the start point for
  // the next pass (where the last line ended, or start itself).
  GridPoint pass(bool boundary, GridPoint start) {
    boundary_ = boundary;
    std::fill(row_done_.begin(), row_done_.end(), 0);
    std::fill(col_done_.begin(), col_done_.end(), 0);
    // The boundary pass has nothing to look at in a point whose segments
    // all lie between two cells on the map (or are not looked at): such a
    // point is passed as one found empty, and the spiral walks over it.
    if (boundary)
      for (int j = 1; j <= NY_; ++j)
        for (int i = 1; i <= NX_; ++i) {
          const std::size_t s = bit(i, j, 1, 1) - 1;
          if (!edge_segment(seen_[s]) && !edge_segment(seen_[s + 1])) set_done(i, j);
        }
    SpiralWalk walk(NX_, NY_);
    walk.start(start);
    const auto first_open = [this](const GridRun& r) {
      return r.along_i ? first_clear(&row_done_[row_words_ * static_cast<std::size_t>(r.fixed - 1)], r.from, r.to)
                       : first_clear(&col_done_[col_words_ * static_cast<std::size_t>(r.fixed - 1)], r.from, r.to);
    };
    for (;;) {
      GridPoint end;
      if (examine(walk.point(), end)) {
        // The next line is the nearest unused one around where the pen stopped.
        start = end;
        walk.start(end);
        continue;
      }
      if (!walk.advance_to_open(first_open)) return start;
    }
  }

  // Marks, on every segment the searches look at, each level at or below
  // both of its ends as done. Such a level never crosses the segment, so no
  // search or line reads these marks: they are set in one sweep after the
  // passes, level by level along the mark map, rather than at every look at
  // a segment. The mark map comes out as if they were set during the passes.
  void mark_levels_passed() {
    // The segments in the order of their bits in one level's part of the
    // map: point by point (i fastest), the one along i, then the one along j.
    const std::size_t segments = 2 * static_cast<std::size_t>(NX_) * static_cast<std::size_t>(NY_);
    // Rounded up to whole groups of 32 segments, the last ones not looked at.
    const std::size_t groups = (segments + 31) / 32;
    std::vector<float> low(groups * 32, 0.0f);  // the lower end; one that is not a number counts as above every level
    std::vector<std::uint32_t> looked(groups * 32, 0);  // all ones for a segment looked at
    for (int j = 1; j <= NY_; ++j)
      for (int i = 1; i <= NX_; ++i)
        for (int L = 1; L <= 2; ++L) {
          const std::size_t s = bit(i, j, L, 1) - 1;
          if (seen_[s] >= 3) continue;
          const float Z1 = z(i, j), Z2 = L == 1 ? z(i + 1, j) : z(i, j + 1);
          looked[s] = ~0u;
          low[s] = Z1 < Z2 || std::isnan(Z2) ? Z1 : Z2;
        }
    for (int n = 1; n <= NCV_; ++n) {
      const float c = CV_[n - 1];
      const std::size_t first = bit(1, 1, 1, n);
      for (std::size_t g = 0; g < groups; ++g) {
        // The marks of 32 segments at a time, then laid into the map where
        // this level's part begins (not on a word boundary).
        const std::uint32_t word = at_or_below(&low[32 * g], &looked[32 * g], c);
        if (word == 0) continue;
        const std::size_t at = first + 32 * g;
        // Bits of segments on the map only: the next word is touched only
        // for a bit that lies in it, and so within the map.
        marks_[at >> 5] |= word << (at & 31);
        const std::uint32_t spill = (at & 31) != 0 ? word >> (32 - (at & 31)) : 0u;
        if (spill != 0) marks_[(at >> 5) + 1] |= spill;
      }
    }
  }

 private:
  // Bit k set when segment k of the 32 from low and looked was looked at and
  // level c is at or below its lower end.
  static std::uint32_t at_or_below(const float* low, const std::uint32_t* looked, float c) {
    std::uint32_t word = 0;
#if defined(__SSE2__)
    const __m128 level = _mm_set1_ps(c);
    for (int k = 0; k < 32; k += 4) {
      const __m128 below = _mm_cmplt_ps(_mm_loadu_ps(low + k), level);
      const __m128 seen = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(looked + k)));
      word |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_andnot_ps(below, seen))) << k;
    }
#else
    for (int k = 0; k < 32; ++k)
      if (looked[k] != 0 && !(low[k] < c)) word |= std::uint32_t{1} << k;
#endif
    return word;
  }

  // The first position from `from` to `to` (from 1, either way) whose bit is
  // clear in bits (bit k - 1 for position k); 0 when every one is set.
  static int first_clear(const std::uint64_t* bits, int from, int to) {
    if (from <= to) {
      for (int k = from - 1; k <= to - 1; k = (k | 63) + 1) {
        std::uint64_t open = ~bits[k >> 6] >> (k & 63);
        const int room = std::min(to - 1 - k, 63 - (k & 63)) + 1;
        if (room < 64) open &= (std::uint64_t{1} << room) - 1;
        if (open != 0) return k + std::countr_zero(open) + 1;
      }
      return 0;
    }
    for (int k = from - 1; k >= to - 1; k = (k & ~63) - 1) {
      // Bits at or below k, down to to - 1, read from the top.
      std::uint64_t open = ~bits[k >> 6] << (63 - (k & 63));
      const int room = std::min(k - (to - 1), k & 63) + 1;
      if (room < 64) open &= ~std::uint64_t{0} << (64 - room);
      if (open != 0) return k - std::countl_zero(open) + 1;
    }
    return 0;
  }

  bool is_done(int i, int j) const {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    return (row_done_[row_words_ * static_cast<std::size_t>(j - 1) + (k >> 6)] >> (k & 63)) & 1u;
  }
  void set_done(int i, int j) {
    const std::size_t ki = static_cast<std::size_t>(i - 1), kj = static_cast<std::size_t>(j - 1);
    row_done_[row_words_ * kj + (ki >> 6)] |= std::uint64_t{1} << (ki & 63);
    col_done_[col_words_ * ki + (kj >> 6)] |= std::uint64_t{1} << (kj & 63);
  }

  // For every grid point, how many levels lie at or below its value (all of
  // them for a value that is not a number): with ascending levels, the
  // number a search of the levels for the value finds. Counted once, level
  // by level over the grid, four points at a time where the processor allows.
  void count_levels_at_or_below() {
    at_or_below_.assign(static_cast<std::size_t>(NX_) * static_cast<std::size_t>(NY_), 0);
    for (int j = 1; j <= NY_; ++j) {
      const float* row = &Z_[static_cast<std::size_t>(NRZ_) * static_cast<std::size_t>(j - 1)];
      std::uint8_t* counts = &at_or_below_[point(1, j)];
      int i = 0;
#if defined(__SSE2__)
      for (; i + 4 <= NX_; i += 4) {
        const __m128 v = _mm_loadu_ps(row + i);
        __m128i count = _mm_setzero_si128();
        for (int n = 0; n < NCV_; ++n)  // a level counts unless the value lies below it
          count = _mm_sub_epi32(count, _mm_castps_si128(_mm_cmpnlt_ps(v, _mm_set1_ps(CV_[n]))));
        alignas(16) std::int32_t c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), count);
        for (int l = 0; l < 4; ++l) counts[i + l] = static_cast<std::uint8_t>(c[l]);
      }
#endif
      for (; i < NX_; ++i) {
        int count = 0;
        for (int n = 0; n < NCV_; ++n) count += !(row[i] < CV_[n]);
        counts[i] = static_cast<std::uint8_t>(count);
      }
    }
  }
  std::size_t point(int i, int j) const {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(NX_) * static_cast<std::size_t>(j - 1);
  }

  float z(int i, int j) const {
    return Z_[static_cast<std::size_t>(i - 1) +
              static_cast<std::size_t>(NRZ_) * static_cast<std::size_t>(j - 1)];
  }

  // Bit of segment (i, j, L) for level n in the level mark map.
  std::size_t bit(int i, int j, int L, int n) const {
    return 2 * (static_cast<std::size_t>(NX_) *
                    (static_cast<std::size_t>(NY_) * static_cast<std::size_t>(n - 1) +
                     static_cast<std::size_t>(j - 1)) +
                static_cast<std::size_t>(i - 1)) +
           static_cast<std::size_t>(L);
  }
  bool marked(std::size_t b) const { return (marks_[b >> 5] >> (b & 31)) & 1u; }
  void mark(std::size_t b) { marks_[b >> 5] |= 1u << (b & 31); }

  // Which cells beside segment (i, j, L) are on the map: 0 both, 1 only the
  // plus side (above or right), 2 only the minus side, 3 neither.
  int classify(int i, int j, int L) const {
    int IX = 1;
    if (L == 1) {
      if (j > 1 && z(i, j - 1) <= ZMAX_ && z(i + 1, j - 1) <= ZMAX_) IX = 0;
      if (j == NY_) return IX + 2;
      // The far corner of the plus-side cell must lie strictly below the
      // limit, as in the published method; with the map plot's limit of twice
      // the map maximum no point of a section is ever missing.
      if (!(z(i, j + 1) <= ZMAX_ && z(i + 1, j + 1) < ZMAX_)) IX += 2;
    } else {
      if (i > 1 && z(i - 1, j) <= ZMAX_ && z(i - 1, j + 1) <= ZMAX_) IX = 0;
      if (i == NX_) return IX + 2;
      if (!(z(i + 1, j) <= ZMAX_ && z(i + 1, j + 1) < ZMAX_)) IX += 2;
    }
    return IX;
  }

  // Looks at the segments leaving grid point p for a line to draw. When one is
  // traced, end receives the point of the segment where it ended.
  bool examine(GridPoint p, GridPoint& end) {
    const int i = p.i, j = p.j;
    if (is_done(i, j)) return false;
    const float Z1 = z(i, j);
    if (!(Z1 > ZMAX_)) {
      for (int L = 1; L <= 2; ++L) {
        const int IX = seen_[bit(i, j, L, 1) - 1];
        if (IX >= 3 || (boundary_ && IX == 0)) continue;
        const float Z2 = L == 1 ? z(i + 1, j) : z(i, j + 1);
        // The first unmarked level crossing the segment is traced. Levels
        // above both ends are left alone, and with ascending levels the first
        // such one ends the segment. Levels at or below both ends are marked
        // as done once the passes are over (mark_levels_passed).
        const float* CV = CV_;
        const int NCV = NCV_;
        const bool ascending = ascending_;
        // Ascending levels at or below both ends come first and are passed by
        // a search: the lower end (an end that is not a number lies above
        // every level) is below no level before the first one found.
        int n = 1;
        if (!at_or_below_.empty()) {
          // The count at the lower end, as the counts rise with the value.
          const std::size_t k = point(i, j);
          n += std::min(at_or_below_[k], at_or_below_[L == 1 ? k + 1 : k + static_cast<std::size_t>(NX_)]);
        } else if (ascending) {
          const float low = Z1 < Z2 || std::isnan(Z2) ? Z1 : Z2;
          n += static_cast<int>(std::upper_bound(CV, CV + NCV, low) - CV);
        }
        std::size_t b = bit(i, j, L, n);
        for (; n <= NCV; ++n, b += plane_) {
          const float c = CV[n - 1];
          const bool below1 = Z1 < c, below2 = Z2 < c;
          if (below1 && below2 && ascending) break;
          if (below1 != below2 && !marked(b)) {
            end = trace(i, j, L, IX, n);
            return true;
          }
        }
      }
    }
    set_done(i, j);
    return false;
  }

  // The edge by which the line of level c leaves cell (i, j), entered by edge
  // E; its fraction goes into frac. An edge is crossed when one end lies below
  // the level and the other at or above it, and its fraction is measured from
  // its lower-numbered end.
  int exit_edge(int i, int j, int E, float c, float frac[5]) const {
    const float z00 = z(i, j), z10 = z(i + 1, j);
    const float z01 = z(i, j + 1), z11 = z(i + 1, j + 1);
    const bool b00 = z00 < c, b10 = z10 < c, b01 = z01 < c, b11 = z11 < c;
    int crossed = 0, exit = 0;
    if (E != 1 && b00 != b10) {
      frac[1] = (c - z00) / (z10 - z00);
      exit = 1;
      ++crossed;
    }
    if (E != 2 && b00 != b01) {
      frac[2] = (c - z00) / (z01 - z00);
      exit = 2;
      ++crossed;
    }
    if (E != 3 && b01 != b11) {
      frac[3] = (c - z01) / (z11 - z01);
      exit = 3;
      ++crossed;
    }
    if (E != 4 && b10 != b11) {
      frac[4] = (c - z10) / (z11 - z10);
      exit = 4;
      ++crossed;
    }
    if (crossed != 1) {
      // A saddle cell: all four edges are crossed. Pair the edges by
      // comparing where the level cuts the bottom and the top.
      static constexpr int bottom_further[5] = {0, 4, 3, 2, 1};
      static constexpr int otherwise[5] = {0, 2, 1, 4, 3};
      exit = frac[1] > frac[3] ? bottom_further[E] : otherwise[E];
    }
    return exit;
  }

  // Follows the line of level n from segment (i, j, L) until it reaches the
  // boundary or comes back to its start; returns the point of its last segment.
  GridPoint trace(int i, int j, int L, int IX, int n) {
    const float c = CV_[n - 1];
    const int plus = c <= 0.0f ? 10 : 0;
    float frac[5] = {};
    // Enter the cell on the plus side when only that one is there, else the
    // cell on the minus side, whose top or right edge this segment is.
    int E = IX == 1 ? L : L + 2;
    {
      const float Za = z(i, j);
      const float Zb = L == 1 ? z(i + 1, j) : z(i, j + 1);
      frac[E] = (c - Za) / (Zb - Za);
    }
    int flag = boundary_ ? 2 : 3;
    for (;;) {
      float x = static_cast<float>(i), y = static_cast<float>(j);
      if (L == 1)
        x += frac[E];
      else
        y += frac[E];
      mark(bit(i, j, L, n));
      pen_.PENDRAW(x - 1.0f, y - 1.0f, flag + plus, n);
      if (flag == 4 || flag == 5) {
        pen_.end_path();
        return {i, j};
      }
      if (E == 3) --j;
      if (E == 4) --i;

      const int exit = exit_edge(i, j, E, c, frac);
      switch (exit) {
        case 1: L = 1; break;
        case 2: L = 2; break;
        case 3: ++j; L = 1; break;
        default: ++i; L = 2; break;
      }
      if (marked(bit(i, j, L, n)))
        flag = 5;  // back at the line's first segment
      else
        flag = classify(i, j, L) != 0 ? 4 : 1;
      E = exit > 2 ? exit - 2 : exit + 2;
      frac[E] = frac[exit];
    }
  }

  const float* Z_;
  int NRZ_, NX_, NY_;
  const float* CV_;
  int NCV_;
  float ZMAX_;
  std::uint32_t* marks_;
  PenSink& pen_;
  bool boundary_ = true;
  // Points found to hold no line in this pass: one bit each, by row and by column.
  std::size_t row_words_, col_words_;
  std::vector<std::uint64_t> row_done_, col_done_;
  std::size_t plane_;                // bits of one level in the mark map
  // What the searches see of each segment, in the order of its bits in one
  // level's part of the map: which cells beside it are on the map
  // (classify), or kUnseen for a segment not looked at (off the grid, or an
  // end past the limit). It does not change during a call.
  static constexpr std::uint8_t kUnseen = 4;
  std::vector<std::uint8_t> seen_;
  static bool edge_segment(std::uint8_t seen) { return seen == 1 || seen == 2; }
  bool ascending_ = true;            // the levels ascend, as the viewer keeps them
  std::vector<std::uint8_t> at_or_below_;  // levels at or below each point, point(i, j); empty when not counted
};

}  // namespace

void CONTRACE(std::span<const float> Z, int NRZ, int NX, int NY,
              std::span<const float> CV, int NCV, float ZMAX,
              std::vector<std::uint32_t>& marks, PenSink& pen) {
  if (NX < 1 || NY < 1 || NRZ < NX || NCV < 0 ||
      CV.size() < static_cast<std::size_t>(NCV) ||
      Z.size() < static_cast<std::size_t>(NRZ) * static_cast<std::size_t>(NY - 1) +
                     static_cast<std::size_t>(NX))
    run_stop("CONTRACE");

  pen.PENDRAW(0.0f, 0.0f, 6, 0);
  if (NCV == 0) return;

  // Two bits per grid point and level, bit 0 unused.
  const std::size_t bits = 2 * static_cast<std::size_t>(NX) *
                           static_cast<std::size_t>(NY) * static_cast<std::size_t>(NCV);
  const std::size_t words = bits / 32 + 1;
  if (marks.size() < words) marks.resize(words);
  std::fill_n(marks.begin(), words, 0u);

  Tracer tracer(Z.data(), NRZ, NX, NY, CV.data(), NCV, ZMAX, marks.data(), pen);
  // Lines that meet the grid edge are all found from one of their ends in the
  // boundary pass; what remains for the interior pass are closed lines.
  const GridPoint next = tracer.pass(true, {1, 1});
  tracer.pass(false, next);
  tracer.mark_levels_passed();
}

}  // namespace vesk
