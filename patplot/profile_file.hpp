// The profile file of a powder histogram (NAME.Pnn): opening it, its records of points, reading the points.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "files/file_image.hpp"
#include "files/units.hpp"
#include "experiment/experiment_name.hpp"
#include "experiment/record_store.hpp"
#include "patplot/histogram.hpp"

namespace vesk {

// An open profile file: direct access, 512-byte records of 14 points of 9
// little-endian 32-bit words, and the one record READPOINT keeps in memory.
struct ProfileFile {
  static constexpr int kRecordBytes = 512;
  static constexpr int kPointsPerRecord = 14;
  static constexpr int kWordsPerPoint = 9;

  ProfileFile() = default;
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile() { close(); }
  // Closes the file and frees its unit.
  void close();

  // The whole records of the file, mapped (or read) once when it is opened:
  // points are read from the last record back.
  FileImage image;
  int unit = 0;
  std::string name;
  long long records = 0;  // whole records in the file
  std::array<unsigned char, kRecordBytes> buffer{};
  long long buffered = 0;  // record held in buffer, 0: none
  UnitTable* units = nullptr;
};

// Opens NAME.Pnn beside the experiment file (the experiment's file name as
// opened, cut before ".EXP") on a free unit from 11; a missing or unreadable
// file stops the run through IOERR.
void OPENPROF(UnitTable& units, int exp_unit, int n, ProfileFile& prof, std::ostream& out);

// The nine words of point i (from 1), read through the one-record buffer. A
// record that cannot be read stops the run with its number and IOERR.
std::array<std::uint32_t, 9> READPOINT(ProfileFile& prof, int i, std::ostream& out);

// Fills the NPTS points of histogram n (HFLAG, HX, HOBS, HCALC, HINC and
// HWGT, grown to NPTS when shorter) from the profile file, the points read
// from the last to the first, converting x by the header's x quantity, and
// sets BGREFINED, ORFLAGS and CALCOK. Values that are not finite numbers stop the run.
void READPROF(RecordStore& store, int exp_unit, int n, ProfileFile& prof, CurrentHistogram& hist,
              std::ostream& out);

}  // namespace vesk
