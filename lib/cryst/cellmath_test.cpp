// Tests of the cell metrics and the vector / matrix routines.
#include "cryst/cellmath.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk {
namespace {

// Each cross coefficient is used once with no factor of 2, because p[3] to p[5] already hold the
// doubled off-diagonal terms. For (1,-2,3) the weights on p are 1, 4, 9, -2, 3 and -6.
float inv_d2(const std::array<float, 6>& p, int h, int k, int l) {
  return p[0] * h * h + p[1] * k * k + p[2] * l * l + p[3] * h * k + p[4] * h * l + p[5] * k * l;
}

TEST(CellMetric, CubicCell) {
  std::array<float, 6> p{};
  float v = 0;
  CELMET({10, 10, 10}, {90, 90, 90}, p, v);
  EXPECT_NEAR(v, 1000.0f, 1e-3f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], 0.01f, 1e-7f);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(p[k], 0.0f, 1e-8f);
}

TEST(CellMetric, HexagonalCell) {
  std::array<float, 6> p{};
  float v = 0;
  CELMET({5, 5, 10}, {90, 90, 120}, p, v);
  // The expected volume is a*b*c*sin(gamma) = 5*5*10*sin(120), about 216.506.
  EXPECT_NEAR(v, 216.50635f, 2e-3f);
  // 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2
  const float a = 4.0f / 75.0f;
  EXPECT_NEAR(p[0], a, 1e-6f);
  EXPECT_NEAR(p[1], a, 1e-6f);
  EXPECT_NEAR(p[2], 0.01f, 1e-7f);
  EXPECT_NEAR(p[3], a, 1e-6f);
  // The sign gets its own check: gamma = 120 gives a reciprocal angle of 60, so the hk term is
  // +2*a*b*cos(60) in reciprocal lengths and equals p[0].
  EXPECT_GT(p[3], 0.0f);
  EXPECT_NEAR(p[4], 0.0f, 1e-7f);
  EXPECT_NEAR(p[5], 0.0f, 1e-7f);
}

// A triclinic cell with every angle different catches a swapped angle or a
// wrongly paired off-diagonal term; references from gemmi's UnitCell.
TEST(CellMetric, TriclinicCellMatchesIndependentReference) {
  std::array<float, 6> p{};
  float v = 0;
  CELMET({5.1f, 6.2f, 7.3f}, {81, 86, 97}, p, v);
  EXPECT_NEAR(v, 225.35409f, 2e-3f);
  struct Case {
    int h, k, l;
    double ref;
  };
  // The first three rows isolate A, B and C, and the next three add one cross term each: 0.075321
  // - 0.039349 - 0.027160 leaves D, about 0.00881. The last row mixes all six with different
  // weights and signs.
  const Case cases[] = {{1, 0, 0, 0.039349395648493574}, {0, 1, 0, 0.02716043775605797},
                        {0, 0, 1, 0.019395200078058325}, {1, 1, 0, 0.07532123080521567},
                        {1, 0, 1, 0.05373858962512748},  {0, 1, 1, 0.03890903519218955},
                        {1, -2, 3, 0.3357867501212094}};
  for (const Case& c : cases) {
    // The tolerance has an absolute part and a part that grows with the value: about 2.04e-6 for
    // the smallest reference and 2.7e-6 for the largest.
    EXPECT_NEAR(inv_d2(p, c.h, c.k, c.l), c.ref, 2e-6 * (1 + c.ref)) << c.h << c.k << c.l;
  }
}

TEST(CellMetric, FlatCellGivesZeroVolumeAndKeepsCoefficients) {
  // Recognisable starting values show that p is left untouched, while v = -1 shows that the zero
  // volume is really written. An edge a = 0 clears the first row and column of the metric, so its
  // determinant is exactly 0.
  std::array<float, 6> p{1, 2, 3, 4, 5, 6};
  float v = -1;
  CELMET({0, 5, 5}, {90, 90, 90}, p, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(p, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(Matrix, InverseTimesMatrixIsIdentityAndMayOverwrite) {
  // Column by column: a non-symmetric matrix shows a transposed inverse.
  const Mat3 m{2, 1, 0, -1, 3, 2, 4, 0, 1};
  std::ostringstream console;
  Mat3 r{};
  MATINV(m, r, console);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += mat_el(m, i, k) * mat_el(r, k, j);
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
    }
  }
  Mat3 inplace = m;
  MATINVP(inplace, console);
  // Exact equality holds the in-place inverse to the same bits as the separate one, so no element
  // may be overwritten before its last use.
  EXPECT_EQ(inplace, r);
  EXPECT_EQ(console.str(), "");
  EXPECT_FLOAT_EQ(MATDET(m), 2 * (3 * 1 - 0 * 2) - (-1) * (1 * 1 - 0 * 0) + 4 * (1 * 2 - 3 * 0));
}

TEST(Matrix, SingularMatrixIsReportedOnceAndGivesZeros) {
  std::ostringstream console;
  Mat3 r{};
  // The fill with 7 proves that the zeros are written by MATINV. The cofactors of a zero matrix
  // are 0, and 0 divided by 1e-30 stays 0.
  r.fill(7);
  MATINV(Mat3{}, r, console);
  EXPECT_EQ(console.str(), " Matrix is SINGULAR.  Determinant set to 1.0E-30\n");
  EXPECT_EQ(r, Mat3{});
}

TEST(Matrix, TinyDeterminantIsRaisedToTheFloorSilently) {
  struct Case {
    float d00;
    float inv00, inv11;
  };
  // det = d00; the cofactors are 1 and d00.
  const Case cases[] = {{1e-35f, 1e30f, 1e-5f}, {-1e-35f, -1e30f, 1e-5f}, {1e-20f, 1e20f, 1.0f}};
  for (const Case& c : cases) {
    std::ostringstream console;
    Mat3 r{};
    // For d00 = -1e-35 the determinant becomes -1e-30, keeping its sign: r[0] = 1/-1e-30 = -1e30
    // and r[4] = -1e-35/-1e-30 = 1e-5. The 1e-20 case lies above the floor and is inverted
    // unchanged.
    MATINV(Mat3{c.d00, 0, 0, 0, 1, 0, 0, 0, 1}, r, console);
    EXPECT_EQ(console.str(), "");
    EXPECT_FLOAT_EQ(r[0], c.inv00) << c.d00;
    EXPECT_FLOAT_EQ(r[4], c.inv11) << c.d00;
  }
}

TEST(Vector, RowVectorTimesMatrix) {
  const Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};  // columns (1,2,3), (4,5,6), (7,8,9)
  Vec3 y{};
  VECMAT({1, 0, 0}, m, y);
  EXPECT_EQ(y, (Vec3{1, 4, 7}));  // the first row of M
  VECMAT({1, 1, 1}, m, y);
  EXPECT_EQ(y, (Vec3{6, 15, 24}));  // column sums
}

TEST(Vector, ProductsAndAliasing) {
  Vec3 u{1, 0, 0};
  // Output and first operand are the same vector. Storing the x component 0 early would turn the z
  // component 1*1 - 0*0 into 0.
  VECCRS(u, {0, 1, 0}, u);
  EXPECT_EQ(u, (Vec3{0, 0, 1}));
  Vec3 w{1, 2, 3};
  VECADD(w, w, w);
  EXPECT_EQ(w, (Vec3{2, 4, 6}));
  VECSUB(w, {1, 1, 1}, w);
  EXPECT_EQ(w, (Vec3{1, 3, 5}));
  VECSCL(w, -2, w);
  EXPECT_EQ(w, (Vec3{-2, -6, -10}));
  EXPECT_FLOAT_EQ(VECDOT({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_FLOAT_EQ(VECLEN({3, 4, 12}), 13.0f);
  Vec3 c{};
  VECCPY(w, c);
  EXPECT_EQ(c, w);
}

TEST(Vector, NormaliseKeepsZeroVector) {
  Vec3 z{0, 0, 0};
  float len = -1;
  VECNRM(z, len);
  // The length must be written even for a zero vector; only the division is skipped.
  EXPECT_EQ(len, 0.0f);
  EXPECT_EQ(z, (Vec3{0, 0, 0}));
  Vec3 u{0, 3, 4};
  VECNRM(u, len);
  EXPECT_FLOAT_EQ(len, 5.0f);
  EXPECT_FLOAT_EQ(u[1], 0.6f);
  EXPECT_FLOAT_EQ(u[2], 0.8f);
}

TEST(Metric, PackedSymmetricMatrix) {
  const Mat3 s{1, 2, 3, 2, 4, 5, 3, 5, 6};
  std::array<float, 6> p{};
  // With half = 0 the pairs are summed, 2+2, 3+3 and 5+5; with half = 1 they return to 2, 3 and 5.
  METPAK(s, p, 0);
  EXPECT_EQ(p, (std::array<float, 6>{1, 4, 6, 4, 6, 10}));
  METPAK(s, p, 1);
  EXPECT_EQ(p, (std::array<float, 6>{1, 4, 6, 2, 3, 5}));
}

TEST(Angles, DegreeFunctions) {
  EXPECT_EQ(ATAN2D(0, 0), 0.0f);
  EXPECT_NEAR(ATAN2D(1, 0), 90.0f, 1e-4f);
  // Both signs matter here: the quotient y/x alone is 1 and would give 45 degrees.
  EXPECT_NEAR(ATAN2D(-1, -1), -135.0f, 1e-4f);
  EXPECT_NEAR(ACOSD(-1), 180.0f, 1e-4f);
  EXPECT_NEAR(ACOSD(0.5f), 60.0f, 1e-4f);
  EXPECT_NEAR(TAND(45), 1.0f, 1e-6f);
  EXPECT_NEAR(TAND(-30), -0.57735f, 1e-5f);
}

}  // namespace
}  // namespace vesk
