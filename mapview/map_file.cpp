#include "mapview/map_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_order.hpp"
#include "base/fixed_text.hpp"
#include "base/run_stop.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "experiment/experiment_name.hpp"
#include "experiment/space_group_records.hpp"

namespace vesk {

namespace {

constexpr int kHeaderBytes = 140;  // phase name, second text, map type, one integer
constexpr int kGridWords = 14;
constexpr int kMinRecordWords = kHeaderBytes / 4;

// Text from a binary record: bytes that are not printable (a C writer's NUL
// padding) show as blanks.
std::string record_text(const unsigned char* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
  return s;
}

// One error line, framed as every error of the viewer is.
void error_line(std::ostream& console, const std::string& what) {
  write_line(console, "(3A)", " *** ERROR - ", what, " ***");
}

[[noreturn]] void refuse(std::ostream& console, const std::string& what, std::string_view stop) {
  error_line(console, what);
  run_stop(std::string(stop));
}

// Sections are stored in records of at most 8191 values; this many records per section.
std::int64_t records_per_section(std::int64_t per_section) {
  return (per_section + kValuesPerRecord - 1) / kValuesPerRecord;
}

// The record length N (words) of a map type from the experiment, or 0 with a
// message when the record is missing, unreadable or too short for the header.
std::int64_t map_record_words(RecordStore& store, int exp_unit, const std::string& code, std::ostream& console) {
  const std::string key = " EXPR " + code + "RL";
  std::string data(68, ' ');
  long long words = 0;
  if (store.READEXP(exp_unit, std::string_view(key), data) != 0 || !read_layout(data, "(I10)", words)) {
    error_line(console, "The experiment has no readable record length for the " + code + " map (record \"" + key +
                            "\")");
    return 0;
  }
  if (words < kMinRecordWords) {
    error_line(console, "The record length of the " + code + " map, " + std::to_string(words) +
                            " words, is too short for its header (at least 35)");
    return 0;
  }
  return words;
}

// Stores count densities of a section, times the map scale s, as 16-bit
// fractions of the range RHOMIN..RHOMIN+RHORNG: v = 2(r - RHOMIN)/RHORNG - 1,
// held to -1..1, times 32767 and truncated. Returns false when a density is
// not a finite number. The SSE2 path does the same single-precision
// operations four values at a time, so both give the same bits.
bool store_densities(const float* in, std::int16_t* out, std::size_t count, float s, float RHOMIN, float RHORNG) {
  std::size_t i = 0;
  bool finite = true;
#if defined(__SSE2__)
  const __m128 vs = _mm_set1_ps(s), vlo = _mm_set1_ps(RHOMIN), vrng = _mm_set1_ps(RHORNG);
  const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f), minus_one = _mm_set1_ps(-1.0f);
  const __m128 full = _mm_set1_ps(32767.0f), largest = _mm_set1_ps(3.4028235e38f);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
  auto level = [&](__m128 x) {
    const __m128 rho = _mm_mul_ps(x, vs);
    __m128 v = _mm_sub_ps(_mm_div_ps(_mm_mul_ps(two, _mm_sub_ps(rho, vlo)), vrng), one);
    v = _mm_min_ps(one, _mm_max_ps(minus_one, v));
    return _mm_cvttps_epi32(_mm_mul_ps(full, v));
  };
  for (; i + 8 <= count; i += 8) {
    const __m128 a = _mm_loadu_ps(in + i), b = _mm_loadu_ps(in + i + 4);
    ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_and_ps(a, magnitude), largest));
    ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_and_ps(b, magnitude), largest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(level(a), level(b)));
  }
  finite = _mm_movemask_ps(ok) == 0xF;
#endif
  for (; i < count; ++i) {
    const float x = in[i];
    if (!(std::fabs(x) <= 3.4028235e38f)) {
      finite = false;
      continue;
    }
    const float rho = x * s;
    float v = 2.0f * (rho - RHOMIN) / RHORNG - 1.0f;
    v = std::min(1.0f, std::max(-1.0f, v));  // |v| > 1 becomes +-1 by its sign
    out[i] = static_cast<std::int16_t>(static_cast<int>(32767.0f * v));
  }
  return finite;
}

}  // namespace

float powi(float x, int m) {
  unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
  float y = (n % 2) ? x : 1.0f;
  while (n >>= 1) {
    x = x * x;
    if (n % 2) y = y * x;
  }
  return m < 0 ? 1.0f / y : y;
}

float map_scale(float a) {
  const float l = std::log10(a);
  // Halves away from zero; the clamp only keeps the integer conversion
  // defined for denormal or huge magnitudes (which the caller refuses anyway).
  const int n = static_cast<int>(std::clamp(std::round(l), -100.0f, 100.0f));
  if (n == 0 || n == 1) return 1.0f;
  return powi(0.1f, n - 1);
}

// --- MapFile ---

bool MapFile::open(UnitTable& units, int unit, const std::string& path, std::int64_t record_words) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat sb {};
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  units_ = &units;
  unit_ = unit;
  path_ = path;
  record_bytes_ = 4 * record_words;
  size_ = sb.st_size;
  units.claim(unit, path);
  return true;
}

void MapFile::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (units_) units_->release(unit_);
  units_ = nullptr;
}

bool MapFile::read_at(std::int64_t offset, std::span<unsigned char> bytes) {
  if (fd_ < 0 || offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > size_) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool MapFile::read_section(std::int64_t offset, std::span<float> values) {
  const std::int64_t n = static_cast<std::int64_t>(values.size());
  const std::int64_t records = (n + kValuesPerRecord - 1) / kValuesPerRecord;
  const std::int64_t gap = record_bytes_ - 4 * kValuesPerRecord;  // what follows a full record's values
  // One scattered read for the whole section when the record ends are small
  // enough to be read into a scratch buffer; otherwise one read per record.
  if (records > 1 && gap > 0 && gap <= 65536 && records <= 512) {
    skipped_.resize(static_cast<std::size_t>(gap));
    std::vector<iovec> parts;
    std::int64_t total = 0;
    for (std::int64_t q = 0; q < records; ++q) {
      const std::int64_t count = std::min<std::int64_t>(kValuesPerRecord, n - q * kValuesPerRecord);
      parts.push_back({values.data() + q * kValuesPerRecord, static_cast<std::size_t>(4 * count)});
      total += 4 * count;
      if (q + 1 < records) {
        parts.push_back({skipped_.data(), static_cast<std::size_t>(gap)});
        total += gap;
      }
    }
    if (fd_ >= 0 && offset >= 0 && offset + total <= size_ &&
        ::preadv(fd_, parts.data(), static_cast<int>(parts.size()), static_cast<off_t>(offset)) == total)
      return true;
  }
  for (std::int64_t q = 0; q < records; ++q) {
    const std::int64_t count = std::min<std::int64_t>(kValuesPerRecord, n - q * kValuesPerRecord);
    auto bytes = std::span<unsigned char>(reinterpret_cast<unsigned char*>(values.data() + q * kValuesPerRecord),
                                          static_cast<std::size_t>(4 * count));
    if (!read_at(offset + q * record_bytes_, bytes)) return false;
  }
  return true;
}

// --- OPNFMP ---

void OPNFMP(Dialogue& dialogue, RecordStore& store, int exp_unit, std::string_view mode, std::string& map_type,
            int& map_unit, MapFile& map) {
  std::ostream& con = dialogue.console();
  if (mode != "OLD") {
    // Map files are only ever read here; writing them is the job of the
    // program that computes the Fourier syntheses.
    error_line(con, "Map files can only be opened to be read");
    run_stop("Run terminated in OPNFMP");
  }
  const std::string base = experiment_base_name(dialogue.units(), exp_unit, ExpSuffixCut::kLast) + ".";

  std::string list;
  int entries = 0;
  for (std::string_view code : kMapTypes) {
    std::error_code ec;
    if (std::filesystem::exists(base + std::string(code.substr(0, 3)), ec)) {
      list += std::string(code) + ",";
      ++entries;
    }
  }
  if (entries == 0) {
    error_line(con, "No Fourier map file was found for " + base + "EXP");
    run_stop("Run terminated in OPNFMP");
  }

  FREEUNIT(dialogue.units(), map_unit);
  std::string code(4, ' ');
  // The answer may come from the typed line; but once a "/" has ended the
  // line the question keeps its old answer, so an answer refused twice in a
  // row makes the next question prompt afresh instead of looping for ever.
  int line_mode = 1;
  std::string refused;
  while (true) {
    if (entries == 1) {
      code = list.substr(0, 4);
    } else {
      dialogue.ASKTEXT("Enter map type wanted (" + list + "QUIT)", line_mode, code);
      UPCASE(code);
      if (code == "QUIT") run_stop("Run terminated in OPNFMP");
    }
    // A code that is not one of the files found fails to open, as a typing
    // error should; the question comes again.
    const bool listed = code.find_first_of(", ") == std::string::npos && list.find(code + ",") != std::string::npos;
    if (listed) {
      const std::int64_t words = map_record_words(store, exp_unit, code, con);
      const std::string path = base + code.substr(0, 3);
      if (words > 0) {
        if (map.open(dialogue.units(), map_unit, path, words)) break;
        error_line(con, "The map file " + path + " cannot be opened");
      }
    }
    // With only one map the automatic choice would fail again for ever.
    if (entries == 1) run_stop("Run terminated in OPNFMP");
    line_mode = code == refused ? 0 : 1;
    refused = code;
  }
  map_type = fixed(code, std::max<std::size_t>(map_type.size(), 4));
  write_line(con, "(3A)", " A ", code, " file has been opened");
}

// --- The grid record ---

GridRecord read_grid_record(MapFile& map, std::ostream& console) {
  const std::string& name = map.path();
  unsigned char raw[4 * kGridWords];
  if (!map.read_at(map.record_bytes(), raw)) refuse(console, "Map file " + name + " ends before its grid record", "REDFMP");
  GridRecord g;
  for (int i = 0; i < 3; ++i) {
    g.ndiv[i] = little_endian_int(raw + 4 * i);
    g.nstart[i] = little_endian_int(raw + 4 * (3 + i));
    g.nstep[i] = little_endian_int(raw + 4 * (6 + i));
  }
  g.axis_code = little_endian_int(raw + 36);
  g.per_section = little_endian_int(raw + 40);
  g.rhomax = little_endian_float(raw + 44);
  g.rhomin = little_endian_float(raw + 48);
  g.last = little_endian_int(raw + 52);

  // Everything below is checked before a single density is read, so that a
  // damaged or foreign file never reaches the map store.
  using std::to_string;
  auto triple = [](const std::array<int, 3>& t) {
    return to_string(t[0]) + " x " + to_string(t[1]) + " x " + to_string(t[2]);
  };
  for (int i = 0; i < 3; ++i) {
    if (g.ndiv[i] <= 0 || g.nstep[i] <= 0)
      refuse(console,
             "Map file " + name + " has grid divisions " + triple(g.ndiv) + " and points " + triple(g.nstep) +
                 "; all must be positive",
             "REDFMP");
  }
  if (g.axis_code < 1 || g.axis_code > 3)
    refuse(console, "Map file " + name + " has section axis code " + to_string(g.axis_code) + "; 1, 2 or 3 expected",
           "REDFMP");
  // Each count is at most 5,000,000 once the first product is checked, so no product overflows.
  const std::int64_t n12 = static_cast<std::int64_t>(g.nstep[0]) * g.nstep[1];
  const std::int64_t capacity = static_cast<std::int64_t>(MapStore::kCapacity);
  if (n12 > capacity || n12 * g.nstep[2] > capacity)
    refuse(console, "Map file " + name + " has " + triple(g.nstep) + " points; at most 5000000 can be held",
           "REDFMP");
  if (g.per_section != n12)
    refuse(console,
           "Map file " + name + " gives " + to_string(g.per_section) + " values per section for sections of " +
               to_string(g.nstep[0]) + " x " + to_string(g.nstep[1]) + " points",
           "REDFMP");
  const std::int64_t words = map.record_bytes() / 4;
  const std::int64_t needed = std::min<std::int64_t>(g.per_section, kValuesPerRecord) + 2;
  if (words < needed)
    refuse(console,
           "The record length of " + name + ", " + to_string(words) + " words, is too short for its sections (" +
               to_string(needed) + " words needed)",
           "REDFMP");
  const std::int64_t per = records_per_section(g.per_section);
  const std::int64_t last_values = g.per_section - (per - 1) * kValuesPerRecord;
  const std::int64_t records = 2 + per * g.nstep[2];
  const std::int64_t bytes = (records - 1) * map.record_bytes() + 4 * (last_values + 2);
  if (map.size() < bytes)
    refuse(console,
           "Map file " + name + " is too short: " + to_string(map.size()) + " bytes, its records need " +
               to_string(bytes),
           "REDFMP");
  return g;
}

// --- REDFMP ---

MapReadResult REDFMP(RecordStore& store, int exp_unit, MapFile& map, std::span<float> work, int PHASENO,
                     SymmetryOps& ops, MapStore& mapstore, std::ostream& console) {
  SymmetryOps new_ops;
  SGLOAD(store, exp_unit, PHASENO, new_ops, console);

  unsigned char header[kHeaderBytes];
  if (!map.read_at(0, header)) refuse(console, "Map file " + map.path() + " ends before its header", "REDFMP");
  const std::string phase_name = record_text(header, 66);
  const std::string header_type = record_text(header + 132, 4);
  const GridRecord g = read_grid_record(map, console);
  if (work.size() < static_cast<std::size_t>(g.per_section)) {
    error_line(console, "The work buffer holds less than one map section");
    run_stop("REDFMP");
  }

  if (!std::isfinite(g.rhomax) || !std::isfinite(g.rhomin))
    refuse(console, "Map file " + map.path() + " has density limits that are not numbers", "REDFMP");
  if (g.rhomax - g.rhomin <= 0.0f) {
    write_line(console, "(A)", " **** Null Fourier map - ERROR ****");
    run_stop("REDFMP");
  }

  MapReadResult r;
  const float a = std::max(g.rhomax, -g.rhomin);
  const float s = map_scale(a);
  const float RHOMAX = s * g.rhomax;
  const float RHOMIN = s * g.rhomin;
  const float RHORNG = RHOMAX - RHOMIN;
  if (!std::isfinite(s) || !std::isfinite(RHORNG) || !(RHORNG > 0.0f))
    refuse(console, "The densities of map file " + map.path() + " cannot be rescaled", "REDFMP");
  r.scale = s;
  r.RHOMAX = RHOMAX;
  r.RHOMIN = RHOMIN;

  std::string descr(68, ' ');
  if (store.READEXP(exp_unit, std::string_view("      DESCR "), descr) != 0) descr.assign(68, ' ');
  write_line(console, "(' Problem title: ',A)", descr.substr(2, 66));
  write_line(console, "(' Phase name: ',A)", phase_name);
  r.title1 = fixed(descr.substr(2, 50) + " " + header_type, 66);
  r.title2 = fixed(phase_name.substr(0, 35) + DATE20(), 66);

  // A Patterson map has the symmetry of the Laue group: centrosymmetric, and
  // the translations of the space group drop out.
  if (header_type == "PTSN" || header_type == "DPTS") {
    new_ops.ICENTR = 1;
    for (int k = 0; k < new_ops.NOPS; ++k) {
      for (int i = 9; i < 12; ++i) new_ops.SYMOP[k][i] = 0;
      new_ops.SYMOP[k][13] = 0;
    }
  }

  r.steps = g.nstep;
  std::array<int, 3> NDIV = g.ndiv, NSTART = g.nstart, NSTEP = g.nstep;
  for (int c = 0; c < g.axis_code; ++c) {
    CYCLE3(NDIV, 1);
    CYCLE3(NSTART, 1);
    CYCLE3(NSTEP, 1);
  }

  write_line(console, "(A)", " Map parameters:");
  const char* axis[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i)
    write_line(console, "(' Map ',A,' axis divided into',I5,' steps, from',I5,' and covering',I5,' steps')",
               axis[i], NDIV[i], NSTART[i], NSTEP[i]);
  write_line(console, "(' Map scaling factor ',1P,G7.0,0P,/,' Rescaled rho limits from ',F6.2,' to ',F6.2)",
             1.0f / s, RHOMIN, RHOMAX);

  // Where each file axis steps in the store: the file triple (i, j, k) shifted
  // right (axis code) times is (x, y, z).
  std::array<std::int64_t, 3> xyz_stride = {1, NSTEP[0], static_cast<std::int64_t>(NSTEP[0]) * NSTEP[1]};
  std::array<std::int64_t, 3> file_stride = xyz_stride;
  for (int c = 0; c < g.axis_code; ++c) CYCLE3(file_stride, -1);
  const std::int64_t si = file_stride[0], sj = file_stride[1], sk = file_stride[2];

  const int n1 = g.nstep[0], n2 = g.nstep[1], n3 = g.nstep[2];
  const std::int64_t P = g.per_section;
  const std::int64_t per = records_per_section(P);
  const std::int64_t rec = map.record_bytes();
  std::vector<std::int16_t> values(static_cast<std::size_t>(P) * n3);
  // Sections of x- or y-sectioned maps are converted here and then spread
  // through the store; z sections go straight to their place.
  std::vector<std::int16_t> spread(si == 1 ? 0 : static_cast<std::size_t>(P));

  std::int64_t L = -1;
  for (int k = 0; k < n3; ++k) {
    // The section's records are read straight into the work buffer.
    const std::int64_t offset = (2 + static_cast<std::int64_t>(k) * per) * rec;
    if (!map.read_section(offset, work.first(static_cast<std::size_t>(P))))
      refuse(console, "Map file " + map.path() + " cannot be read in section " + std::to_string(k + 1), "REDFMP");
    if constexpr (std::endian::native == std::endian::big) {
      for (float& x : work.first(static_cast<std::size_t>(P))) x = little_endian_float(reinterpret_cast<const unsigned char*>(&x));
    }
    std::int16_t* out = si == 1 ? values.data() + k * sk : spread.data();
    if (!store_densities(work.data(), out, static_cast<std::size_t>(P), s, RHOMIN, RHORNG))
      refuse(console,
             "Map file " + map.path() + " holds a density in section " + std::to_string(k + 1) +
                 " that is not a number",
             "REDFMP");
    // The section's point (i, j) is the store's element i*si + j*sj + k*sk.
    for (int j = 0; j < n2; ++j) {
      const std::int64_t row = j * sj + k * sk;
      if (si != 1)
        for (int i = 0; i < n1; ++i) values[row + i * si] = spread[static_cast<std::size_t>(j) * n1 + i];
      L = row + (n1 - 1) * si;
    }
  }
  map.close();

  mapstore.RHOMIN = RHOMIN;
  mapstore.RHOMAX = RHOMAX;
  mapstore.RHORNG = RHORNG;
  mapstore.NDIV = NDIV;
  mapstore.NSTART = NSTART;
  mapstore.NSTEP = NSTEP;
  mapstore.MAPVAL.swap(values);
  ops = new_ops;
  write_line(console, "(A,I7,A)", " There were", L + 1, " map elements stored");
  return r;
}

}  // namespace vesk
