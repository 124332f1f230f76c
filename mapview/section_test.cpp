// Section orientation, map sampling through symmetry and the section grid.
#include "mapview/section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files/units.hpp"
#include "cryst/cellmath.hpp"
#include "cryst/spacegroup.hpp"
#include "mapview/orientation.hpp"
#include "support/case_names.hpp"
#include "support/dialogue_test_support.hpp"

namespace vesk {
namespace {

// ---------------------------------------------------------------------------
// Sampling against densities interpolated independently in the full cell
// (tools/section_golden.py; gemmi operators, numpy interpolation).

struct GoldenPoint {
  Vec3 p;
  double rho;
};

struct GoldenGroup {
  std::string symbol;
  MapStore map;
  std::vector<GoldenPoint> points;
};

std::vector<GoldenGroup> load_golden(const char* file) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/mapview/testdata/" + file);
  std::vector<GoldenGroup> groups;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("GROUP ", 0) != 0) continue;
    GoldenGroup g;
    g.symbol = line.substr(6);
    std::string word;
    in >> word >> g.map.NDIV[0] >> g.map.NDIV[1] >> g.map.NDIV[2];
    in >> word >> g.map.NSTART[0] >> g.map.NSTART[1] >> g.map.NSTART[2];
    in >> word >> g.map.NSTEP[0] >> g.map.NSTEP[1] >> g.map.NSTEP[2];
    in >> word >> g.map.RHOMIN >> g.map.RHOMAX;
    g.map.RHORNG = g.map.RHOMAX - g.map.RHOMIN;
    std::size_t n = 0;
    in >> word >> n;
    g.map.MAPVAL.resize(n);
    for (auto& v : g.map.MAPVAL) in >> v;
    in >> word >> n;
    g.points.resize(n);
    for (auto& p : g.points) in >> p.p[0] >> p.p[1] >> p.p[2] >> p.rho;
    if (!in) break;
    groups.push_back(std::move(g));
  }
  return groups;
}

// Samples m through ops with sampler s, which keeps what it remembers from
// earlier maps, as the one sampler of a run does.
int sample_at(MapSampler& s, const MapStore& m, const SymmetryOps& ops, const Vec3& p, float& rho, int order = 1) {
  s.use_map(m, ops);
  return s.SAMPLEMAP(p, rho, order);
}

// Trilinear against section_golden.txt, tricubic (Catmull-Rom) against
// tricubic_golden.txt (tools/tricubic_golden.py: numpy, checked with gemmi),
// whose small boxes make most points need grid points found through the symmetry.
struct GoldenCase {
  const char* file;
  int order;
  friend std::ostream& operator<<(std::ostream& os, const GoldenCase& c) {
    return os << c.file << " at order " << c.order;
  }
};

class GoldenSampling : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenSampling, MatchesFullCellInterpolationThroughSymmetry) {
  const int order = GetParam().order;
  const std::vector<GoldenGroup> groups = load_golden(GetParam().file);
  ASSERT_EQ(groups.size(), 7u) << "golden file missing or unreadable";
  // One sampler for every map, as in a run: what it remembers from one map
  // (an operator number beyond the next group's count, say) must not matter.
  MapSampler shared;
  for (const GoldenGroup& g : groups) {
    SCOPED_TRACE(g.symbol);
    std::ostringstream console;
    SymmetryOps ops;
    SGDECODE(g.symbol, ops, console);
    ASSERT_NE(ops.IUNIQ, 4);
    const float tol = 2.0f * g.map.RHORNG / 65534.0f;  // two steps of the 16-bit store
    MapSampler fresh;
    // Forwards with a fresh sampler, backwards with the shared one: the
    // remembered operator changes which equivalent is tried first, never the density.
    for (std::size_t k = 0; k < g.points.size(); ++k) {
      for (int pass = 0; pass < 2; ++pass) {
        const GoldenPoint& pt = g.points[pass == 0 ? k : g.points.size() - 1 - k];
        float rho = -99;
        const int status = sample_at(pass == 0 ? fresh : shared, g.map, ops, pt.p, rho, order);
        EXPECT_EQ(status, 0) << pt.p[0] << ' ' << pt.p[1] << ' ' << pt.p[2];
        EXPECT_NEAR(rho, pt.rho, tol) << pt.p[0] << ' ' << pt.p[1] << ' ' << pt.p[2];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, GoldenSampling,
                         ::testing::Values(GoldenCase{"section_golden.txt", 1}, GoldenCase{"tricubic_golden.txt", 3}),
                         [](const auto& info) { return info.param.order == 1 ? "Trilinear" : "Tricubic"; });

// ---------------------------------------------------------------------------
// Small hand-made maps.

// An 8-division cell (grid nodes are exact binary fractions) storing
// x 0..1/2, all of y and z, with distinct values at every node.
MapStore half_x_map() {
  MapStore m;
  m.NDIV = {8, 8, 8};
  m.NSTART = {0, 0, 0};
  m.NSTEP = {5, 9, 9};
  m.RHOMIN = -2.0f;
  m.RHOMAX = 6.0f;
  m.RHORNG = 8.0f;
  m.MAPVAL.resize(5 * 9 * 9);
  for (std::size_t e = 0; e < m.MAPVAL.size(); ++e) m.MAPVAL[e] = static_cast<int16_t>(e * 73 % 60000 - 30000);
  return m;
}

int16_t stored(const MapStore& m, int x, int y, int z) {
  return m.MAPVAL[static_cast<std::size_t>(x + m.NSTEP[0] * (y + m.NSTEP[1] * z))];
}

SymmetryOps group(const char* symbol) {
  std::ostringstream console;
  SymmetryOps ops;
  SGDECODE(symbol, ops, console);
  return ops;
}

// Both orders pass through the stored values: a point on a grid node reads it
// exactly, and one on the last stored planes reads nothing beyond them.
class BothOrders : public ::testing::TestWithParam<int> {};

TEST_P(BothOrders, GridNodesAndLatticeTranslations) {
  const int order = GetParam();
  const MapStore m = half_x_map();
  const SymmetryOps p1 = group("P 1");
  MapSampler s;
  struct Case {
    Vec3 p;
    int x, y, z;  // the stored node it must return exactly
  } cases[] = {
      {{0.25f, 0.5f, 0.125f}, 2, 4, 1},
      {{1.25f, 0.5f, 0.125f}, 2, 4, 1},        // x + 1
      {{-6.75f, 3.5f, -7.875f}, 2, 4, 1},      // far outside the cell
      {{0.5f, 1.0f, 0.0f}, 4, 0, 0},           // on the last stored x plane
      {{0.5f, 0.875f, 0.875f}, 4, 7, 7},       // last planes of all axes: no corner beyond
      {{4194304.5f, 0.0f, 0.0f}, 4, 0, 0},     // 2^22 + 1/2: far beyond the exact range of x NDIV
  };
  for (const Case& c : cases) {
    float rho = -99;
    EXPECT_EQ(sample_at(s, m, p1, c.p, rho, order), 0);
    EXPECT_EQ(rho, m.density(stored(m, c.x, c.y, c.z))) << c.p[0] << ' ' << c.p[1] << ' ' << c.p[2];
  }
  // Halfway between two nodes along z: their mean, or the Catmull-Rom
  // weights -1/16, 9/16, 9/16, -1/16 of the four nodes along z.
  float rho = 0;
  ASSERT_EQ(sample_at(s, m, p1, {0.25f, 0.5f, 3.0f + 0.1875f}, rho, order), 0);
  const float z0 = stored(m, 2, 4, 0), z1 = stored(m, 2, 4, 1), z2 = stored(m, 2, 4, 2), z3 = stored(m, 2, 4, 3);
  const float d = order == 1 ? 0.5f * (z1 + z2) : (9.0f * (z1 + z2) - z0 - z3) / 16.0f;
  EXPECT_NEAR(rho, m.density(d), 1e-5f);
}

TEST_P(BothOrders, InversionFindsTheOtherHalf) {
  const int order = GetParam();
  // x = 0.75 lies outside the stored half; only -x = 0.25 is inside.
  const MapStore m = half_x_map();
  const Vec3 p{0.75f, 0.25f, 0.625f};
  float rho = -99;
  MapSampler s;
  EXPECT_EQ(sample_at(s, m, group("P -1"), p, rho, order), 0);
  EXPECT_EQ(rho, m.density(stored(m, 2, 6, 3)));  // (0.25, 0.75, 0.375)
  // The same map read as a Patterson (translations zeroed, inversion set).
  SymmetryOps patt = group("P 21 21 21");
  patt.ICENTR = 1;
  for (int k = 0; k < patt.NOPS; ++k)
    for (int i = 0; i < 3; ++i) patt.SYMOP[k][9 + i] = 0;
  EXPECT_EQ(sample_at(s, m, patt, p, rho, order), 0);
  EXPECT_EQ(sample_at(s, m, group("P 1"), p, rho, order), 1);
  EXPECT_EQ(rho, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(SampleMap, BothOrders, ::testing::Values(1, 3),
                         [](const auto& info) { return info.param == 1 ? "Trilinear" : "Tricubic"; });

// A polynomial of up to second degree in each grid coordinate (so also every
// cubic without x^3, y^3 or z^3 terms: x*y*z, x*x*y, y*z*z) is what
// Catmull-Rom follows exactly; stored as whole 16-bit values with
// RHOMIN = -32767 and RHORNG = 65534, so that the density is the stored value.
float poly(float x, float y, float z) {
  return 3 * x * x * y - 2 * x * y * z + y * z * z + 5 * x * x - 4 * y * y + 7 * z * x - 9 * y + 11 * z - 300;
}

MapStore poly_map() {
  MapStore m;
  m.NDIV = {40, 40, 40};
  m.NSTART = {3, -5, 2};  // a box of the P 1 cell, not the whole of it
  m.NSTEP = {12, 10, 11};
  m.RHOMIN = -32767, m.RHOMAX = 32767, m.RHORNG = 65534;
  for (int z = 0; z < m.NSTEP[2]; ++z)
    for (int y = 0; y < m.NSTEP[1]; ++y)
      for (int x = 0; x < m.NSTEP[0]; ++x)
        m.MAPVAL.push_back(static_cast<int16_t>(poly(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z))));
  return m;
}

TEST(SampleMap, TricubicFollowsACubicExactlyInsideTheMap) {
  const MapStore m = poly_map();
  const SymmetryOps p1 = group("P 1");
  MapSampler s;
  // Off-node points whose 4x4x4 grid points all lie in the box: g in [1, NSTEP-2).
  const float gs[][3] = {{1.3f, 1.7f, 2.2f}, {5.5f, 4.25f, 6.75f}, {9.9f, 7.1f, 8.6f}, {2.01f, 3.5f, 1.05f},
                         {7.0f, 2.6f, 5.4f}};
  for (const auto& g : gs) {
    Vec3 p;
    for (int k = 0; k < 3; ++k) p[k] = (static_cast<float>(m.NSTART[k]) + g[k]) / static_cast<float>(m.NDIV[k]);
    float cubic = 0, linear = 0;
    ASSERT_EQ(sample_at(s, m, p1, p, cubic, 3), 0);
    ASSERT_EQ(sample_at(s, m, p1, p, linear, 1), 0);
    const float expected = poly(g[0], g[1], g[2]);
    // The stored values reach a few thousand; single precision there is about 1e-3.
    EXPECT_NEAR(cubic, expected, 0.03f) << g[0] << ' ' << g[1] << ' ' << g[2];
    EXPECT_GT(std::fabs(linear - expected), 0.25f) << "not a point between grid nodes";
  }
}

TEST(SampleMap, TricubicNearAnOpenFaceIsTrilinear) {
  // The P 1 box holds no equivalent of the grid points beyond its faces, so
  // a point within one grid step of a face is interpolated trilinearly;
  // points on a face plane need nothing beyond it and stay tricubic.
  const MapStore m = poly_map();
  const SymmetryOps p1 = group("P 1");
  MapSampler s;
  struct Case {
    float g[3];
    bool cubic;
  } cases[] = {
      {{0.5f, 4.5f, 4.5f}, false},   // below the first x plane
      {{10.5f, 4.5f, 4.5f}, false},  // the last x interval
      {{4.5f, 8.25f, 4.5f}, false},  // the last y interval
      {{4.5f, 4.5f, 0.75f}, false},  // the first z interval
      {{0.0f, 4.5f, 4.5f}, true},    // on the first x plane
      {{4.5f, 9.0f, 4.5f}, true},    // on the last y plane
      {{1.5f, 1.5f, 8.5f}, true},    // all four grid points along each axis inside
  };
  for (const Case& c : cases) {
    Vec3 p;
    for (int k = 0; k < 3; ++k) p[k] = (static_cast<float>(m.NSTART[k]) + c.g[k]) / static_cast<float>(m.NDIV[k]);
    float cubic = 0, linear = 0;
    ASSERT_EQ(sample_at(s, m, p1, p, cubic, 3), 0);
    ASSERT_EQ(sample_at(s, m, p1, p, linear, 1), 0);
    if (c.cubic) {
      EXPECT_NEAR(cubic, poly(c.g[0], c.g[1], c.g[2]), 0.03f) << c.g[0] << ' ' << c.g[1] << ' ' << c.g[2];
    } else {
      EXPECT_EQ(cubic, linear) << c.g[0] << ' ' << c.g[1] << ' ' << c.g[2];
    }
  }
}

TEST(SampleMap, OffTheMapAndUnusableInput) {
  const MapStore good = half_x_map();
  const SymmetryOps p1 = group("P 1");
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MapSampler s;
  for (const Vec3& p : {Vec3{0.625f, 0, 0}, Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{0, 0, -inf}}) {
    float rho = -99;
    EXPECT_EQ(sample_at(s, good, p1, p, rho), 1) << p[0] << ' ' << p[1] << ' ' << p[2];
    EXPECT_EQ(rho, 0.0f);
  }
  // Any finite coordinate lands somewhere in the cell, even one whose product
  // with NDIV overflows: on a map of the whole cell it is always found.
  MapStore whole = good;
  whole.NSTEP = {9, 9, 9};
  whole.MAPVAL.assign(9 * 9 * 9, 100);
  for (float x : {1.0e30f, -3.3e38f, 16777217.0f, -8388609.5f}) {
    float rho = -99;
    EXPECT_EQ(sample_at(s, whole, p1, {x, 0.3f, -x}, rho), 0) << x;
    EXPECT_EQ(rho, whole.density(100));
  }
  // Before the first map nothing is on the map.
  {
    MapSampler none;
    float rho = -99;
    EXPECT_EQ(none.SAMPLEMAP({0.25f, 0.5f, 0.5f}, rho), 1);
    EXPECT_EQ(rho, 0.0f);
  }
  // A store whose counts do not fit its values, or an empty grid, is never read.
  MapStore short_store = good;
  short_store.MAPVAL.resize(good.MAPVAL.size() - 1);
  MapStore no_grid = good;
  no_grid.NDIV[1] = 0;
  for (const MapStore* m : {&short_store, &no_grid}) {
    float rho = -99;
    EXPECT_EQ(sample_at(s, *m, p1, {0.25f, 0.5f, 0.5f}, rho), 1);
    EXPECT_EQ(rho, 0.0f);
  }
}

// ---------------------------------------------------------------------------
// Orientation.

using Talk = testing::TypedDialogue;

struct OrientationCase {
  const char* typed;
  Vec3 u0, v0;    // values before the questions
  Vec3 u, v;      // accepted values
  const char* message;  // console line before the second round, or ""
};

TEST(OrientationVectors, ShortestLengthIsTheCallersAndCollinearIsExact) {
  struct Case {
    Vec3 u, v;
    float min_length2;
    VectorCheck expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{0.03f, 0, 0}, {0, 0.1f, 0}, 0.0f, VectorCheck::usable},          // a typed direction of any scale
      {{0.03f, 0, 0}, {0, 0.1f, 0}, 0.001f, VectorCheck::u_too_short},   // two atoms on one site
      {{0.1f, 0, 0}, {0, 0.03f, 0}, 0.001f, VectorCheck::v_too_short},
      {{1, 1, 1}, {-2, -2, -2}, 0.0f, VectorCheck::collinear},
      {{1, 0, 0}, {1, 1e-3f, 0}, 0.0f, VectorCheck::usable},             // nearly, but not, along u
      {{nan, 0, 0}, {0, 1, 0}, 0.0f, VectorCheck::u_too_short},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_orientation_vectors(c.u, c.v, c.min_length2), c.expected)
        << c.u[0] << ' ' << c.v[1] << ' ' << c.min_length2;
}

TEST(AskOrientation, ChecksAndKeeps) {
  const OrientationCase cases[] = {
      {"1 0 0 0 0 1\n", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, ""},
      {"1 0 0 2 0 0\n1 0 0 0 1 0\n", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, " Vectors are collinear"},
      {"1 1 1 -2 -2 -2\n1 1 1 0 1 0\n", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, " Vectors are collinear"},
      {"0 0 0 0 1 0\n1 0 0 0 1 0\n", {5, 5, 5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, " U vector has zero length"},
      {"1 0 0 0 0 0\n1 0 0 0 1 0\n", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, " V vector has zero length"},
      // A lone comma keeps a component, so only the changed ones need typing.
      {",,,,,0.5\n", {1, 2, 3}, {0, 1, 0}, {1, 2, 3}, {0, 1, 0.5f}, ""},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Talk t(c.typed);
    Vec3 u = c.u0, v = c.v0;
    ask_orientation(t.d, u, v);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
    const std::string out = t.out.str();
    EXPECT_EQ(out.rfind(" X,Y,Z components of \"U\" vector for plot >", 0), 0u) << out;
    if (*c.message) {
      EXPECT_NE(out.find(std::string(c.message) + "\n X,Y,Z components of \"U\" vector for plot >"),
                std::string::npos) << out;
    } else {
      EXPECT_EQ(out, " X,Y,Z components of \"U\" vector for plot >") << out;
    }
  }
  // The remaining five questions are asked with their own prompts.
  Talk t("1\n0\n0\n0\n1\n0\n");
  Vec3 u{}, v{};
  ask_orientation(t.d, u, v);
  EXPECT_EQ(t.out.str(),
            " X,Y,Z components of \"U\" vector for plot > Y,Z components of \"U\" vector >"
            " Z component of \"U\" vector > X,Y,Z components of \"V\" vector for plot >"
            " Y,Z components of \"V\" vector > Z component of \"V\" vector >");
}

struct CellCase {
  Vec3 abc, angles, u, v;
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << "cell " << c.abc[0] << ' ' << c.abc[1] << ' ' << c.abc[2] << ' ' << c.angles[0] << ' ' << c.angles[1]
      << ' ' << c.angles[2];
}

class Orient : public ::testing::TestWithParam<CellCase> {};

// Columns orthonormal under the metric, right-handed, the first along u and
// the third normal to both u and v.
TEST_P(Orient, OrthonormalRightHandedFrame) {
  const CellCase& c = GetParam();
  std::ostringstream console;
  const Mat3 m = ORIENT(c.u, c.v, c.abc, c.angles, console);
  EXPECT_EQ(console.str(), "");
  const Mat3 g = cell_metric(c.abc, c.angles);
  auto col = [&m](int k) { return Vec3{m[3 * k], m[3 * k + 1], m[3 * k + 2]}; };
  auto dot = [&g](const Vec3& a, const Vec3& b) {
    Vec3 ag{};
    VECMAT(a, g, ag);
    return VECDOT(ag, b);
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(col(i), col(j)), i == j ? 1.0f : 0.0f, 2e-5f) << i << j;
  // Fractional components of a right-handed set in a right-handed cell have a positive determinant.
  EXPECT_GT(MATDET(m), 0.0f);
  const float ulen = std::sqrt(dot(c.u, c.u));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[r], c.u[r] / ulen, 1e-6f);
  EXPECT_NEAR(dot(col(2), c.u), 0.0f, 1e-4f);
  EXPECT_NEAR(dot(col(2), c.v), 0.0f, 1e-4f);
  EXPECT_GT(dot(col(1), c.v), 0.0f);  // vertical axis on v's side of u
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Orient,
    ::testing::Values(CellCase{{10, 10, 10}, {90, 90, 90}, {1, 0, 0}, {0, 1, 0}},
                      CellCase{{5.1f, 6.3f, 7.2f}, {90, 104.5f, 90}, {1, 0, 0}, {0, 0, 1}},
                      CellCase{{5, 5, 10}, {90, 90, 120}, {1, 1, 0}, {0, 0, 1}},
                      CellCase{{6.1f, 7.4f, 8.2f}, {78, 95.5f, 112}, {1, -2, 0.5f}, {0.3f, 1, 2}},
                      CellCase{{7.39f, 9.42f, 6.81f}, {90, 90, 90}, {0, 0, 1}, {1, 0, 0}}),
    testing::Printed{});

TEST(Orient, MonoclinicVerticalIsPerpendicularToA) {
  // u along a, v along c with beta = 110: the vertical plot axis is the
  // direction in the a-c plane perpendicular to a (not c itself), the normal
  // is along b (a x c points along -b).
  const Vec3 abc{5, 6, 7}, ang{90, 110, 90};
  std::ostringstream console;
  const Mat3 m = ORIENT({1, 0, 0}, {0, 0, 1}, abc, ang, console);
  const float b = 6, sinb = std::sin(110 * kDegree), cosb = std::cos(110 * kDegree);
  const float expected[9] = {1.0f / 5, 0, 0,                                  // a / |a|
                             -cosb / (5 * sinb), 0, 1.0f / (7 * sinb),        // in-plane, perpendicular to a
                             0, -1.0f / b, 0};                                // along -b
  for (int e = 0; e < 9; ++e) EXPECT_NEAR(m[e], expected[e], 1e-6f) << e;
}

// ---------------------------------------------------------------------------
// The section grid.

struct GridCase {
  float halfsize, gridstep;
  bool accepted;
  int K;
  float step;
  std::string message;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << "HALFSIZE " << c.halfsize << " GRIDSTEP " << c.gridstep; }

class GridSize : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridSize, HalfWidthStepAndLimit) {
  const GridCase& c = GetParam();
  ViewerSettings s;
  s.HALFSIZE = c.halfsize;
  s.GRIDSTEP = c.gridstep;
  MapStore m = half_x_map();
  const SymmetryOps p1 = group("P 1");
  MapSampler sampler;
  sampler.use_map(m, p1);
  SectionGrid grid;
  std::ostringstream console;
  EXPECT_EQ(fill_section_grid(s, sampler, grid, console), c.accepted);
  EXPECT_EQ(console.str(), c.message);
  if (c.accepted) {
    EXPECT_EQ(grid.K, c.K);
    EXPECT_EQ(grid.Np, 2 * c.K + 1);
    EXPECT_NEAR(grid.step, c.step, 5e-5f);
    EXPECT_EQ(grid.values.size(), static_cast<std::size_t>(grid.Np) * grid.Np);
  }
}

const std::string kTooMany = " **** Too many grid points - increase grid size or reduce map scale ***\n";
const std::string kNoWidth = " **** Map size is less than half the grid interval - nothing to plot ***\n";

INSTANTIATE_TEST_SUITE_P(
    Sizes, GridSize,
    ::testing::Values(GridCase{5.0f, 0.3f, true, 17, 0.2941f, ""},      // 16.67 rounds up
                      GridCase{21.0f, 0.3f, true, 70, 0.3f, ""},        // 141 x 141 = 19881
                      GridCase{21.3f, 0.3f, true, 71, 0.3f, ""},        // 143 x 143, beyond the old fixed area
                      GridCase{150.0f, 0.3f, true, 500, 0.3f, ""},      // 1001 x 1001 = 1002001
                      GridCase{150.2f, 0.3f, false, 0, 0,               // 1003 x 1003
                               kTooMany + " Largest map size - center to edge - for grid interval 0.300 A is   150.00 A\n"},
                      GridCase{1000.0f, 1.0f, false, 0, 0,
                               kTooMany + " Largest map size - center to edge - for grid interval 1.000 A is   500.00 A\n"},
                      GridCase{0.15f, 0.3f, true, 1, 0.15f, ""},        // exactly one half: up
                      GridCase{0.1f, 0.3f, false, 0, 0, kNoWidth},
                      GridCase{0.0f, 0.3f, false, 0, 0, kNoWidth},
                      GridCase{5.0f, 0.0f, false, 0, 0,
                               kTooMany + " Largest map size - center to edge - for grid interval 0.000 A is     0.00 A\n"},
                      GridCase{-5.0f, -0.3f, false, 0, 0, kNoWidth},
                      GridCase{std::numeric_limits<float>::quiet_NaN(), 0.3f, false, 0, 0, kNoWidth}),
    testing::Printed{});

class SectionOrder : public ::testing::TestWithParam<int> {};

TEST_P(SectionOrder, PointsSampledInThePlotFrame) {
  // A tilted section through the half-x map: every value is SAMPLEMAP at
  // CENTER + PLOTMAT (x, y, HEIGHT) at the settings' order; points beyond the
  // stored half are 0 and count for lowest.
  const int order = GetParam();
  MapStore m = half_x_map();
  for (auto& v : m.MAPVAL) v = static_cast<int16_t>(std::abs(v) / 2 + 1000);  // all densities above 0
  const SymmetryOps p1 = group("P 1");
  ViewerSettings s;
  s.CENTER = {0.4f, 0.3f, 0.6f};
  s.HALFSIZE = 4.0f;
  s.GRIDSTEP = 0.5f;
  s.HEIGHT = 0.7f;
  s.INTERP = order;
  const Vec3 abc{8, 9, 10}, ang{90, 100, 90};
  std::ostringstream console;
  s.PLOTMAT = ORIENT({1, 1, 0}, {0, 0, 1}, abc, ang, console);
  MapSampler sampler, check;
  SectionGrid grid;
  sampler.use_map(m, p1);
  ASSERT_TRUE(fill_section_grid(s, sampler, grid, console));
  ASSERT_EQ(grid.K, 8);
  int off = 0;
  float lo = 1e30f, hi = -1e30f;
  for (int j = 0; j < grid.Np; ++j)
    for (int i = 0; i < grid.Np; ++i) {
      const float x = static_cast<float>(i - grid.K) * grid.step, y = static_cast<float>(j - grid.K) * grid.step;
      Vec3 p;
      for (int r = 0; r < 3; ++r)
        p[r] = s.CENTER[r] + s.PLOTMAT[r] * x + s.PLOTMAT[r + 3] * y + s.PLOTMAT[r + 6] * s.HEIGHT;
      float rho = 0;
      off += sample_at(check, m, p1, p, rho, order);
      const float v = grid.values[static_cast<std::size_t>(i + grid.Np * j)];
      EXPECT_NEAR(v, rho, 1e-4f) << i << ',' << j;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_GT(off, 0);
  EXPECT_LT(off, grid.Np * grid.Np);
  EXPECT_EQ(grid.lowest, 0.0f);
  EXPECT_EQ(grid.lowest, lo);
  EXPECT_EQ(grid.highest, hi);
}

INSTANTIATE_TEST_SUITE_P(SectionGrid, SectionOrder, ::testing::Values(1, 3),
                         [](const auto& info) { return info.param == 1 ? "Trilinear" : "Tricubic"; });

}  // namespace
}  // namespace vesk
