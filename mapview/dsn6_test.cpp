// DSN6 files checked with a reader written from the published brick layout.
#include "mapview/dsn6.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/layout.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
namespace fs = std::filesystem;

// A DSN6 file as a model-building program reads it: 512-byte records; the
// header is 256 big-endian 16-bit words; in a brick the byte of point
// b = x + 8y + 64z sits at b+1 for even b and at b-1 for odd b.
struct Dsn6Image {
  std::array<int, 256> header{};
  std::vector<std::array<int, 512>> bricks;  // bytes by point number
};

Dsn6Image read_dsn6(const std::string& path) {
  const std::string bytes = testing::file_bytes(path);
  EXPECT_EQ(bytes.size() % 512, 0u) << "DSN6: file is not whole records";
  Dsn6Image d;
  auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
  if (bytes.size() < 512) {
    ADD_FAILURE() << "DSN6: header is truncated";
    return d;
  }
  for (int w = 0; w < 256; ++w) d.header[w] = static_cast<std::int16_t>(byte(2 * w) << 8 | byte(2 * w + 1));
  for (std::size_t r = 512; r + 512 <= bytes.size(); r += 512) {
    std::array<int, 512> brick{};
    for (int b = 0; b < 512; ++b) brick[b] = byte(r + (b % 2 == 0 ? b + 1 : b - 1));
    d.bricks.push_back(brick);
  }
  return d;
}

// A map store with values spread over the whole 16-bit range, the lowest and
// highest among them.
MapStore test_map(int nx, int ny, int nz, float rhomin = -2.0f, float rhomax = 15.0f) {
  MapStore m;
  m.RHOMIN = rhomin;
  m.RHOMAX = rhomax;
  m.RHORNG = rhomax - rhomin;
  m.NSTEP = {nx, ny, nz};
  m.NDIV = {40, 48, 60};
  m.NSTART = {-3, 0, 5};
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) m.MAPVAL.push_back(static_cast<std::int16_t>((x * 7919 + y * 104729 + z * 1299709) % 65535 - 32767));
  m.MAPVAL.front() = -32767;
  m.MAPVAL.back() = 32767;
  return m;
}

class Dsn6Test : public ::testing::Test {
 protected:
  Dsn6Test() { units_.claim(11, "ABC.EXP"); }

  bool write(const MapStore& map, const Vec3& abc = {10.123f, 20.5f, 30.0f},
             const Vec3& angles = {90.0f, 101.25f, 90.0f}) {
    const std::size_t layer = static_cast<std::size_t>(map.NSTEP[0]) * map.NSTEP[1];
    std::vector<float> section(layer), slab(8 * layer);
    MapFacts facts;
    facts.map_type = "FOBS";
    facts.CELLABC = abc;
    facts.CELLANG = angles;
    return DSN6OUT(units_, 11, facts, map, section, slab, console_);
  }

  TempDir dir_;
  UnitTable units_;
  std::ostringstream console_;
};

TEST_F(Dsn6Test, HeaderHoldsGridCellAndDensityScale) {
  ASSERT_TRUE(write(test_map(10, 10, 10))) << console_.str();
  EXPECT_EQ(console_.str(), " DSN6 map written to ABC_FOBS.DN6: stored box of   10 x   10 x   10 grid points\n");
  const Dsn6Image d = read_dsn6("ABC_FOBS.DN6");
  std::array<int, 256> expected{};
  const int words[19] = {-3, 0, 5, 10, 10, 10, 40, 48, 60, 809, 1640, 2400, 7200, 8100, 7200, 1500, 30, 80, 100};
  std::copy(std::begin(words), std::end(words), expected.begin());
  EXPECT_EQ(d.header, expected);
}

struct BrickCase {
  int nx, ny, nz;
  std::size_t bricks;
  friend void PrintTo(const BrickCase& c, std::ostream* os) { *os << c.nx << "x" << c.ny << "x" << c.nz; }
};

class Dsn6Bricking : public Dsn6Test, public ::testing::WithParamInterface<BrickCase> {};

// Every map point is found in its brick as the scaled byte; everything
// beyond the map edges is zero.
TEST_P(Dsn6Bricking, EveryPointInItsBrickAndZerosBeyond) {
  const BrickCase& c = GetParam();
  const MapStore map = test_map(c.nx, c.ny, c.nz);
  ASSERT_TRUE(write(map)) << console_.str();
  const Dsn6Image d = read_dsn6("ABC_FOBS.DN6");
  ASSERT_EQ(d.bricks.size(), c.bricks);

  const int bx = (c.nx + 7) / 8, by = (c.ny + 7) / 8;
  std::vector<std::array<int, 512>> expected(c.bricks, std::array<int, 512>{});
  const float s8 = 255.0f / 17.0f;  // RHOMIN -2, RHOMAX 15: s8 = 15, p8 = 30
  for (int z = 0; z < c.nz; ++z)
    for (int y = 0; y < c.ny; ++y)
      for (int x = 0; x < c.nx; ++x) {
        const float rho = map.density(map.MAPVAL[x + c.nx * (y + c.ny * z)]);
        const int value = static_cast<int>(s8 * rho + 30.0f);
        expected[(z / 8 * by + y / 8) * bx + x / 8][x % 8 + 8 * (y % 8) + 64 * (z % 8)] = value & 0xFF;
      }
  for (std::size_t r = 0; r < c.bricks; ++r) ASSERT_EQ(d.bricks[r], expected[r]) << "brick " << r;
  // The lowest density gives 0 and the highest 255 or just below.
  EXPECT_EQ(d.bricks.front()[0], 0);
  const int last = c.nx - 1, lasty = c.ny - 1, lastz = c.nz - 1;
  EXPECT_GE(d.bricks.back()[last % 8 + 8 * (lasty % 8) + 64 * (lastz % 8)], 254);
}

INSTANTIATE_TEST_SUITE_P(Dsn6, Dsn6Bricking,
                         ::testing::Values(BrickCase{10, 10, 10, 8},  // 2x2x2 bricks, 2 points at the high edges
                                           BrickCase{4, 4, 16, 2},    // two whole slabs, nothing after them
                                           BrickCase{4, 4, 9, 2},     // a slab of one section at the end
                                           BrickCase{4, 4, 8, 1}, BrickCase{17, 3, 1, 3}),
                         [](const auto& info) {
                           const BrickCase& c = info.param;
                           return std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz);
                         });

TEST_F(Dsn6Test, AnExistingFileIsReplaced) {
  {
    std::ofstream old("ABC_FOBS.DN6", std::ios::binary);
    old << std::string(100000, 'x');
  }
  ASSERT_TRUE(write(test_map(10, 10, 10))) << console_.str();
  EXPECT_EQ(fs::file_size("ABC_FOBS.DN6"), 9u * 512u);
  EXPECT_EQ(read_dsn6("ABC_FOBS.DN6").header[3], 10);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "a temporary file is left";
}

// Values that a 16-bit header word cannot hold are refused before any file
// is made.
struct RefusedCase {
  const char* label;
  MapStore map;
  Vec3 abc;
  const char* message;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }
};

class Dsn6Refusal : public Dsn6Test, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Dsn6Refusal, NothingIsWritten) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(write(c.map, c.abc));
  EXPECT_THAT(console_.str(), HasSubstr(" *** ERROR - DSN6 file ABC_FOBS.DN6 not written: "));
  EXPECT_THAT(console_.str(), HasSubstr(c.message));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

MapStore with_divisions(MapStore m, int n) {
  m.NDIV[2] = n;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Dsn6, Dsn6Refusal,
    ::testing::Values(RefusedCase{"LongCellEdge", test_map(4, 4, 4), {10.0f, 410.0f, 5.0f},
                                  "the cell length word, 32800, does not fit in 16 bits ***"},
                      // Held at s8 = 327.67, p8 would be -49152.
                      RefusedCase{"DensityFarFromZero", test_map(4, 4, 4, 150.0f, 150.5f), {10, 10, 10},
                                  "density offset"},
                      RefusedCase{"FineGrid", with_divisions(test_map(4, 4, 4), 40000), {10, 10, 10},
                                  "grid division"}),
    [](const auto& info) { return std::string(info.param.label); });

// A range too narrow for 255 levels keeps the largest scale the header can
// carry: every byte still decodes to its density as (byte - p8)/(word 16/100).
struct NarrowCase {
  float rhomin, rhomax;
  int p8, levels;
  friend void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.rhomin << " to " << c.rhomax; }
};

class Dsn6Narrow : public Dsn6Test, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(Dsn6Narrow, LargestScaleAndFewerLevels) {
  const NarrowCase& c = GetParam();
  const MapStore map = test_map(9, 5, 3, c.rhomin, c.rhomax);
  ASSERT_TRUE(write(map)) << console_.str();
  EXPECT_EQ(console_.str(),
            format_layout("(' Narrow density range: DSN6 density scale held at 327.67, the map uses',I4,"
                          "' of 256 byte levels')",
                          c.levels) +
                "\n DSN6 map written to ABC_FOBS.DN6: stored box of    9 x    5 x    3 grid points\n");
  const Dsn6Image d = read_dsn6("ABC_FOBS.DN6");
  EXPECT_EQ(d.header[15], 32767);
  EXPECT_EQ(d.header[16], c.p8);
  EXPECT_EQ(d.header[18], 100);
  const float s8 = d.header[15] / 100.0f;
  int lowest = 255, highest = 0;
  for (std::size_t b = 0; b < d.bricks.size(); ++b)
    for (int z = 0; z < 3; ++z)
      for (int y = 0; y < 5; ++y)
        for (int xx = 0; xx < 8; ++xx) {
          const int x = 8 * static_cast<int>(b) + xx;
          if (x >= 9) break;
          const int byte = d.bricks[b][xx + 8 * y + 64 * z];
          const float rho = map.density(map.MAPVAL[x + 9 * (y + 5 * z)]);
          // Truncation loses at most one byte step.
          EXPECT_NEAR((byte - c.p8) / s8, rho, 1.0f / s8 + 1e-5f) << x << " " << y << " " << z;
          lowest = std::min(lowest, byte);
          highest = std::max(highest, byte);
        }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest - lowest + 1, c.levels);
}

INSTANTIATE_TEST_SUITE_P(Dsn6, Dsn6Narrow,
                         ::testing::Values(NarrowCase{1.0f, 1.005f, -328, 2},      // 51000 would not fit
                                           NarrowCase{-0.3f, 0.35f, 98, 213},      // a difference map
                                           // 327.72 would be needed; at 327.67 the lowest density
                                           // gives 0.49 and the highest 255.45: all 256 bytes
                                           NarrowCase{-0.38f, 0.3981f, 125, 256}),
                         [](const auto& info) {
                           return testing::case_name(::testing::PrintToString(info.param.rhomin) + " to " +
                                                     ::testing::PrintToString(info.param.rhomax));
                         });

TEST_F(Dsn6Test, FailedWriteLeavesNoPartialFile) {
  // A folder where the file should go: the finished file cannot take its name.
  fs::create_directories("ABC_FOBS.DN6/inside");
  EXPECT_FALSE(write(test_map(10, 10, 10)));
  EXPECT_THAT(console_.str(), HasSubstr(" *** ERROR - DSN6 file ABC_FOBS.DN6 could not be written ***"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "a temporary file is left";
  EXPECT_TRUE(fs::is_directory("ABC_FOBS.DN6/inside"));
}

TEST(Dsn6, FileNameFollowsTheExperiment) {
  EXPECT_EQ(dsn6_file_name("BENZENE.EXP", "FOBS"), "BENZENE_FOBS.DN6");
  EXPECT_EQ(dsn6_file_name("maps/A.B.EXP", "2FDF"), "maps/A.B_2FDF.DN6");
}

}  // namespace
}  // namespace vesk
