// Contour tracing checked against crossing points worked out independently.
#include "mapview/contour.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"

namespace {

using vesk::GridPoint;

// One PENDRAW call; end_path is recorded with flag 0.
struct Call {
  float x, y;
  int flag, level;
};

struct RecordingPen final : vesk::PenSink {
  std::vector<Call> calls;
  void PENDRAW(float x, float y, int flag, int level) override {
    calls.push_back({x, y, flag, level});
  }
  void end_path() override { calls.push_back({0, 0, 0, 0}); }
};

// A section grid, Z(i, j) counted from 1, rows NRZ long.
struct Grid {
  int NX, NY, NRZ;
  std::vector<float> Z;
  Grid(int nx, int ny, int nrz, float pad = 0.0f)
      : NX(nx), NY(ny), NRZ(nrz), Z(static_cast<std::size_t>(nrz) * ny, pad) {}
  float& operator()(int i, int j) { return Z[(i - 1) + NRZ * (j - 1)]; }
  float operator()(int i, int j) const { return Z[(i - 1) + NRZ * (j - 1)]; }
};

struct Pt {
  float x, y;
};

// Crossing points of level c, worked out segment by segment: a segment is
// crossed when min < c <= max, at (c - Za)/(Zb - Za) from its lower end. Only
// segments with both ends present and a complete cell beside them count.
std::vector<Pt> crossings(const Grid& g, float c, float zmax) {
  auto complete = [&](int ci, int cj) {
    if (ci < 1 || cj < 1 || ci >= g.NX || cj >= g.NY) return false;
    return g(ci, cj) <= zmax && g(ci + 1, cj) <= zmax && g(ci, cj + 1) <= zmax &&
           g(ci + 1, cj + 1) <= zmax;
  };
  std::vector<Pt> out;
  for (int j = 1; j <= g.NY; ++j)
    for (int i = 1; i <= g.NX; ++i)
      for (int L = 1; L <= 2; ++L) {
        const int fi = L == 1 ? i + 1 : i, fj = L == 1 ? j : j + 1;
        if (fi > g.NX || fj > g.NY) continue;
        const float a = g(i, j), b = g(fi, fj);
        if (a > zmax || b > zmax) continue;
        const bool beside = L == 1 ? complete(i, j - 1) || complete(i, j)
                                   : complete(i - 1, j) || complete(i, j);
        if (!beside) continue;
        if (!(std::min(a, b) < c && c <= std::max(a, b))) continue;
        const float f = (c - a) / (b - a);
        out.push_back({static_cast<float>(i - 1) + (L == 1 ? f : 0.0f),
                       static_cast<float>(j - 1) + (L == 2 ? f : 0.0f)});
      }
  return out;
}

struct Line {
  int level = 0;
  int first_flag = 0, last_flag = 0;  // mod 10
  std::vector<Pt> points;
};

// Splits the pen calls into lines, checking the flag grammar on the way: the
// positioning call, then per line one start (2 or 3), continuations (1), one
// end (4 or 5) and the end of the line path; flags 10 higher at levels <= 0.
std::vector<Line> split_lines(const std::vector<Call>& calls, const std::vector<float>& CV) {
  std::vector<Line> lines;
  if (calls.empty()) {
    ADD_FAILURE() << "no positioning call";
    return lines;
  }
  EXPECT_EQ(calls[0].flag, 6);
  EXPECT_EQ(calls[0].level, 0);
  EXPECT_EQ(calls[0].x, 0.0f);
  EXPECT_EQ(calls[0].y, 0.0f);
  Line* open = nullptr;
  for (std::size_t k = 1; k < calls.size(); ++k) {
    const Call& c = calls[k];
    if (c.flag == 0) {
      EXPECT_TRUE(open == nullptr || open->last_flag != 0) << "path ended inside a line";
      if (open == nullptr || open->last_flag == 0) return lines;
      open = nullptr;
      continue;
    }
    if (c.level < 1 || c.level > static_cast<int>(CV.size())) {
      ADD_FAILURE() << "level number " << c.level;
      return lines;
    }
    EXPECT_EQ(c.flag > 10, CV[c.level - 1] <= 0.0f) << "flag " << c.flag << " level " << c.level;
    const int f = c.flag % 10;
    if (f == 2 || f == 3) {
      EXPECT_EQ(open, nullptr) << "line started before the last one ended";
      lines.push_back({c.level, f, 0, {}});
      open = &lines.back();
    } else if (open == nullptr || open->last_flag != 0 || (f != 1 && f != 4 && f != 5)) {
      ADD_FAILURE() << "flag " << c.flag << " out of place at call " << k;
      return lines;
    } else {
      EXPECT_EQ(c.level, open->level);
      if (f != 1) open->last_flag = f;
    }
    open->points.push_back({c.x, c.y});
  }
  EXPECT_EQ(open, nullptr) << "last line not finished";
  return lines;
}

// Checks the traced lines against the independent crossings: every crossing
// of every level drawn exactly once, consecutive points on one cell, closed
// lines ending at their first point.
void check_against_crossings(const Grid& g, const std::vector<float>& CV, float zmax,
                             const std::vector<Line>& lines) {
  constexpr float tol = 1e-4f;
  std::vector<std::vector<Pt>> expected;
  std::vector<std::vector<bool>> used;
  for (float c : CV) {
    expected.push_back(crossings(g, c, zmax));
    used.emplace_back(expected.back().size(), false);
  }
  for (const Line& line : lines) {
    ASSERT_GE(line.points.size(), 2u);
    EXPECT_EQ(line.first_flag == 2, line.last_flag == 4)
        << "a line from the boundary ends there, one from inside is closed";
    std::size_t n = line.points.size();
    if (line.last_flag == 5) {
      EXPECT_EQ(line.points.front().x, line.points.back().x);
      EXPECT_EQ(line.points.front().y, line.points.back().y);
      --n;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const Pt p = line.points[k];
      auto& exp = expected[line.level - 1];
      auto& use = used[line.level - 1];
      std::size_t best = exp.size();
      float dbest = tol;
      for (std::size_t e = 0; e < exp.size(); ++e) {
        const float d = std::hypot(exp[e].x - p.x, exp[e].y - p.y);
        if (!use[e] && d < dbest) dbest = d, best = e;
      }
      if (best == exp.size()) {
        ADD_FAILURE() << "level " << line.level << ": (" << p.x << ", " << p.y
                      << ") is not an unused crossing";
        continue;
      }
      use[best] = true;
    }
    for (std::size_t k = 1; k < line.points.size(); ++k) {
      const Pt p = line.points[k - 1], q = line.points[k];
      const float ci = std::floor(std::min(p.x, q.x) + tol);
      const float cj = std::floor(std::min(p.y, q.y) + tol);
      const bool one_cell = std::max(p.x, q.x) <= ci + 1 + tol && std::max(p.y, q.y) <= cj + 1 + tol;
      EXPECT_TRUE(one_cell) << "(" << p.x << ", " << p.y << ") to (" << q.x << ", " << q.y << ")";
    }
  }
  for (std::size_t n = 0; n < CV.size(); ++n)
    for (std::size_t e = 0; e < expected[n].size(); ++e)
      EXPECT_TRUE(used[n][e]) << "level " << n + 1 << ": crossing (" << expected[n][e].x << ", "
                              << expected[n][e].y << ") not drawn";
}

std::vector<Call> trace(const Grid& g, const std::vector<float>& CV, float zmax,
                        std::vector<std::uint32_t>* marks_out = nullptr) {
  RecordingPen pen;
  std::vector<std::uint32_t> marks;
  vesk::CONTRACE(g.Z, g.NRZ, g.NX, g.NY, CV, static_cast<int>(CV.size()), zmax, marks, pen);
  if (marks_out) *marks_out = marks;
  return pen.calls;
}

// ---------------------------------------------------------------------------

TEST(ContourSpiral, VisitOrderOnFiveByFive) {
  const std::vector<GridPoint> from_centre = {
      {3, 3}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}, {2, 2}, {3, 2}, {4, 2},
      {5, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}, {1, 4},
      {1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
  EXPECT_EQ(vesk::spiral_order(5, 5, {3, 3}), from_centre);

  // From a corner: each new column i = k from j = 1 up to k, then row j = k
  // from i = k - 1 back to 1.
  std::vector<GridPoint> from_corner = {{1, 1}};
  for (int k = 2; k <= 5; ++k) {
    for (int j = 1; j <= k; ++j) from_corner.push_back({k, j});
    for (int i = k - 1; i >= 1; --i) from_corner.push_back({i, k});
  }
  EXPECT_EQ(vesk::spiral_order(5, 5, {1, 1}), from_corner);
}

struct SpiralCase {
  int NX, NY;
  GridPoint start;
  friend std::ostream& operator<<(std::ostream& o, const SpiralCase& c) { return o << c.NX << "x" << c.NY; }
};

class ContourSpiralCover : public testing::TestWithParam<SpiralCase> {};

// Cut at the grid edges, the spiral must still reach every point just once.
TEST_P(ContourSpiralCover, EveryPointOnce) {
  const SpiralCase& c = GetParam();
  const auto order = vesk::spiral_order(c.NX, c.NY, c.start);
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), c.start);
  std::set<std::pair<int, int>> seen;
  for (const GridPoint& p : order) {
    EXPECT_TRUE(p.i >= 1 && p.i <= c.NX && p.j >= 1 && p.j <= c.NY) << p.i << "," << p.j;
    EXPECT_TRUE(seen.insert({p.i, p.j}).second) << "visited twice: " << p.i << "," << p.j;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.NX * c.NY));
}

INSTANTIATE_TEST_SUITE_P(Grids, ContourSpiralCover,
                         testing::Values(SpiralCase{1, 1, {1, 1}}, SpiralCase{2, 2, {2, 2}},
                                         SpiralCase{7, 3, {4, 2}}, SpiralCase{3, 8, {3, 8}},
                                         SpiralCase{6, 6, {6, 1}}, SpiralCase{4, 9, {1, 5}},
                                         SpiralCase{9, 1, {5, 1}}, SpiralCase{130, 70, {65, 30}},
                                         SpiralCase{70, 141, {1, 141}}),
                         vesk::testing::Printed{});

// Passing runs of closed points must stop where stepping point by point
// would: at every open point, in the same order, through turns at the edges.
TEST_P(ContourSpiralCover, SkippingStopsWhereSteppingWould) {
  const SpiralCase& c = GetParam();
  for (const unsigned seed : {1u, 7u, 42u}) {
    for (const int open_in : {2, 5, 40}) {  // about one point in open_in is open
      std::vector<char> open(static_cast<std::size_t>(c.NX * c.NY));
      unsigned r = seed;
      for (char& o : open) {
        r = r * 1103515245u + 12345u;
        o = (r >> 16) % static_cast<unsigned>(open_in) == 0;
      }
      auto is_open = [&](int i, int j) { return open[static_cast<std::size_t>((i - 1) + c.NX * (j - 1))] != 0; };
      std::vector<GridPoint> stepped;
      for (const GridPoint& p : vesk::spiral_order(c.NX, c.NY, c.start))
        if (is_open(p.i, p.j)) stepped.push_back(p);
      std::vector<GridPoint> skipped;
      vesk::SpiralWalk walk(c.NX, c.NY);
      walk.start(c.start);
      if (is_open(c.start.i, c.start.j)) skipped.push_back(c.start);
      const auto first_open = [&](const vesk::GridRun& run) {
        const int step = run.from <= run.to ? 1 : -1;
        for (int k = run.from;; k += step) {
          if (run.along_i ? is_open(k, run.fixed) : is_open(run.fixed, k)) return k;
          if (k == run.to) return 0;
        }
      };
      while (walk.advance_to_open(first_open)) skipped.push_back(walk.point());
      EXPECT_EQ(skipped, stepped) << "seed " << seed << ", one in " << open_in;
    }
  }
}

// ---------------------------------------------------------------------------

float gauss(float dx, float dy, float w) { return std::exp(-(dx * dx + dy * dy) / w); }

constexpr float kMissing = 1e30f;  // far above the limit ZMAX of these tests

struct FieldCase {
  const char* name;
  int NX, NY, NRZ;
  std::function<float(int, int)> field;
  std::vector<float> CV;
  int closed, open;  // expected numbers of lines; -1: at least one
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class ContourField : public testing::TestWithParam<FieldCase> {};

TEST_P(ContourField, DrawsEveryCrossingOnce) {
  const FieldCase& fc = GetParam();
  constexpr float zmax = 10.0f;
  // Row padding beyond NX holds values that would show if it were read.
  Grid g(fc.NX, fc.NY, fc.NRZ, kMissing);
  for (int j = 1; j <= fc.NY; ++j)
    for (int i = 1; i <= fc.NX; ++i) g(i, j) = fc.field(i, j);
  const auto lines = split_lines(trace(g, fc.CV, zmax), fc.CV);
  check_against_crossings(g, fc.CV, zmax, lines);
  int closed = 0, open = 0;
  for (const Line& l : lines) (l.last_flag == 5 ? closed : open)++;
  if (fc.closed >= 0) EXPECT_EQ(closed, fc.closed);
  else EXPECT_GT(closed, 0);
  if (fc.open >= 0) EXPECT_EQ(open, fc.open);
  else EXPECT_GT(open, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, ContourField,
    testing::Values(
        FieldCase{"peak", 10, 9, 10,
                  [](int i, int j) { return gauss(i - 5.3f, j - 4.6f, 5.0f); }, {0.5f}, 1, 0},
        FieldCase{"nested_peak", 10, 9, 10,
                  [](int i, int j) { return gauss(i - 5.3f, j - 4.6f, 5.0f); },
                  {0.25f, 0.5f, 0.75f}, 3, 0},
        // The same levels handed over out of order.
        FieldCase{"levels_out_of_order", 10, 9, 10,
                  [](int i, int j) { return gauss(i - 5.3f, j - 4.6f, 5.0f); },
                  {0.75f, 0.25f, 0.5f}, 3, 0},
        // A ridge running from the bottom row to the top row: two lines per
        // level, all from the boundary.
        FieldCase{"ridge", 10, 8, 10,
                  [](int i, int j) { return gauss((i - 5.5f) - 0.4f * (j - 4.0f), 0.0f, 6.0f); },
                  {0.3f, 0.7f}, 0, 4},
        // Hills and hollows over zero, levels below, at and above zero.
        FieldCase{"hills_and_hollows", 20, 20, 23,
                  [](int i, int j) {
                    return std::sin(0.45f * i) * std::cos(0.35f * j) +
                           0.4f * std::sin(0.3f * i + 0.5f * j);
                  },
                  {-0.6f, -0.2f, 0.0f, 0.35f, 0.8f, 1.2f}, -1, -1},
        // A block of missing points cutting through the ring of a peak: the
        // lines stop at its edge.
        FieldCase{"missing_block", 12, 12, 12,
                  [](int i, int j) {
                    if (i >= 9 && i <= 10 && j >= 5 && j <= 8) return kMissing;
                    return 0.1f + gauss(i - 6.5f, j - 6.5f, 12.0f);
                  },
                  {0.3f, 0.6f}, 0, 2},
        // Single missing points beside a straight line, on either side: each
        // cell with a missing corner is left out and cuts the line. The same
        // along a row.
        FieldCase{"missing_beside_column", 6, 8, 6,
                  [](int i, int j) {
                    if ((i == 4 && j == 3) || (i == 3 && j == 6)) return kMissing;
                    return 4.2f - i + 0.05f * j;
                  },
                  {0.7f}, 0, 3},
        FieldCase{"missing_beside_row", 8, 6, 8,
                  [](int i, int j) {
                    if ((j == 4 && i == 3) || (j == 3 && i == 6)) return kMissing;
                    return 4.2f - j + 0.05f * i;
                  },
                  {0.7f}, 0, 3}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct SaddleCase {
  const char* name;
  float corners[4];  // (1,1), (2,1), (2,2), (1,2): bottom-left, bottom-right, top-right, top-left
  float level;
  std::vector<Call> calls;
  friend void PrintTo(const SaddleCase& c, std::ostream* os) { *os << c.name; }
};

class ContourSaddle : public testing::TestWithParam<SaddleCase> {};

// In a saddle cell the level crosses all four edges; the bottom and top
// fractions decide which edges pair up.
TEST_P(ContourSaddle, PairsEdgesByBottomAndTopFractions) {
  const SaddleCase& sc = GetParam();
  Grid g(2, 2, 2);
  g(1, 1) = sc.corners[0];
  g(2, 1) = sc.corners[1];
  g(2, 2) = sc.corners[2];
  g(1, 2) = sc.corners[3];
  const auto calls = trace(g, {sc.level}, 2.0f);
  ASSERT_EQ(calls.size(), sc.calls.size());
  for (std::size_t k = 0; k < calls.size(); ++k) {
    EXPECT_NEAR(calls[k].x, sc.calls[k].x, 1e-6) << "call " << k;
    EXPECT_NEAR(calls[k].y, sc.calls[k].y, 1e-6) << "call " << k;
    EXPECT_EQ(calls[k].flag, sc.calls[k].flag) << "call " << k;
    EXPECT_EQ(calls[k].level, sc.calls[k].level) << "call " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ContourSaddle,
    testing::Values(
        // Equal fractions (0.5 and 0.5): entered through the bottom, leaves
        // through the left; entered through the right, leaves through the top.
        SaddleCase{"equal_fractions", {1, 0, 1, 0}, 0.5f,
                   {{0, 0, 6, 0}, {0.5f, 0, 2, 1}, {0, 0.5f, 4, 1}, {0, 0, 0, 0},
                    {1, 0.5f, 2, 1}, {0.5f, 1, 4, 1}, {0, 0, 0, 0}}},
        // Bottom fraction 0.6 above top fraction 0.4: bottom pairs with right,
        // top with left.
        SaddleCase{"bottom_further", {1, 0, 1, 0}, 0.4f,
                   {{0, 0, 6, 0}, {0.6f, 0, 2, 1}, {1, 0.4f, 4, 1}, {0, 0, 0, 0},
                    {0.4f, 1, 2, 1}, {0, 0.6f, 4, 1}, {0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<SaddleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct ProfileCase {
  const char* name;
  std::vector<float> profile;  // Z along i, the same on every row
  float level;
  std::vector<float> xs;  // x of each expected line, which runs up a grid column
  friend void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }
};

class ContourLevelOnGridValue : public testing::TestWithParam<ProfileCase> {};

// A grid value equal to the level counts as above it: the line runs exactly
// through the grid points with that value, on the side where the values drop.
TEST_P(ContourLevelOnGridValue, CrossesAtTheGridPoint) {
  const ProfileCase& pc = GetParam();
  const int nx = static_cast<int>(pc.profile.size()), ny = 3;
  Grid g(nx, ny, nx);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) g(i, j) = pc.profile[i - 1];
  const auto lines = split_lines(trace(g, {pc.level}, 10.0f), {pc.level});
  std::multiset<float> xs;
  for (const Line& l : lines) {
    EXPECT_EQ(l.first_flag, 2);
    EXPECT_EQ(l.last_flag, 4);
    ASSERT_EQ(l.points.size(), static_cast<std::size_t>(ny));
    std::set<float> ys;
    for (const Pt& p : l.points) {
      EXPECT_EQ(p.x, l.points.front().x);  // exactly on the grid column
      ys.insert(p.y);
    }
    EXPECT_EQ(ys, (std::set<float>{0.0f, 1.0f, 2.0f}));
    xs.insert(l.points.front().x);
  }
  EXPECT_EQ(xs, std::multiset<float>(pc.xs.begin(), pc.xs.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ContourLevelOnGridValue,
    testing::Values(ProfileCase{"down_from_level", {2, 1, 0}, 1, {1}},
                    ProfileCase{"up_to_level", {0, 1, 2}, 1, {1}},
                    ProfileCase{"flat_then_down", {1, 1, 0, 0}, 1, {1}},
                    ProfileCase{"up_flat_down", {0, 1, 1, 0}, 1, {1, 2}},
                    ProfileCase{"flat_at_level", {1, 1, 1}, 1, {}}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// A level below every value marks every segment it meets and draws nothing; a
// level above every value marks nothing. The mark map is cleared first. A
// point past the limit (the corner, second case) takes the two segments
// that end there out of the search: they stay unmarked.
TEST(ContourMarks, LevelsOutsideTheValues) {
  const int nx = 4, ny = 3;
  for (const bool corner_off : {false, true}) {
    Grid g(nx, ny, nx);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) g(i, j) = 1.0f + 0.1f * i + 0.05f * j * i;
    if (corner_off) g(nx, ny) = 20.0f;
    const std::vector<float> CV = {0.5f, 5.0f};
    RecordingPen pen;
    const std::size_t words = (2 * nx * ny * 2) / 32 + 1;
    std::vector<std::uint32_t> marks(words, 0xFFFFFFFFu);
    vesk::CONTRACE(g.Z, nx, nx, ny, CV, 2, 10.0f, marks, pen);
    ASSERT_EQ(pen.calls.size(), 1u);
    EXPECT_EQ(pen.calls[0].flag, 6);

    auto is_set = [&](std::size_t b) { return (marks[b / 32] >> (b % 32)) & 1u; };
    EXPECT_FALSE(is_set(0));
    for (int n = 1; n <= 2; ++n)
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
          for (int L = 1; L <= 2; ++L) {
            const std::size_t b = 2 * (nx * (ny * (n - 1) + j - 1) + i - 1) + L;
            const bool exists = L == 1 ? i < nx : j < ny;
            const bool to_corner = (L == 1 && i == nx - 1 && j == ny) || (L == 2 && i == nx && j == ny - 1);
            EXPECT_EQ(is_set(b), n == 1 && exists && !(corner_off && to_corner))
                << "level " << n << " segment " << i << "," << j << "," << L << (corner_off ? " corner off" : "");
          }
  }
}

// ---------------------------------------------------------------------------

struct PlotLog final : vesk::PlotPrimitives {
  std::ostringstream log;
  void PLOTPEN(int style, int thick, int colour) override {
    log << "pen " << style << ' ' << thick << ' ' << colour << ';';
  }
  void PLOTMOVE(float x, float y) override { log << "move " << x << ' ' << y << ';'; }
  void PLOTDRAW(float x, float y) override { log << "draw " << x << ' ' << y << ';'; }
  void PLOTSTROKE() override { log << "stroke;"; }
};

struct PenCase {
  int flag, level;
  const char* expected;
  friend std::ostream& operator<<(std::ostream& o, const PenCase& c) {
    return o << "flag " << c.flag << " level " << c.level;
  }
};

class ContourPenFlags : public testing::TestWithParam<PenCase> {};

// Starts and positioning end the path and move; the rest draw, in style 1
// for positive levels and style 4 for levels at or below zero.
TEST_P(ContourPenFlags, DrivesThePlotLayer) {
  PlotLog plot;
  vesk::ContourPen pen(plot);
  pen.PENDRAW(1.5f, 2.0f, GetParam().flag, GetParam().level);
  EXPECT_EQ(plot.log.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, ContourPenFlags,
                         testing::Values(PenCase{6, 0, "stroke;move 1.5 2;"},
                                         PenCase{2, 3, "stroke;move 1.5 2;"},
                                         PenCase{13, 3, "stroke;move 1.5 2;"},
                                         PenCase{1, 3, "pen 1 0 3;draw 1.5 2;"},
                                         PenCase{4, 7, "pen 1 0 7;draw 1.5 2;"},
                                         PenCase{5, 2, "pen 1 0 2;draw 1.5 2;"},
                                         PenCase{11, 2, "pen 4 0 2;draw 1.5 2;"},
                                         PenCase{15, 9, "pen 4 0 9;draw 1.5 2;"}),
                         vesk::testing::Printed{});

TEST(ContourPenFlags, EndOfLineEndsThePath) {
  PlotLog plot;
  vesk::ContourPen pen(plot);
  pen.end_path();
  EXPECT_EQ(plot.log.str(), "stroke;");
}

// ---------------------------------------------------------------------------

struct BadCall {
  const char* name;
  std::size_t z_size;
  int NRZ, NX, NY;
  std::size_t cv_size;
  int NCV;
  friend void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }
};

class ContourArguments : public testing::TestWithParam<BadCall> {};

TEST_P(ContourArguments, InconsistentSizesStopTheRun) {
  const BadCall& b = GetParam();
  const std::vector<float> Z(b.z_size, 1.0f), CV(b.cv_size, 0.5f);
  std::vector<std::uint32_t> marks;
  RecordingPen pen;
  EXPECT_THROW(vesk::CONTRACE(Z, b.NRZ, b.NX, b.NY, CV, b.NCV, 10.0f, marks, pen), vesk::RunStop);
  EXPECT_TRUE(pen.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ContourArguments,
    testing::Values(BadCall{"grid_short", 5 * 4 - 1, 5, 5, 4, 1, 1},
                    BadCall{"row_shorter_than_grid", 20, 4, 5, 4, 1, 1},
                    BadCall{"fewer_levels_than_said", 20, 5, 5, 4, 2, 3},
                    BadCall{"no_points", 20, 5, 0, 4, 1, 1},
                    BadCall{"negative_level_count", 20, 5, 5, 4, 1, -1}),
    [](const testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

}  // namespace
