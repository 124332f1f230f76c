// Choosing a powder histogram, describing it, and loading it from the experiment and its profile file.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "experiment/experiment_name.hpp"
#include "experiment/record_store.hpp"
#include "patplot/histogram.hpp"

namespace vesk {

// Histogram numbers are written in two columns in keys ("HST  7") and profile
// file names (ABC.P07), so no more than 99 can be reached.
constexpr int kMaxHistograms = 99;

// "HST " and the histogram number written I2: the first six characters of
// every experiment key of histogram n.
std::string histogram_key_prefix(int n);

// Asks " Enter histogram number" until the answer lies in 1..nhst; the first
// question takes its answer from the typed line (H 3), repetitions prompt.
int ASKHIST(Dialogue& dialogue, int nhst);

// The H command: asks until a powder histogram is chosen. With no histogram,
// or no powder histogram, in the experiment it says so, drops the rest of the
// typed line and returns 0 without asking, since no answer could end the question.
int PICKPOWDER(Dialogue& dialogue, int nhst, const std::vector<std::string>& codes);

// One step from histogram `current` to the next one used in least squares,
// wrapping from the last to the first with a message. nhst must be positive.
int NEXTHIST(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current);

// The N command: the next powder histogram after `current` (0: none yet), or
// 0 when there is none.
int NEXTPOWDER(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current);

// Prints the histogram's number, bank, angle or wavelengths and title, then
// what its status character says about it.
void HISTINFO(RecordStore& store, int exp_unit, int n, const std::string& code, std::ostream& out);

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

  std::ifstream file;
  std::string image;  // the whole file, read once: points are read from the last record back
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

// Fills HFLAG, HX, HOBS, HCALC, HINC and HWGT (already sized to npts) from
// the profile file, the points read from the last to the first, and sets
// BGREFINED, ORFLAGS and CALCOK. Values that are not finite numbers stop the run.
void READPROF(RecordStore& store, int exp_unit, int n, const std::string& code, ProfileFile& prof, int npts,
              CurrentHistogram& hist, std::ostream& out);

// The whole load of histogram n with type code `code`: description, header
// and background records, plot title and subtitle, and the points. On return
// the histogram is current. `exp_title` is the experiment title (66
// characters). Any fault of the experiment records or the profile file stops
// the run with a message that names it.
void load_histogram(RecordStore& store, UnitTable& units, int exp_unit, int n, const std::string& code,
                    const std::string& exp_title, CurrentHistogram& hist, std::ostream& out);

}  // namespace vesk
