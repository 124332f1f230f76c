// A Fourier map file beside the experiment: its fixed-length records, header and grid record.
#include "mapview/map_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#include "base/byte_order.hpp"
#include "console/layout.hpp"
#include "mapview/error_line.hpp"
#include "mapview/map_store.hpp"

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

// The section's values as read are the file's little-endian words; a
// big-endian machine turns them round. Always true, for the caller's return.
bool to_native(std::span<float> values) {
  if constexpr (std::endian::native == std::endian::big) {
    for (float& x : values) x = little_endian_float(reinterpret_cast<const unsigned char*>(&x));
  }
  return true;
}

}  // namespace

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
  contents_.release();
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
      return to_native(values);
  }
  for (std::int64_t q = 0; q < records; ++q) {
    const std::int64_t count = std::min<std::int64_t>(kValuesPerRecord, n - q * kValuesPerRecord);
    auto bytes = std::span<unsigned char>(reinterpret_cast<unsigned char*>(values.data() + q * kValuesPerRecord),
                                          static_cast<std::size_t>(4 * count));
    if (!read_at(offset + q * record_bytes_, bytes)) return false;
  }
  return to_native(values);
}

// --- The header and grid records ---

MapHeader read_map_header(MapFile& map, std::ostream& console) {
  unsigned char header[kHeaderBytes];
  if (!map.read_at(0, header)) refuse(console, "Map file " + map.path() + " ends before its header", "REDFMP");
  MapHeader h;
  h.phase_name = record_text(header, 66);
  h.map_type = record_text(header + 132, 4);
  return h;
}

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

}  // namespace vesk
