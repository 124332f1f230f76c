// Reading a Fourier map file into the map store, rescaled and in x, y, z order.
#include "mapview/map_read.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_AVX2_DENSITIES 1
#endif

#include "base/byte_order.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "base/run_stop.hpp"
#include "experiment/space_group_records.hpp"
#include "mapview/error_line.hpp"
#include "base/fixed_text.hpp"

namespace vesk {

namespace {

// How much of a map file is brought in at a time.
constexpr std::size_t kMapWindowBytes = 2 * 1024 * 1024;

#if defined(VESK_AVX2_DENSITIES)
// How far ahead of the conversion the map file's values are fetched.
constexpr std::size_t kPrefetchValues = 2048;

// The levels of store_densities sixteen values at a time, on processors with
// AVX2: the division by the range is most of the cost of reading a map, and
// this halves the divisions. Returns how many values it stored (a multiple
// of 16); finite becomes false when one of them is not a finite number. out
// must lie on 32 bytes. Plain stores: the kernel has just zero-filled the
// store's pages, so their lines are at hand, and writing past the cache
// measured slower.
__attribute__((target("avx2"))) std::size_t store_densities_avx2(const float* in, std::int16_t* out,
                                                                 std::size_t count, float s, float RHOMIN,
                                                                 float RHORNG, bool& finite) {
  const __m256 vs = _mm256_set1_ps(s), vlo = _mm256_set1_ps(RHOMIN), vrng = _mm256_set1_ps(RHORNG);
  const __m256 two = _mm256_set1_ps(2.0f), one = _mm256_set1_ps(1.0f), minus_one = _mm256_set1_ps(-1.0f);
  const __m256 full = _mm256_set1_ps(32767.0f), largest = _mm256_set1_ps(3.4028235e38f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  __m256 ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // The file's pages come from the page cache, not from the processor's
    // caches: asked for ahead, they arrive while these values are converted.
    __builtin_prefetch(in + i + kPrefetchValues);
    __m256 x[2] = {_mm256_loadu_ps(in + i), _mm256_loadu_ps(in + i + 8)};
    __m256i level[2];
    for (int h = 0; h < 2; ++h) {
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(_mm256_and_ps(x[h], magnitude), largest, _CMP_LE_OQ));
      const __m256 rho = _mm256_mul_ps(x[h], vs);
      __m256 v = _mm256_sub_ps(_mm256_div_ps(_mm256_mul_ps(two, _mm256_sub_ps(rho, vlo)), vrng), one);
      v = _mm256_min_ps(one, _mm256_max_ps(minus_one, v));
      level[h] = _mm256_cvttps_epi32(_mm256_mul_ps(full, v));
    }
    // The pack works within 128-bit halves; the permutation puts the
    // sixteen values back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(level[0], level[1]), 0xD8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  if (_mm256_movemask_ps(ok) != 0xFF) finite = false;
  return i;
}
#endif

// Values from..count-1 of store_densities below, one at a time.
bool store_densities_one_by_one(const float* in, std::int16_t* out, std::size_t from, std::size_t count, float s,
                                float RHOMIN, float RHORNG) {
  bool finite = true;
  for (std::size_t i = from; i < count; ++i) {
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

// Stores count densities of a section, times the map scale s, as 16-bit
// fractions of the range RHOMIN..RHOMIN+RHORNG: v = 2(r - RHOMIN)/RHORNG - 1,
// held to -1..1, times 32767 and truncated. Returns false when a density is
// not a finite number. The AVX2 and SSE2 paths do the same single-precision
// operations eight or four values at a time, so all give the same bits.
bool store_densities(const float* in, std::int16_t* out, std::size_t count, float s, float RHOMIN, float RHORNG) {
  std::size_t i = 0;
  bool finite = true;
#if defined(VESK_AVX2_DENSITIES)
  if (__builtin_cpu_supports("avx2")) {
    // The values before the first 32-byte boundary of out one by one.
    const std::size_t head =
        std::min(count, (32 - reinterpret_cast<std::uintptr_t>(out) % 32) % 32 / sizeof(std::int16_t));
    finite = store_densities_one_by_one(in, out, 0, head, s, RHOMIN, RHORNG);
    i = head + store_densities_avx2(in + head, out + head, count - head, s, RHOMIN, RHORNG, finite);
  }
#endif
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
  if (_mm_movemask_ps(ok) != 0xF) finite = false;
#endif
  return store_densities_one_by_one(in, out, i, count, s, RHOMIN, RHORNG) && finite;
}

// The map's densities brought into the store's range: the scale s and the
// rescaled limits. A map whose limits are not numbers, are equal, or cannot
// be rescaled is refused.
struct Rescale {
  float s = 1;
  float RHOMIN = 0, RHOMAX = 0, RHORNG = 0;
};

Rescale rescale(const GridRecord& g, const MapFile& map, std::ostream& console) {
  if (!std::isfinite(g.rhomax) || !std::isfinite(g.rhomin))
    refuse(console, "Map file " + map.path() + " has density limits that are not numbers", "REDFMP");
  if (g.rhomax - g.rhomin <= 0.0f) {
    write_line(console, "(A)", " **** Null Fourier map - ERROR ****");
    run_stop("REDFMP");
  }
  Rescale r;
  const float a = std::max(g.rhomax, -g.rhomin);
  r.s = map_scale(a);
  r.RHOMAX = r.s * g.rhomax;
  r.RHOMIN = r.s * g.rhomin;
  r.RHORNG = r.RHOMAX - r.RHOMIN;
  if (!std::isfinite(r.s) || !std::isfinite(r.RHORNG) || !(r.RHORNG > 0.0f))
    refuse(console, "The densities of map file " + map.path() + " cannot be rescaled", "REDFMP");
  return r;
}

// The problem title and the phase name on the console, and the two plot
// titles made from them.
void titles(RecordStore& store, int exp_unit, const MapHeader& header, MapReadResult& r, std::ostream& console) {
  std::string descr(68, ' ');
  if (store.READEXP(exp_unit, std::string_view("      DESCR "), descr) != 0) descr.assign(68, ' ');
  write_line(console, "(' Problem title: ',A)", descr.substr(2, 66));
  write_line(console, "(' Phase name: ',A)", header.phase_name);
  r.title1 = fixed(descr.substr(2, 50) + " " + header.map_type, 66);
  r.title2 = fixed(header.phase_name.substr(0, 35) + DATE20(), 66);
}

// A Patterson map has the symmetry of the Laue group: centrosymmetric, and
// the translations of the space group drop out.
void patterson_symmetry(SymmetryOps& ops) {
  ops.ICENTR = 1;
  for (int k = 0; k < ops.NOPS; ++k) {
    for (int i = 9; i < 12; ++i) ops.SYMOP[k][i] = 0;
    ops.SYMOP[k][13] = 0;
  }
}

// The grid of the map in x, y, z order, as the store holds it.
struct GridXyz {
  std::array<int, 3> NDIV{}, NSTART{}, NSTEP{};
};

GridXyz grid_xyz(const GridRecord& g) {
  GridXyz x{g.ndiv, g.nstart, g.nstep};
  for (int c = 0; c < g.axis_code; ++c) {
    CYCLE3(x.NDIV, 1);
    CYCLE3(x.NSTART, 1);
    CYCLE3(x.NSTEP, 1);
  }
  return x;
}

void list_map_parameters(const GridXyz& x, const Rescale& r, std::ostream& console) {
  write_line(console, "(A)", " Map parameters:");
  const char* axis[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i)
    write_line(console, "(' Map ',A,' axis divided into',I5,' steps, from',I5,' and covering',I5,' steps')",
               axis[i], x.NDIV[i], x.NSTART[i], x.NSTEP[i]);
  write_line(console, "(' Map scaling factor ',1P,G7.0,0P,/,' Rescaled rho limits from ',F6.2,' to ',F6.2)",
             1.0f / r.s, r.RHOMIN, r.RHOMAX);
}

// Reads every section into store order (x fastest) as 16-bit values. last
// receives the store element of the last point placed. The sections are
// converted straight from a mapping of the file where the system gives one,
// else read record by record into work.
BulkVector<std::int16_t> read_sections(MapFile& map, const GridRecord& g, const GridXyz& x, const Rescale& r,
                                       std::span<float> work, std::int64_t& last, std::ostream& console) {
  // Where each file axis steps in the store: the file triple (i, j, k) shifted
  // right (axis code) times is (x, y, z).
  std::array<std::int64_t, 3> file_stride = {1, x.NSTEP[0], static_cast<std::int64_t>(x.NSTEP[0]) * x.NSTEP[1]};
  for (int c = 0; c < g.axis_code; ++c) CYCLE3(file_stride, -1);
  const std::int64_t si = file_stride[0], sj = file_stride[1], sk = file_stride[2];

  const int n1 = g.nstep[0], n2 = g.nstep[1], n3 = g.nstep[2];
  const std::int64_t P = g.per_section;
  const std::int64_t per = records_per_section(P);
  const std::int64_t rec = map.record_bytes();
  // Every element is written below, so the store is not filled beforehand.
  BulkVector<std::int16_t> values(static_cast<std::size_t>(P) * n3);
  // Sections of x- or y-sectioned maps are converted here and then spread
  // through the store; z sections go straight to their place.
  BulkVector<std::int16_t> spread(si == 1 ? 0 : static_cast<std::size_t>(P));

  // Converts section k (counted from 0) whose record q holds its values from
  // record_values(q) on, and puts them in their place in the store.
  auto place_section = [&](int k, auto record_values) {
    std::int16_t* out = si == 1 ? values.data() + k * sk : spread.data();
    bool finite = true;
    for (std::int64_t q = 0; q < per; ++q) {
      const std::int64_t first = q * kValuesPerRecord;
      const std::int64_t count = std::min<std::int64_t>(kValuesPerRecord, P - first);
      finite = store_densities(record_values(q), out + first, static_cast<std::size_t>(count), r.s, r.RHOMIN,
                               r.RHORNG) && finite;
    }
    if (!finite)
      refuse(console,
             "Map file " + map.path() + " holds a density in section " + std::to_string(k + 1) +
                 " that is not a number",
             "REDFMP");
    // The section's point (i, j) is the store's element i*si + j*sj + k*sk.
    for (int j = 0; j < n2; ++j) {
      const std::int64_t row = j * sj + k * sk;
      if (si != 1)
        for (int i = 0; i < n1; ++i) values[row + i * si] = spread[static_cast<std::size_t>(j) * n1 + i];
      last = row + (n1 - 1) * si;
    }
  };

  last = -1;
  if (map.map_contents()) {
    FileImage& image = map.contents();
    const unsigned char* file = image.bytes().data();
    const std::size_t span = static_cast<std::size_t>(per * rec);
    // Sections are brought in and let go a window of them at a time: a
    // window of a few megabytes keeps the file's part of the run small
    // without two calls to the system for every section.
    const int window = static_cast<int>(
        std::clamp<std::size_t>(kMapWindowBytes / std::max<std::size_t>(span, 1), 1, static_cast<std::size_t>(std::max(n3, 1))));
    const bool whole = read_guarded(image, [&] {
      for (int k = 0; k < n3; ++k) {
        const std::int64_t offset = (2 + static_cast<std::int64_t>(k) * per) * rec;
        const int in_window = std::min(window, n3 - k / window * window);
        const std::size_t window_start = static_cast<std::size_t>(offset) - static_cast<std::size_t>(k % window) * span;
        if (k % window == 0) image.bring_in(window_start, static_cast<std::size_t>(in_window) * span);
        place_section(k, [&](std::int64_t q) {
          const unsigned char* p = file + offset + q * rec;
          if constexpr (std::endian::native == std::endian::little) {
            return reinterpret_cast<const float*>(p);
          } else {
            const std::int64_t count = std::min<std::int64_t>(kValuesPerRecord, P - q * kValuesPerRecord);
            for (std::int64_t i = 0; i < count; ++i) work[i] = little_endian_float(p + 4 * i);
            return static_cast<const float*>(work.data());
          }
        });
        // Only the sections still to come stay mapped in: a map read keeps
        // the store and a window of the file resident, not the whole file.
        if (k % window == in_window - 1) image.done_with(window_start, static_cast<std::size_t>(in_window) * span);
      }
    });
    if (!whole)
      refuse(console, "Map file " + map.path() + " was cut short by another program while it was read", "REDFMP");
    return values;
  }
  for (int k = 0; k < n3; ++k) {
    // The section's records are read straight into the work buffer.
    const std::int64_t offset = (2 + static_cast<std::int64_t>(k) * per) * rec;
    if (!map.read_section(offset, work.first(static_cast<std::size_t>(P))))
      refuse(console, "Map file " + map.path() + " cannot be read in section " + std::to_string(k + 1), "REDFMP");
    place_section(k, [&](std::int64_t q) { return static_cast<const float*>(work.data() + q * kValuesPerRecord); });
  }
  return values;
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

MapReadResult REDFMP(RecordStore& store, int exp_unit, MapFile& map, std::span<float> work, int PHASENO,
                     SymmetryOps& ops, MapStore& mapstore, std::ostream& console) {
  SymmetryOps new_ops;
  SGLOAD(store, exp_unit, PHASENO, new_ops, console);

  const MapHeader header = read_map_header(map, console);
  const GridRecord g = read_grid_record(map, console);
  if (work.size() < static_cast<std::size_t>(g.per_section)) {
    error_line(console, "The work buffer holds less than one map section");
    run_stop("REDFMP");
  }
  const Rescale scale = rescale(g, map, console);

  MapReadResult r;
  r.scale = scale.s;
  r.RHOMAX = scale.RHOMAX;
  r.RHOMIN = scale.RHOMIN;
  titles(store, exp_unit, header, r, console);
  if (header.map_type == "PTSN" || header.map_type == "DPTS") patterson_symmetry(new_ops);

  r.steps = g.nstep;
  const GridXyz xyz = grid_xyz(g);
  list_map_parameters(xyz, scale, console);

  std::int64_t last = -1;
  BulkVector<std::int16_t> values = read_sections(map, g, xyz, scale, work, last, console);
  map.close();

  mapstore.RHOMIN = scale.RHOMIN;
  mapstore.RHOMAX = scale.RHOMAX;
  mapstore.RHORNG = scale.RHORNG;
  mapstore.NDIV = xyz.NDIV;
  mapstore.NSTART = xyz.NSTART;
  mapstore.NSTEP = xyz.NSTEP;
  mapstore.MAPVAL.swap(values);
  ops = new_ops;
  write_line(console, "(A,I7,A)", " There were", last + 1, " map elements stored");
  return r;
}

}  // namespace vesk
