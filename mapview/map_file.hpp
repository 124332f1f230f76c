// Fourier map files beside the experiment: finding one, and reading it into the map store.
//
// A map file is a direct-access binary file of fixed-length little-endian
// records: a header record (phase name, a second text, the map type), a grid
// record (divisions, first point and point counts of the three file axes, the
// section axis code, values per section, highest and lowest density), then the
// sections, each in records of at most 8191 values, the last record of a
// section followed by two integers. The record length is not in the map file:
// the experiment holds it, in " EXPR " + map type + "RL".
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/map_store.hpp"

namespace vesk {

// The map types in the order they are looked for; a file of a type is named
// after the experiment and the code's first three letters (BENZENE.FOB).
constexpr std::array<std::string_view, 13> kMapTypes = {"FOBS", "FCLC", "DELF", "PTSN", "DPTS", "2FDF", "3FDF",
                                                         "4FDF", "5FDF", "6FDF", "7FDF", "8FDF", "9FDF"};

// Values of a section held by one record; the last record of a section adds
// two integers after its values.
constexpr int kValuesPerRecord = 8191;

// An open map file: the unit it is known by, its record length and size.
// Closing (or destroying) it releases the unit.
class MapFile {
 public:
  MapFile() = default;
  ~MapFile() { close(); }
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  // Opens an existing file read-only and claims the unit; false when it cannot be opened.
  bool open(UnitTable& units, int unit, const std::string& path, std::int64_t record_words);
  void close();
  bool is_open() const { return fd_ >= 0; }

  int unit() const { return unit_; }
  const std::string& path() const { return path_; }
  std::int64_t record_bytes() const { return record_bytes_; }
  std::int64_t size() const { return size_; }

  // Reads bytes at an offset; false when the file ends before them or the read fails.
  bool read_at(std::int64_t offset, std::span<unsigned char> bytes);
  // Reads the values of one section (raw little-endian words) from the
  // records that start at offset: up to 8191 from each record, the rest of a
  // record skipped. False when the file ends before them or a read fails.
  bool read_section(std::int64_t offset, std::span<float> values);

 private:
  int fd_ = -1;
  UnitTable* units_ = nullptr;
  int unit_ = 0;
  std::string path_;
  std::int64_t record_bytes_ = 0;
  std::int64_t size_ = 0;
  std::vector<unsigned char> skipped_;  // the ends of records, read and dropped
};

// Record 2 of a map file; the triples are in file axis order.
struct GridRecord {
  std::array<int, 3> ndiv{};
  std::array<int, 3> nstart{};
  std::array<int, 3> nstep{};
  int axis_code = 0;     // sections normal to x (1), y (2) or z (3)
  int per_section = 0;   // density values in one section
  float rhomax = 0;
  float rhomin = 0;
  int last = 0;          // not used by the map viewer
};

// The cyclic shift of a triple: direction >= 0 turns (a, b, c) into (c, a, b),
// a negative direction into (b, c, a). Shifting a file-order triple right
// (section axis code) times gives it in x, y, z order.
template <class T>
void CYCLE3(std::array<T, 3>& t, int direction) {
  if (direction >= 0)
    t = {t[2], t[0], t[1]};
  else
    t = {t[1], t[2], t[0]};
}

// Finds the map files of the experiment open on exp_unit, lets the user choose
// one when there are several, and opens it on a free unit from map_unit
// (updated). map_type receives the chosen code (4 characters). The map viewer
// passes mode "OLD". Stops the run when no map can be opened or on "QUIT".
void OPNFMP(Dialogue& dialogue, RecordStore& store, int exp_unit, std::string_view mode, std::string& map_type,
            int& map_unit, MapFile& map);

// Reads the grid record and checks that the map fits the map store and that
// the file holds every record the grid describes; a map that does not is
// refused with a message and a run stop before anything is stored.
GridRecord read_grid_record(MapFile& map, std::ostream& console);

// What REDFMP hands back to the caller.
struct MapReadResult {
  std::array<int, 3> steps{};  // step counts in file axis order
  float RHOMIN = 0;
  float RHOMAX = 0;
  float scale = 1;             // map scale factor s: stored rho = true rho * s
  std::string title1 = std::string(66, ' ');
  std::string title2 = std::string(66, ' ');
};

// Reads the map open on `map` into the map store and closes the file: loads the
// phase's space group into ops (Patterson symmetry for PTSN and DPTS maps),
// rescales the densities, lists the map parameters. work holds one section
// (the grid record's values per section) and belongs to the caller. The store
// and ops change only when the whole map has been read and checked.
MapReadResult REDFMP(RecordStore& store, int exp_unit, MapFile& map, std::span<float> work, int PHASENO,
                     SymmetryOps& ops, MapStore& mapstore, std::ostream& console);

// The map scale factor for a map whose largest density magnitude is a: 1 when
// a rounds to a power of ten of 0 or 1, else 0.1 to the power n-1 (n the
// nearest integer to log10 a), in single precision.
float map_scale(float a);

// 0.1 to an integer power by repeated squaring in single precision, as the
// compiled power of a real to an integer has always been computed.
float powi(float x, int m);

}  // namespace vesk
