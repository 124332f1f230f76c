// A Fourier map file beside the experiment: its fixed-length records, header and grid record.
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

#include "files/file_image.hpp"
#include "files/units.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Values of a section held by one record; the last record of a section adds
// two integers after its values.
constexpr int kValuesPerRecord = 8191;

// Sections are stored in records of at most 8191 values; this many records per section.
std::int64_t records_per_section(std::int64_t per_section);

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
  // Reads the values of one section from the records that start at offset:
  // up to 8191 from each record, the rest of a record skipped, and turned from
  // the file's little-endian words into this machine's numbers. False when the
  // file ends before them or a read fails.
  bool read_section(std::int64_t offset, std::span<float> values);

  // Maps the whole file for one read of its sections; close() drops the
  // mapping. False where the system refuses one: the sections are then read
  // through read_section.
  bool map_contents() { return contents_.map(fd_, static_cast<std::size_t>(size_)); }
  FileImage& contents() { return contents_; }

 private:
  int fd_ = -1;
  UnitTable* units_ = nullptr;
  int unit_ = 0;
  std::string path_;
  std::int64_t record_bytes_ = 0;
  std::int64_t size_ = 0;
  std::vector<unsigned char> skipped_;  // the ends of records, read and dropped
  FileImage contents_;
};

// The record length N (words) of a map type from the experiment, or 0 with a
// message when the record is missing, unreadable or too short for the header.
std::int64_t map_record_words(RecordStore& store, int exp_unit, const std::string& code, std::ostream& console);

// Record 1 of a map file: the texts that name the map.
struct MapHeader {
  std::string phase_name = std::string(66, ' ');
  std::string map_type = std::string(4, ' ');  // as written by the program that computed the map
};

// Reads the header record; a file too short for it stops the run.
MapHeader read_map_header(MapFile& map, std::ostream& console);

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

// Reads the grid record and checks that the map fits the map store and that
// the file holds every record the grid describes; a map that does not is
// refused with a message and a run stop before anything is stored.
GridRecord read_grid_record(MapFile& map, std::ostream& console);

}  // namespace vesk
