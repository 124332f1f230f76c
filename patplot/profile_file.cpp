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

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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

#if defined(__SSE2__)
// READPROF's conversion of four points of a record at once, point by point
// the same operations and bits as one at a time. The words are the file's,
// little-endian, as the processor holds them.
class FourPoints {
 public:
  // What the points converted so far show: lanes of values that are not
  // numbers, of calculated values above zero, and the flags joined.
  struct Found {
    __m128i special = _mm_setzero_si128(), flags = _mm_setzero_si128();
    __m128 calculated = _mm_setzero_ps();
    void add_to(std::uint32_t& any_special, bool& any_calculated, int& all_flags) const {
      any_special |= _mm_movemask_epi8(special) != 0 ? 1u : 0u;
      any_calculated |= _mm_movemask_ps(calculated) != 0;
      alignas(16) int f[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(f), flags);
      all_flags |= f[0] | f[1] | f[2] | f[3];
    }
  };

  FourPoints(float per_unit, int unweighted)
      : per_unit_(_mm_set1_ps(per_unit)), excluded_(_mm_set1_epi32(kExcludedBit)),
        unweighted_(_mm_set1_epi32(unweighted)), exponent_(_mm_set1_epi32(0x7F800000)) {}

  // The points whose words start at p[0..3], into to[0..4][0..3] (HX, HOBS,
  // HCALC, HINC, HWGT) and flag[0..3].
  void convert(const std::array<const unsigned char*, 4>& p, const std::array<float*, 5>& to, int* flag,
               Found& found) const {
    auto words = [&](int i, int from) { return _mm_loadu_ps(reinterpret_cast<const float*>(p[i]) + from); };
    // Words 0-3 (flag, x, observed, calculated) and 4-7 (incident, the
    // calculated background, weight, unused) of each point.
    __m128 a0 = words(0, 0), a1 = words(1, 0), a2 = words(2, 0), a3 = words(3, 0);
    __m128 b0 = words(0, 4), b1 = words(1, 4), b2 = words(2, 4), b3 = words(3, 4);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    const __m128i flags = _mm_castps_si128(a0);
    const __m128i zero = _mm_setzero_si128();
    const __m128 kept = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(flags, excluded_), zero));
    const __m128 weighted = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(flags, unweighted_), zero));
    const __m128 values[5] = {_mm_div_ps(a1, per_unit_), _mm_and_ps(a2, kept), _mm_and_ps(_mm_add_ps(a3, b1), kept),
                              _mm_and_ps(b0, kept), _mm_and_ps(b2, weighted)};
    for (int v = 0; v < 5; ++v) {
      _mm_storeu_ps(to[v], values[v]);
      const __m128i e = _mm_and_si128(_mm_castps_si128(values[v]), exponent_);
      found.special = _mm_or_si128(found.special, _mm_cmpeq_epi32(e, exponent_));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flag), flags);
    found.calculated = _mm_or_ps(found.calculated, _mm_cmpgt_ps(a3, _mm_setzero_ps()));
    found.flags = _mm_or_si128(found.flags, flags);
  }

 private:
  __m128 per_unit_;
  __m128i excluded_, unweighted_, exponent_;
};
#endif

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
    // Point by point, without branches on the values: a long histogram is
    // read here at every load.
    std::uint32_t special = 0;  // 1 once a value kept is not a finite number (its exponent bits all ones)
    bool calculated = false;
    int flags = 0;
    // Point k from the nine words at p.
    auto convert = [&](const unsigned char* p, std::size_t k) {
      const int flag = little_endian_int(p);
      const float yobs = little_endian_float(p + 8);
      const float ycalc = little_endian_float(p + 12);
      // An excluded point takes no part in the fit; nothing of it is plotted.
      const std::uint32_t kept = (flag & kExcludedBit) != 0 ? 0u : ~0u;
      const std::uint32_t weighted = (flag & unweighted) != 0 ? 0u : ~0u;
      const float values[5] = {little_endian_float(p + 4) / per_unit, yobs, ycalc + little_endian_float(p + 20),
                               little_endian_float(p + 16), little_endian_float(p + 24)};
      const std::uint32_t masks[5] = {~0u, kept, kept, kept, weighted};
      float* to[5] = {&hist.HX[k], &hist.HOBS[k], &hist.HCALC[k], &hist.HINC[k], &hist.HWGT[k]};
      for (int v = 0; v < 5; ++v) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[v]) & masks[v];
        *to[v] = std::bit_cast<float>(bits);
        special |= ~bits & 0x7F800000u ? 0u : 1u;
      }
      hist.HFLAG[k] = flag;
      calculated |= ycalc > 0.0f;
      flags |= flag;
    };
    // Where point k (from 0) lies: its record and its place there.
    const unsigned char* const file = prof.image.bytes().data();
    auto point_at = [file](std::size_t k) {
      return file + k / ProfileFile::kPointsPerRecord * ProfileFile::kRecordBytes +
             k % ProfileFile::kPointsPerRecord * (4 * ProfileFile::kWordsPerPoint);
    };
    // The file's pages come from the page cache, not from the processor's
    // caches: asked for some records ahead, they arrive while these are
    // converted.
    auto fetch_ahead = [file](std::size_t record) {
      const unsigned char* r = file + (record + kPrefetchRecords) * ProfileFile::kRecordBytes;
      for (int line = 0; line < ProfileFile::kRecordBytes; line += 64) __builtin_prefetch(r + line);
    };
    const std::size_t n = static_cast<std::size_t>(std::max(npts, 0));
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four points at a time, the same operations on each: their first eight
    // words are loaded as two rows each and turned into columns, one per
    // value. The four may lie in two records; each point's words lie in its own.
    const FourPoints four(per_unit, unweighted);
    FourPoints::Found found;
    float *const hx = hist.HX.data(), *const hobs = hist.HOBS.data(), *const hcalc = hist.HCALC.data(),
                 *const hinc = hist.HINC.data(), *const hwgt = hist.HWGT.data();
    int* const hflag = hist.HFLAG.data();
    std::size_t record = 0;
    int slot = 0;
    fetch_ahead(0);
    for (; k + 4 <= n; k += 4) {
      std::array<const unsigned char*, 4> p;
      for (const unsigned char*& at : p) {
        at = file + record * ProfileFile::kRecordBytes + slot * (4 * ProfileFile::kWordsPerPoint);
        if (++slot == ProfileFile::kPointsPerRecord) {
          slot = 0;
          fetch_ahead(++record);
        }
      }
      four.convert(p, {hx + k, hobs + k, hcalc + k, hinc + k, hwgt + k}, hflag + k, found);
    }
    found.add_to(special, calculated, flags);
#endif
    for (; k < n; ++k) convert(point_at(k), k);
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
