// A Fourier map read as the map viewer reads it: the experiment and the map
// file come from one input (split at kPartSeparator), with an optional third
// part of typed answers for the choice between maps.
#include <sstream>
#include <string>
#include <vector>

#include "console/dialogue.hpp"
#include "base/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "fuzz_support.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_read.hpp"

using namespace vesk;

namespace {

void run(std::string_view input) {
  auto [exp, rest] = fuzz::split(input, fuzz::kPartSeparator);
  auto [map_bytes, typed] = fuzz::split(rest, fuzz::kPartSeparator);
  fuzz::write_file("TEST.EXP", exp);
  fuzz::write_file("TEST.FOB", map_bytes);
  // A second map makes OPNFMP ask which one to read.
  if (!typed.empty()) fuzz::write_file("TEST.DEL", map_bytes);
  UnitTable units;
  std::istringstream keyboard{std::string(typed)};
  std::ostringstream con;
  Dialogue dialogue(keyboard, con, units);
  RecordStore store(units, con);
  int exp_unit = 0;
  if (OPNEXP("READ", "TEST.EXP", exp_unit, store, dialogue) != 0) return;
  MapFile file;
  std::string type(4, ' ');
  int map_unit = 0;
  OPNFMP(dialogue, store, exp_unit, "OLD", type, map_unit, file);
  const GridRecord grid = read_grid_record(file, con);
  std::vector<float> work(static_cast<std::size_t>(grid.per_section));
  SymmetryOps ops;
  static MapStore mapstore;  // the one global map store of a run
  REDFMP(store, exp_unit, file, work, 1, ops, mapstore, con);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_input(data, size, run);
}
