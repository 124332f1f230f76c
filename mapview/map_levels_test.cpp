// The 16-bit levels of a map read: every path of the conversion gives the bits of the one formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "console/dialogue.hpp"
#include "experiment/startup.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_read.hpp"
#include "support/map_file_test_support.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

// Sections of 37 x 29 values (sixteen, eight and four at a time, then one by
// one) with densities past both limits of the grid record, which are held
// to the ends of the range: each stored value is the formula's, bit for bit.
TEST(MapFile, EveryDensityIsStoredWithTheFormulasBits) {
  testing::TempDir dir;
  testing::TestMap m;
  m.nstep = {37, 29, 3};
  m.ndiv = {40, 40, 40};
  m.rhomin = -3.7f;
  m.rhomax = 11.3f;
  const std::size_t n = 37 * 29 * 3;
  for (std::size_t i = 0; i < n; ++i)
    m.values.push_back(-4.5f + 17.0f * static_cast<float>((i * 7919) % 1000) / 999.0f);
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
  MapStore map;
  SymmetryOps ops;
  std::vector<float> work(static_cast<std::size_t>(grid.per_section));
  const MapReadResult r = REDFMP(store, exp_unit, file, work, 1, ops, map, console);

  ASSERT_EQ(map.MAPVAL.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    float v = 2.0f * (m.values[i] * r.scale - map.RHOMIN) / map.RHORNG - 1.0f;
    v = std::min(1.0f, std::max(-1.0f, v));
    ASSERT_EQ(map.MAPVAL[i], static_cast<std::int16_t>(static_cast<int>(32767.0f * v))) << "value " << i;
  }
}

}  // namespace
}  // namespace vesk
