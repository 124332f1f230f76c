// The profile file of a powder histogram (NAME.Pnn): opening it, its records of points, reading the points.
#include "patplot/profile_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "base/fixed_text.hpp"
#include "base/byte_order.hpp"
#include "patplot/histogram_records.hpp"
#include "patplot/profile_flags.hpp"

namespace vesk {

void ProfileFile::close() {
  image.release();
  if (units != nullptr && unit != 0) units->release(unit);
  unit = 0;
  buffered = 0;
}

void OPENPROF(UnitTable& units, int exp_unit, int n, ProfileFile& prof, std::ostream& out) {
  prof.close();
  prof.name = experiment_base_name(units, exp_unit) + format_layout("('.P',I2.2)", n);
  int unit = 11;
  FREEUNIT(units, unit);
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(prof.name, ec);
  const auto size = regular ? std::filesystem::file_size(prof.name, ec) : 0;
  int fd = -1;
  if (regular && !ec) {
    errno = 0;
    fd = ::open(prof.name.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    write_line(out, "(' ERROR - Profile file ',A,' cannot be opened')", prof.name);
    const int status = ec ? ec.value() : errno != 0 ? errno : regular ? kIoReadError : ENOENT;
    IOERR(out, status, unit);
  }
  units.claim(unit, prof.name);
  prof.units = &units;
  prof.unit = unit;
  prof.records = static_cast<long long>(size / ProfileFile::kRecordBytes);
  prof.buffered = 0;
  // The mapping outlives the descriptor; a file cut short before its
  // records could be read holds none.
  if (!prof.image.load(fd, static_cast<std::size_t>(prof.records) * ProfileFile::kRecordBytes)) prof.records = 0;
  ::close(fd);
}

std::array<std::uint32_t, 9> READPOINT(ProfileFile& prof, int i, std::ostream& out) {
  const long long r = (static_cast<long long>(i) - 1) / ProfileFile::kPointsPerRecord + 1;
  const int s = (i - 1) % ProfileFile::kPointsPerRecord;
  if (r != prof.buffered) {
    bool ok = i >= 1 && r <= prof.records;
    if (ok)
      std::memcpy(prof.buffer.data(), prof.image.bytes().data() + (r - 1) * ProfileFile::kRecordBytes,
                  ProfileFile::kRecordBytes);
    if (!ok) {
      prof.buffered = 0;
      write_line(out, "(A,I5)", " **** Profile read error on record ", r);
      IOERR(out, r > prof.records ? kIoEndOfFile : kIoReadError, prof.unit);
    }
    prof.buffered = r;
  }
  std::array<std::uint32_t, 9> words{};
  const unsigned char* p = prof.buffer.data() + 4 * ProfileFile::kWordsPerPoint * s;
  for (int w = 0; w < ProfileFile::kWordsPerPoint; ++w) words[w] = little_endian_word(p + 4 * w);
  return words;
}

void READPROF(RecordStore& store, int exp_unit, int n, ProfileFile& prof, CurrentHistogram& hist,
              std::ostream& out) {
  HistogramHeader& h = hist.header;
  const int npts = hist.NPTS;
  std::string data(68, ' ');
  h.BGREFINED = store.READEXP(exp_unit, std::string_view(histogram_key_prefix(n) + "BAKGD "), data) == 0 &&
                data[14] == 'Y';
  hist.CALCOK = false;
  hist.ORFLAGS = 0;
  const std::size_t need = static_cast<std::size_t>(std::max(npts, 0));
  for (auto* v : {&hist.HX, &hist.HOBS, &hist.HCALC, &hist.HINC, &hist.HWGT})
    if (v->size() < need) v->resize(need);
  if (hist.HFLAG.size() < need) hist.HFLAG.resize(need);

  const char kind = h.xkind();
  // The points are read from the mapping of the file; another program
  // cutting it short meanwhile ends the read rather than the run.
  const bool whole = read_guarded(prof.image, [&] {
    // The last point is read first: a file without its record stops the
    // run there, as READPOINT reports it. The records before it are then
    // all in the image and the points are taken from it directly.
    if (npts >= 1) READPOINT(prof, npts, out);
    const unsigned char* image = prof.image.bytes().data();
    // Point i sits in record (i - 1) / 14 at slot (i - 1) % 14: both are
    // stepped back with i rather than divided out for each point.
    const int last = std::max(npts - 1, 0);
    const unsigned char* record =
        image + static_cast<std::size_t>(last / ProfileFile::kPointsPerRecord) * ProfileFile::kRecordBytes;
    int slot = last % ProfileFile::kPointsPerRecord;
    for (int i = npts; i >= 1; --i, --slot) {
      if (slot < 0) {
        slot = ProfileFile::kPointsPerRecord - 1;
        record -= ProfileFile::kRecordBytes;
      }
      const unsigned char* p = record + 4 * ProfileFile::kWordsPerPoint * slot;
      const int flag = little_endian_int(p);
      const float px = little_endian_float(p + 4);
      const float yobs = little_endian_float(p + 8);
      const float ycalc = little_endian_float(p + 12);
      const float yinc = little_endian_float(p + 16);
      const float bkg = little_endian_float(p + 20);
      const float wgt = little_endian_float(p + 24);
      const std::size_t k = static_cast<std::size_t>(i - 1);
      hist.HFLAG[k] = flag;
      // Time of flight is stored in microseconds and 2-theta in centidegrees;
      // the plots work in milliseconds and degrees.
      hist.HX[k] = kind == 'T' ? px / 1000.0f : kind == 'C' ? px / 100.0f : px;
      if (ycalc > 0.0f) hist.CALCOK = true;
      if ((flag & kExcludedBit) != 0) {
        // An excluded point takes no part in the fit; nothing of it is plotted.
        hist.HOBS[k] = hist.HCALC[k] = hist.HINC[k] = hist.HWGT[k] = 0.0f;
      } else {
        hist.HOBS[k] = yobs;
        hist.HCALC[k] = ycalc + bkg;
        hist.HINC[k] = yinc;
        hist.HWGT[k] = wgt;
      }
      // A point flagged as background only counts in the fit once the
      // background has been refined.
      if ((flag & kBackgroundPointBit) != 0 && !h.BGREFINED) hist.HWGT[k] = 0.0f;
      if (!std::isfinite(hist.HX[k]) || !std::isfinite(hist.HOBS[k]) || !std::isfinite(hist.HCALC[k]) ||
          !std::isfinite(hist.HINC[k]) || !std::isfinite(hist.HWGT[k])) {
        write_line(out, "(' *** ERROR - Profile file ',A,' holds a value that is not a number at point',I8,' ***')",
                   prof.name, i);
        run_stop("Run terminated in READPROF");
      }
      hist.ORFLAGS |= flag;
    }
  });
  if (!whole) {
    write_line(out, "(' *** ERROR - Profile file ',A,' was cut short by another program while it was read ***')",
               prof.name);
    run_stop("Run terminated in READPROF");
  }
}

}  // namespace vesk
