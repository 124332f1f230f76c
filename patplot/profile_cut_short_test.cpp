// A profile file that another program cuts short while the pattern plotter reads it.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/run_stop.hpp"
#include "patplot/profile_file.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

// The file is opened whole (600 points in 43 records), then cut to its
// first record before the points are read, last record first: the read
// stops with one error line instead of a bus error.
TEST(ReadProf, FileCutShortAfterOpeningStopsCleanly) {
  testing::TempDir dir;
  testing::write_exp("ABC.EXP", {{"     VERSION", "    6"}, {"ZZZZZZZZZZZZ", "  Last EXP file record"}});
  std::string bytes(43 * 512, '\0');
  for (std::size_t i = 0; i < 600; ++i) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(1000.0f + static_cast<float>(i));
    for (int b = 0; b < 4; ++b) bytes[(i / 14) * 512 + (i % 14) * 36 + 4 + b] = static_cast<char>(x >> (8 * b));
  }
  std::ofstream("ABC.P07", std::ios::binary) << bytes;

  std::ostringstream out;
  UnitTable units;
  RecordStore store(units, out);
  ASSERT_TRUE(store.open_file(11, "ABC.EXP", false));
  ProfileFile prof;
  OPENPROF(units, 11, 7, prof, out);
  ASSERT_EQ(prof.records, 43);
  std::filesystem::resize_file("ABC.P07", 512);

  CurrentHistogram hist;
  hist.NPTS = 600;
  try {
    READPROF(store, 11, 7, prof, hist, out);
    FAIL() << "the read went on: " << out.str();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.text, "Run terminated in READPROF");
  }
  EXPECT_EQ(out.str(), " *** ERROR - Profile file ABC.P07 was cut short by another program while it was read ***\n");
}

}  // namespace
}  // namespace vesk
