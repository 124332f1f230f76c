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

namespace {

// How far ahead of the conversion the profile records are fetched.
constexpr int kPrefetchRecords = 16;

}  // namespace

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

  // Time of flight is stored in microseconds and 2-theta in centidegrees;
  // the plots work in milliseconds and degrees (a division by one leaves x
  // as it is).
  const char kind = h.xkind();
  const float per_unit = kind == 'T' ? 1000.0f : kind == 'C' ? 100.0f : 1.0f;
  // A point flagged as background only counts in the fit once the
  // background has been refined.
  const int unweighted = h.BGREFINED ? kExcludedBit : kExcludedBit | kBackgroundPointBit;
  bool finite = true;
  // The points are read from the mapping of the file; another program
  // cutting it short meanwhile ends the read rather than the run.
  const bool whole = read_guarded(prof.image, [&] {
    // The last point is read first: a file without its record stops the
    // run there, as READPOINT reports it. The records before it are then
    // all in the image and the points are taken from it directly.
    if (npts >= 1) READPOINT(prof, npts, out);
    const unsigned char* record = prof.image.bytes().data();
    // Record by record, without branches on the values: a long histogram
    // is read here at every load.
    std::uint32_t special = 0;  // 1 once a value kept is not a finite number (its exponent bits all ones)
    bool calculated = false;
    int flags = 0;
    for (int first = 0; first < npts; first += ProfileFile::kPointsPerRecord, record += ProfileFile::kRecordBytes) {
      const int in_record = std::min(ProfileFile::kPointsPerRecord, npts - first);
      // The file's pages come from the page cache, not from the processor's
      // caches: asked for some records ahead, they arrive while these are
      // converted.
      for (int line = 0; line < ProfileFile::kRecordBytes; line += 64)
        __builtin_prefetch(record + kPrefetchRecords * ProfileFile::kRecordBytes + line);
      for (int slot = 0; slot < in_record; ++slot) {
        const unsigned char* p = record + 4 * ProfileFile::kWordsPerPoint * slot;
        const int flag = little_endian_int(p);
        const float yobs = little_endian_float(p + 8);
        const float ycalc = little_endian_float(p + 12);
        // An excluded point takes no part in the fit; nothing of it is plotted.
        const std::uint32_t kept = (flag & kExcludedBit) != 0 ? 0u : ~0u;
        const std::uint32_t weighted = (flag & unweighted) != 0 ? 0u : ~0u;
        const float values[5] = {little_endian_float(p + 4) / per_unit, yobs, ycalc + little_endian_float(p + 20),
                                 little_endian_float(p + 16), little_endian_float(p + 24)};
        const std::uint32_t masks[5] = {~0u, kept, kept, kept, weighted};
        const std::size_t k = static_cast<std::size_t>(first + slot);
        float* to[5] = {&hist.HX[k], &hist.HOBS[k], &hist.HCALC[k], &hist.HINC[k], &hist.HWGT[k]};
        for (int v = 0; v < 5; ++v) {
          const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[v]) & masks[v];
          *to[v] = std::bit_cast<float>(bits);
          special |= ~bits & 0x7F800000u ? 0u : 1u;
        }
        hist.HFLAG[k] = flag;
        calculated |= ycalc > 0.0f;
        flags |= flag;
      }
    }
    hist.CALCOK = calculated;
    hist.ORFLAGS = flags;
    finite = special == 0;
  });
  if (whole && !finite) {
    // The last point that holds a value that is not a number, as a read from
    // the last point back meets it first.
    int i = npts;
    auto number = [](float v) { return std::isfinite(v); };
    while (i > 1 && number(hist.HX[i - 1]) && number(hist.HOBS[i - 1]) && number(hist.HCALC[i - 1]) &&
           number(hist.HINC[i - 1]) && number(hist.HWGT[i - 1]))
      --i;
    write_line(out, "(' *** ERROR - Profile file ',A,' holds a value that is not a number at point',I8,' ***')",
               prof.name, i);
    run_stop("Run terminated in READPROF");
  }
  if (!whole) {
    write_line(out, "(' *** ERROR - Profile file ',A,' was cut short by another program while it was read ***')",
               prof.name);
    run_stop("Run terminated in READPROF");
  }
}

}  // namespace vesk
