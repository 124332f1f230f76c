// Reading the largest map the store holds, against reading the same file's bytes.
//
// Writes a z-sectioned 200 x 200 x 125 map (5,000,000 points, sections of
// 40000 values in five records each) and a small experiment into a temporary
// folder, reads the map through OPNFMP, the grid record and REDFMP several
// times, and prints the time per read as a ratio to reading the file's bytes
// into memory in the same run. The goal is at most 2.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_read.hpp"
#include "support/map_file_test_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void write_experiment(const std::string& path, int record_words) {
  std::ofstream f(path, std::ios::binary);
  for (auto& [key, data] : vesk::testing::map_experiment("P 21/c", {{"FOBS", record_words}})) {
    std::string r = key;
    r.resize(12, ' ');
    r += data;
    r.resize(80, ' ');
    f << r << "\r\n";
  }
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "vesk-mapbench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    std::cerr << "cannot make a temporary folder\n";
    return 1;
  }
  const fs::path dir = tmpl;

  vesk::testing::TestMap m;
  m.nstep = {200, 200, 125};
  m.ndiv = {200, 200, 250};
  m.rhomax = 25.0f;
  m.rhomin = -4.0f;
  const std::size_t n = 200u * 200u * 125u;
  m.values.resize(n);
  // A smooth density with peaks and troughs, as a real map has.
  for (std::size_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 200), y = static_cast<float>(i / 200 % 200), z = static_cast<float>(i / 40000);
    m.values[i] = -4.0f + 29.0f * (0.5f + 0.5f * std::sin(0.11f * x) * std::cos(0.07f * y) * std::sin(0.05f * z + 1.0f));
  }
  const std::string exp_path = (dir / "BENCH.EXP").string();
  const std::string map_path = (dir / "BENCH.FOB").string();
  write_experiment(exp_path, m.words());
  vesk::testing::write_map_file(map_path, m);
  m.values.clear();
  m.values.shrink_to_fit();
  const auto bytes = fs::file_size(map_path);

  std::istringstream keyboard;
  std::ostringstream console;
  vesk::UnitTable units;
  vesk::Dialogue dialogue(keyboard, console, units);
  vesk::RecordStore store(units, console);
  int exp_unit = 0;
  if (vesk::OPNEXP("READ", exp_path, exp_unit, store, dialogue) != 0) {
    std::cerr << "cannot open " << exp_path << "\n";
    return 1;
  }
  vesk::MapStore map;
  vesk::SymmetryOps ops;

  auto read_map = [&] {
    console.str("");
    vesk::MapFile file;
    std::string type(4, ' ');
    int unit = 0;
    vesk::OPNFMP(dialogue, store, exp_unit, "OLD", type, unit, file);
    const vesk::GridRecord grid = vesk::read_grid_record(file, console);
    std::vector<float> work(static_cast<std::size_t>(grid.per_section));
    vesk::REDFMP(store, exp_unit, file, work, 1, ops, map, console);
  };
  auto read_bytes = [&] {
    std::ifstream f(map_path, std::ios::binary);
    std::vector<char> buffer(bytes);
    f.read(buffer.data(), static_cast<std::streamsize>(bytes));
    if (f.gcount() != static_cast<std::streamsize>(bytes)) std::cerr << "short read\n";
  };

  // Both start from a file in the page cache; the best of several rounds is
  // compared, so that neither pays for the other's disk reads.
  read_bytes();
  read_map();
  constexpr int kRounds = 7;
  double best_map = 1e30, best_bytes = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    read_bytes();
    best_bytes = std::min(best_bytes, seconds_since(t0));
    t0 = Clock::now();
    read_map();
    best_map = std::min(best_map, seconds_since(t0));
  }
  const bool complete = map.MAPVAL.size() == n && console.str().find("5000000 map elements stored") != std::string::npos;

  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf("map_read_bench: %zu points, %.1f MB file, best of %d rounds\n", n, static_cast<double>(bytes) / 1e6,
              kRounds);
  std::printf("  REDFMP read      %8.2f ms\n", best_map * 1e3);
  std::printf("  file bytes read  %8.2f ms\n", best_bytes * 1e3);
  std::printf("  ratio            %8.2f   (goal <= 2)\n", best_map / best_bytes);
  if (!complete) {
    std::printf("  the map was not read completely\n");
    return 1;
  }
  return 0;
}
