// CCP4/MRC map files checked with a reader written from the MRC-2014 header layout.
#include "mapview/ccp4_export.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "cryst/spacegroup.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"
#include "mapview/section.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
namespace fs = std::filesystem;

struct SymbolCase {
  const char* symbol;
  int number;
  friend void PrintTo(const SymbolCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.symbol)); }
};

class SpaceGroupNumber : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SpaceGroupNumber, AsTheExperimentWritesIt) {
  EXPECT_EQ(ccp4_space_group_number(GetParam().symbol), GetParam().number) << GetParam().symbol;
}

INSTANTIATE_TEST_SUITE_P(
    Ccp4, SpaceGroupNumber,
    ::testing::Values(SymbolCase{"P b c a", 61}, SymbolCase{"P 21/c", 14}, SymbolCase{"P 21/n", 14},
                      SymbolCase{"C 2/c", 15}, SymbolCase{"P 1 1 21/b", 14}, SymbolCase{"P -1", 2},
                      SymbolCase{"R -3 m", 166},    // hexagonal axes
                      SymbolCase{"R -3 c H", 167},  // hexagonal axes, said so
                      SymbolCase{"R 3 m R", 160},   // rhombohedral axes
                      SymbolCase{"R 3 R", 146}, SymbolCase{"P 63/m m c", 194}, SymbolCase{"P -3 m 1", 164},
                      SymbolCase{"F d 3 m", 227},  // origin at the centre, no bar on the three-fold
                      SymbolCase{"P m 3", 200}, SymbolCase{"I a 3 d", 230}, SymbolCase{"P 2 3", 195},
                      SymbolCase{"I -4 3 m", 217}, SymbolCase{"P 42/n", 86}, SymbolCase{"p b c a      ", 61},
                      SymbolCase{"", 0}, SymbolCase{"P", 0}, SymbolCase{"Q 1", 0}, SymbolCase{"P 9 9", 0},
                      SymbolCase{"P 21/c 21 1 1 1", 0}, SymbolCase{"#?! *", 0}),
    [](const auto& info) { return testing::numbered(info.index, info.param.symbol); });

// A map store of nx*ny*nz values on a grid of ndiv, first point nstart, with
// values spread over the 16-bit range.
MapStore box_map(std::array<int, 3> ndiv, std::array<int, 3> nstart, std::array<int, 3> nstep) {
  MapStore m;
  m.RHOMIN = -1.5f;
  m.RHOMAX = 4.0f;
  m.RHORNG = 5.5f;
  m.NDIV = ndiv;
  m.NSTART = nstart;
  m.NSTEP = nstep;
  const int n = nstep[0] * nstep[1] * nstep[2];
  for (int i = 0; i < n; ++i) m.MAPVAL.push_back(static_cast<std::int16_t>((i * 7919) % 65535 - 32767));
  return m;
}

SymmetryOps group(const char* symbol) {
  SymmetryOps ops;
  std::ostringstream quiet;
  SGDECODE(symbol, ops, quiet);
  return ops;
}

struct CellCase {
  const char* label;
  const char* symbol;
  MapStore map;
  friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.label; }
};

class WholeCell : public ::testing::TestWithParam<CellCase> {};

// On a grid of whole binary fractions the sampler's own coordinates are
// exact, so every cell point must carry exactly what it returns there
// (a fresh sampler: the first operation is tried first), 0 where it finds none.
TEST_P(WholeCell, EveryPointAsTheSamplerGivesIt) {
  const CellCase& c = GetParam();
  const SymmetryOps ops = group(c.symbol);
  const std::vector<float> cell = whole_cell_densities(c.map, ops);
  const auto& n = c.map.NDIV;
  ASSERT_EQ(cell.size(), static_cast<std::size_t>(n[0] * n[1] * n[2]));
  int off = 0;
  for (int z = 0; z < n[2]; ++z)
    for (int y = 0; y < n[1]; ++y)
      for (int x = 0; x < n[0]; ++x) {
        MapSampler sampler;
        sampler.use_map(c.map, ops);
        float rho = 0.0f;
        const Vec3 p{static_cast<float>(x) / n[0], static_cast<float>(y) / n[1], static_cast<float>(z) / n[2]};
        off += sampler.SAMPLEMAP(p, rho);
        ASSERT_EQ(cell[x + n[0] * (y + n[1] * z)], rho) << x << " " << y << " " << z;
      }
  // The cases are chosen so that some points have no stored equivalent.
  EXPECT_GT(off, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ccp4, WholeCell,
    ::testing::Values(CellCase{"BoxInP1", "P 1", box_map({16, 8, 8}, {3, 2, 0}, {5, 4, 8})},
                      CellCase{"BoxAcrossTheCellEdge", "P 1", box_map({8, 8, 8}, {-2, 6, 5}, {4, 4, 4})},
                      CellCase{"Orthorhombic", "P b c a", box_map({16, 16, 16}, {0, 0, 0}, {6, 9, 5})},
                      CellCase{"Monoclinic", "P 21/c", box_map({16, 16, 16}, {0, 0, 0}, {12, 5, 9})},
                      CellCase{"Hexagonal", "P 63/m m c", box_map({16, 16, 32}, {0, 0, 0}, {9, 9, 5})},
                      CellCase{"Centred", "C 2/c", box_map({16, 16, 16}, {0, 0, 0}, {6, 9, 5})}),
    [](const auto& info) { return std::string(info.param.label); });

// On a grid of thirds the sampler's coordinates are not exact; a stored point
// on a face of the box must still be found (it must not drop out as 0).
TEST(WholeCell, StoredPointsOnTheBoxFacesKeepTheirValues) {
  const MapStore map = box_map({39, 21, 27}, {5, 7, 9}, {11, 13, 17});
  const SymmetryOps ops = group("P 1");
  const std::vector<float> cell = whole_cell_densities(map, ops);
  for (int z = 0; z < 17; ++z)
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 11; ++x) {
        const float stored = map.density(map.MAPVAL[x + 11 * (y + 13 * z)]);
        ASSERT_EQ(cell[(5 + x) + 39 * ((7 + y) + 21 * (9 + z))], stored) << x << " " << y << " " << z;
      }
}

// A grid that does not suit the symmetry (the 2-fold screw along b on 15
// divisions) leaves such points to the sampler, which interpolates between
// the stored points half a step away.
TEST(WholeCell, GridNotSuitingTheSymmetryIsInterpolated) {
  const MapStore map = box_map({16, 15, 16}, {0, 0, 0}, {16, 8, 8});
  const SymmetryOps ops = group("P 21/c");
  const std::vector<float> cell = whole_cell_densities(map, ops);
  for (int y = 8; y < 15; ++y) {
    // Neither the point nor its inverse is stored; the screw axis places it
    // at y + 7.5 grid steps.
    MapSampler sampler;
    sampler.use_map(map, ops);
    float rho = 0.0f;
    ASSERT_EQ(sampler.SAMPLEMAP({3.0f / 16, static_cast<float>(y) / 15, 5.0f / 16}, rho), 0);
    EXPECT_EQ(cell[3 + 16 * (y + 15 * 5)], rho) << y;
  }
}

// The file as a reader of MRC-2014 sees it: 256 little-endian words, then the
// densities as 32-bit reals, x fastest.
struct Ccp4Image {
  std::vector<std::int32_t> words;
  std::vector<float> data;
  std::string bytes;
  float real(int w) const { return std::bit_cast<float>(words[w - 1]); }
  int word(int w) const { return words[w - 1]; }
};

Ccp4Image read_ccp4(const std::string& path) {
  Ccp4Image m;
  m.bytes = testing::file_bytes(path);
  if (m.bytes.size() < 1024) {
    ADD_FAILURE() << "CCP4: header is truncated";
    return m;
  }
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(m.bytes[at + b]);
    return v;
  };
  for (int w = 0; w < 256; ++w) m.words.push_back(static_cast<std::int32_t>(u32(4 * w)));
  const std::size_t data_at = 1024 + static_cast<std::size_t>(m.word(24));
  for (std::size_t at = data_at; at + 4 <= m.bytes.size(); at += 4) m.data.push_back(std::bit_cast<float>(u32(at)));
  return m;
}

class Ccp4Test : public ::testing::Test {
 protected:
  Ccp4Test() {
    units_.claim(11, "ABC.EXP");
    facts_.map_type = "DELF";
    facts_.CELLABC = {7.39f, 9.42f, 6.81f};
    facts_.CELLANG = {90.0f, 101.5f, 90.0f};
    facts_.title1 = std::string("Benzene test") + std::string(38, ' ') + " DELF" + std::string(11, ' ');
  }
  bool write(const MapStore& map, const char* symbol = "P 21/c") {
    return CCP4OUT(units_, 11, facts_, map, group(symbol), console_);
  }

  TempDir dir_;
  UnitTable units_;
  MapFacts facts_;
  std::ostringstream console_;
};

TEST_F(Ccp4Test, HeaderAndDensitiesOfTheWholeCell) {
  const MapStore map = box_map({16, 8, 12}, {2, 0, 3}, {6, 8, 4});
  ASSERT_TRUE(write(map)) << console_.str();
  EXPECT_EQ(console_.str(), " CCP4/MRC map written to ABC_DELF.ccp4: whole cell of   16 x    8 x   12 grid points\n");
  const Ccp4Image m = read_ccp4("ABC_DELF.ccp4");
  ASSERT_EQ(m.bytes.size(), 1024u + 4u * 16 * 8 * 12);
  const std::vector<int> words = {16, 8, 12, 2, 0, 0, 0, 16, 8, 12};  // NX NY NZ, MODE, NXSTART.., MX MY MZ
  for (int w = 1; w <= 10; ++w) EXPECT_EQ(m.word(w), words[w - 1]) << "word " << w;
  EXPECT_EQ(m.real(11), 7.39f);
  EXPECT_EQ(m.real(12), 9.42f);
  EXPECT_EQ(m.real(13), 6.81f);
  EXPECT_EQ(m.real(14), 90.0f);
  EXPECT_EQ(m.real(15), 101.5f);
  EXPECT_EQ(m.real(16), 90.0f);
  EXPECT_EQ(m.word(17), 1);  // MAPC, MAPR, MAPS: columns along x, rows along y, sections along z
  EXPECT_EQ(m.word(18), 2);
  EXPECT_EQ(m.word(19), 3);
  EXPECT_EQ(m.word(23), 14);  // ISPG
  EXPECT_EQ(m.word(24), 0);   // no symmetry records: the whole cell is there
  EXPECT_EQ(m.bytes.substr(4 * 52, 4), "MAP ");
  EXPECT_EQ(m.bytes.substr(4 * 53, 2), "\x44\x41");  // little-endian machine stamp
  EXPECT_EQ(m.word(56), 2);
  EXPECT_EQ(m.bytes.substr(4 * 56, 160), "Experiment ABC, map type DELF" + std::string(80 - 29, ' ') +
                                             "Benzene test" + std::string(80 - 12, ' '));

  const std::vector<float> expected = whole_cell_densities(map, group("P 21/c"));
  ASSERT_EQ(m.data, expected);
  const auto [lo, hi] = std::minmax_element(expected.begin(), expected.end());
  EXPECT_EQ(m.real(20), *lo);
  EXPECT_EQ(m.real(21), *hi);
  double sum = 0, sum2 = 0;
  for (float v : expected) sum += v;
  const double mean = sum / expected.size();
  for (float v : expected) sum2 += (v - mean) * (v - mean);
  EXPECT_NEAR(m.real(22), mean, 1e-5);
  EXPECT_NEAR(m.real(55), std::sqrt(sum2 / expected.size()), 1e-5);
}

TEST_F(Ccp4Test, UnknownSymbolGivesGroupZero) {
  ASSERT_TRUE(write(box_map({4, 4, 4}, {0, 0, 0}, {4, 4, 4}), "P 9 9")) << console_.str();
  EXPECT_EQ(read_ccp4("ABC_DELF.ccp4").word(23), 0);
}

TEST_F(Ccp4Test, AnExistingFileIsReplacedAndNothingElseLeft) {
  testing::write_exp("ABC_DELF.ccp4", {{"OLD", std::string(60, 'x')}});
  ASSERT_TRUE(write(box_map({4, 4, 4}, {0, 0, 0}, {4, 4, 4}))) << console_.str();
  EXPECT_EQ(fs::file_size("ABC_DELF.ccp4"), 1024u + 4u * 64);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  // Readable by others as any file this process makes.
  EXPECT_NE(fs::status("ABC_DELF.ccp4").permissions() & fs::perms::group_read, fs::perms::none);
}

TEST_F(Ccp4Test, RefusalsWriteNothing) {
  struct Case {
    MapStore map;
    const char* message;
  };
  MapStore cut = box_map({4, 4, 4}, {0, 0, 0}, {4, 4, 4});
  cut.MAPVAL.resize(10);
  const Case cases[] = {
      {MapStore{}, " *** ERROR - No map is held, so no CCP4/MRC file was written ***\n"},
      {cut, " *** ERROR - No map is held, so no CCP4/MRC file was written ***\n"},
      {box_map({1000, 1000, 1000}, {0, 0, 0}, {4, 4, 4}),
       " *** ERROR - CCP4/MRC file ABC_DELF.ccp4 not written: the cell grid has more than 50000000 points ***\n"},
  };
  for (const Case& c : cases) {
    console_.str("");
    EXPECT_FALSE(write(c.map));
    EXPECT_EQ(console_.str(), c.message);
    EXPECT_TRUE(fs::is_empty(dir_.path()));
  }
}

TEST_F(Ccp4Test, FailedWriteLeavesNoPartialFile) {
  // A folder where the file should go: the finished file cannot take its name.
  fs::create_directories("ABC_DELF.ccp4/inside");
  EXPECT_FALSE(write(box_map({4, 4, 4}, {0, 0, 0}, {4, 4, 4})));
  EXPECT_EQ(console_.str(), " *** ERROR - CCP4/MRC file ABC_DELF.ccp4 could not be written ***\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_directory("ABC_DELF.ccp4/inside"));
}

TEST(Ccp4, FileNameFollowsTheExperiment) {
  EXPECT_EQ(ccp4_file_name("BENZENE.EXP", "DELF"), "BENZENE_DELF.ccp4");
  EXPECT_EQ(ccp4_file_name("maps/A.B.EXP", "2FDF"), "maps/A.B_2FDF.ccp4");
}

}  // namespace
}  // namespace vesk
