// A map file that another program cuts short while the viewer reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/run_stop.hpp"
#include "console/dialogue.hpp"
#include "experiment/startup.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_read.hpp"
#include "support/map_file_test_support.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;

// The file is checked whole when it is opened and then cut to its header,
// grid record and first section before the sections are read: the read
// stops with one error line and leaves the store as it was.
TEST(MapFile, FileCutShortDuringTheReadStopsCleanly) {
  testing::TempDir dir;
  testing::TestMap m;
  m.nstep = {100, 100, 4};  // two records a section, many pages each
  m.ndiv = {100, 100, 100};
  testing::write_map_file("TEST.FOB", m);
  testing::write_exp("TEST.EXP", testing::map_experiment("P 1", {{"FOBS", m.words()}}));

  std::istringstream keyboard;
  std::ostringstream console;
  UnitTable units;
  Dialogue dialogue(keyboard, console, units);
  RecordStore store(units, console);
  int exp_unit = 0, map_unit = 0;
  ASSERT_EQ(OPNEXP("READ", "TEST.EXP", exp_unit, store, dialogue), 0);
  std::string type(4, ' ');
  MapFile file;
  OPNFMP(dialogue, store, exp_unit, "OLD", type, map_unit, file);
  const GridRecord grid = read_grid_record(file, console);
  std::filesystem::resize_file("TEST.FOB", static_cast<std::uintmax_t>(4 * 4 * m.words()));

  MapStore map;
  map.MAPVAL = {5, 6, 7};
  SymmetryOps ops;
  std::vector<float> work(static_cast<std::size_t>(grid.per_section));
  try {
    REDFMP(store, exp_unit, file, work, 1, ops, map, console);
    FAIL() << "the read went on: " << console.str();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.text, "REDFMP");
  }
  EXPECT_THAT(console.str(),
              HasSubstr(" *** ERROR - Map file TEST.FOB was cut short by another program while it was read ***\n"));
  EXPECT_THAT(map.MAPVAL, ::testing::ElementsAre(5, 6, 7));
}

}  // namespace
}  // namespace vesk
