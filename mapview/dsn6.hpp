// The map written as a DSN6 brick file for model-building programs.
//
// A DSN6 file is a series of 512-byte records: a header of 256 16-bit words,
// then bricks of 8x8x8 grid points, one byte per point, x fastest. Both are
// written with the two bytes of every 16-bit pair swapped, high byte first.
// Densities become bytes through s8 = 255/(RHOMAX - RHOMIN) and
// p8 = nint(-RHOMIN*s8), 0 at RHOMIN and 255 at RHOMAX. A narrow range
// (difference maps) whose 100*s8 would not fit the 16-bit header word keeps
// s8 = 327.67, so the bytes span fewer than 256 levels but still decode.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "files/units.hpp"
#include "mapview/map_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

constexpr int kDsn6RecordBytes = 512;

// Swaps the bytes of every pair in place (an odd last byte stays).
void SWAP2(std::span<std::uint8_t> bytes);

// The density scaling of a map: s8 and p8.
struct Dsn6Scale {
  float s8 = 0;
  int p8 = 0;
  bool held = false;  // s8 held at 327.67, the largest the header word can carry
};
Dsn6Scale dsn6_scale(const MapStore& map);

// The 256 header words, in plain machine order (the writer swaps them). The
// cell lengths and angles are written times 80 and must fit 16 bits; false
// (nothing filled) when a word does not fit, with the reason in why.
bool DSN6HDR(const MapStore& map, const Vec3& abc, const Vec3& angles, const Dsn6Scale& scale,
             std::array<std::int16_t, 256>& words, std::string& why);

// Gathers sections into slabs of 8 and writes each slab's bricks as records.
// DSN6BRK(section, z) takes section z (1-based, values already scaled to
// 0..255); z = 0 writes the last, incomplete slab, if any.
class Dsn6Bricks {
 public:
  // nx, ny: NSTEP along x and y; slab holds 8*nx*ny values and belongs to the caller.
  Dsn6Bricks(std::ostream& file, int nx, int ny, std::span<float> slab);
  void DSN6BRK(std::span<const float> section, int z);
  int records_written() const { return records_; }

 private:
  void write_slab(int layers);

  std::ostream& file_;
  int nx_, ny_;
  std::span<float> slab_;
  int layers_held_ = 0;
  int records_ = 0;
};

// The O command: writes NAME_TYPE.DN6 beside the experiment (replacing an old
// one) from the map store, with the map type and cell of the map's facts.
// section and slab are the caller's work arrays of nx*ny and 8*nx*ny values.
// A map whose header words do not fit 16 bits, or a write failure, is
// reported and leaves no file; returns true when written.
bool DSN6OUT(const UnitTable& units, int exp_unit, const MapFacts& facts, const MapStore& map,
             std::span<float> section, std::span<float> slab, std::ostream& console);

// The file name for an experiment file name and map type: ABC.EXP, FOBS -> ABC_FOBS.DN6.
std::string dsn6_file_name(const std::string& exp_file, const std::string& map_type);

}  // namespace vesk
