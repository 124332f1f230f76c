// The map written as a DSN6 brick file for model-building programs.
#include "mapview/dsn6.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "console/layout.hpp"
#include "experiment/experiment_name.hpp"
#include "files/pending_file.hpp"
#include "mapview/error_line.hpp"

namespace vesk {

void SWAP2(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

Dsn6Scale dsn6_scale(const MapStore& map) {
  Dsn6Scale s;
  s.s8 = 255.0f / (map.RHOMAX - map.RHOMIN);
  // Readers take s8 as header word 16 over a fixed 100 (word 19 = 100 also
  // tells them the byte order), so s8 cannot exceed 327.67. A narrower range
  // keeps that largest scale: it then uses fewer than 256 byte levels, but
  // every byte still decodes to its density as (byte - p8)/s8.
  if (!(std::trunc(100.0f * s.s8) <= 32767.0f) && map.RHOMAX > map.RHOMIN) {
    s.s8 = 327.67f;
    s.held = true;
  }
  // Halves away from zero; the caller refuses values that do not fit a header word.
  const float p = std::round(-map.RHOMIN * s.s8);
  s.p8 = std::fabs(p) < 1.0e9f ? static_cast<int>(p) : (p < 0 ? -1000000000 : 1000000000);
  return s;
}

bool DSN6HDR(const MapStore& map, const Vec3& abc, const Vec3& angles, const Dsn6Scale& scale,
             std::array<std::int16_t, 256>& words, std::string& why) {
  // Every header word is a signed 16-bit integer; a value that does not fit
  // would be read back as a different cell, grid or scale.
  std::array<double, 19> w{};
  const char* what[19] = {"first point", "first point", "first point", "point count", "point count", "point count",
                          "grid division", "grid division", "grid division", "cell length", "cell length",
                          "cell length", "cell angle", "cell angle", "cell angle", "density scale",
                          "density offset", "cell scale", "density scale"};
  for (int i = 0; i < 3; ++i) {
    w[i] = map.NSTART[i];
    w[3 + i] = map.NSTEP[i];
    w[6 + i] = map.NDIV[i];
    w[9 + i] = std::trunc(static_cast<double>(abc[i] * 80.0f));
    w[12 + i] = std::trunc(static_cast<double>(angles[i] * 80.0f));
  }
  w[15] = std::trunc(static_cast<double>(100.0f * scale.s8));
  w[16] = scale.p8;
  w[17] = 80;
  w[18] = 100;
  for (int i = 0; i < 19; ++i) {
    if (!(w[i] >= -32768.0 && w[i] <= 32767.0)) {
      const std::string value = std::fabs(w[i]) < 1.0e15 ? std::to_string(static_cast<long long>(w[i]))
                                                         : format_layout("(1PE12.4)", w[i]);
      why = std::string("the ") + what[i] + " word, " + value.substr(value.find_first_not_of(' ')) +
            ", does not fit in 16 bits";
      if (i == 15 || i == 16) why += " (the density range of the map is too narrow)";
      return false;
    }
  }
  words.fill(0);
  for (int i = 0; i < 19; ++i) words[i] = static_cast<std::int16_t>(w[i]);
  return true;
}

Dsn6Bricks::Dsn6Bricks(std::ostream& file, int nx, int ny, std::span<float> slab)
    : file_(file), nx_(nx), ny_(ny), slab_(slab) {}

void Dsn6Bricks::DSN6BRK(std::span<const float> section, int z) {
  const std::size_t layer = static_cast<std::size_t>(nx_) * ny_;
  if (z == 0) {
    if (layers_held_ > 0) write_slab(layers_held_);
    layers_held_ = 0;
    return;
  }
  const int k = (z - 1) % 8;
  std::copy(section.begin(), section.begin() + layer, slab_.begin() + k * layer);
  layers_held_ = k + 1;
  if (layers_held_ == 8) {
    write_slab(8);
    layers_held_ = 0;
  }
}

void Dsn6Bricks::write_slab(int layers) {
  const int bx = (nx_ - 1) / 8 + 1, by = (ny_ - 1) / 8 + 1;
  const std::size_t layer = static_cast<std::size_t>(nx_) * ny_;
  std::array<std::uint8_t, kDsn6RecordBytes> brick;
  for (int j = 0; j < by; ++j) {
    for (int i = 0; i < bx; ++i) {
      brick.fill(0);
      for (int l = 0; l < layers; ++l) {
        for (int yy = 0; yy < 8; ++yy) {
          const int y = 8 * j + yy;
          if (y >= ny_) break;
          for (int xx = 0; xx < 8; ++xx) {
            const int x = 8 * i + xx;
            if (x >= nx_) break;
            const float v = slab_[l * layer + static_cast<std::size_t>(y) * nx_ + x];
            brick[xx + 8 * yy + 64 * l] = static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF);
          }
        }
      }
      SWAP2(brick);
      file_.write(reinterpret_cast<const char*>(brick.data()), kDsn6RecordBytes);
      ++records_;
    }
  }
}

std::string dsn6_file_name(const std::string& exp_file, const std::string& map_type) {
  return experiment_base_name(exp_file) + "_" + map_type + ".DN6";
}

bool DSN6OUT(const UnitTable& units, int exp_unit, const MapFacts& facts, const MapStore& map,
             std::span<float> section, std::span<float> slab, std::ostream& console) {
  const std::string name = dsn6_file_name(units.name(exp_unit), facts.map_type);
  auto error = [&](const std::string& what) {
    error_line(console, what);
    return false;
  };
  const int nx = map.NSTEP[0], ny = map.NSTEP[1], nz = map.NSTEP[2];
  const std::size_t layer = static_cast<std::size_t>(nx) * ny;
  if (nx <= 0 || ny <= 0 || nz <= 0 || map.MAPVAL.size() < layer * nz)
    return error("No map is held, so no DSN6 file was written");
  if (section.size() < layer || slab.size() < 8 * layer)
    return error("The DSN6 work arrays are too small for this map");

  // Everything that can refuse the map is settled before the file is touched.
  const Dsn6Scale scale = dsn6_scale(map);
  std::array<std::int16_t, 256> words{};
  std::string why;
  if (!DSN6HDR(map, facts.CELLABC, facts.CELLANG, scale, words, why)) return error("DSN6 file " + name + " not written: " + why);

  // Written under a name of its own beside the file and renamed at the end:
  // a failed write leaves neither a partial file nor a damaged old one, and
  // two runs writing the same map never share a temporary file.
  PendingFile pending(name);
  if (!pending.created()) return error("DSN6 file " + name + " cannot be created");
  {
    std::ofstream file(pending.path(), std::ios::binary | std::ios::trunc);
    if (!file) return error("DSN6 file " + name + " cannot be created");
    std::array<std::uint8_t, kDsn6RecordBytes> header;
    for (int i = 0; i < 256; ++i) {
      const auto u = static_cast<std::uint16_t>(words[i]);
      header[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
      header[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    SWAP2(header);
    file.write(reinterpret_cast<const char*>(header.data()), kDsn6RecordBytes);

    Dsn6Bricks bricks(file, nx, ny, slab);
    for (int z = 1; z <= nz && file; ++z) {
      const std::int16_t* v = map.MAPVAL.data() + (z - 1) * layer;
      for (std::size_t p = 0; p < layer; ++p) {
        const float r = map.density(static_cast<float>(v[p]));
        section[p] = scale.s8 * r + static_cast<float>(scale.p8);
      }
      bricks.DSN6BRK(section, z);
    }
    bricks.DSN6BRK(section, 0);
    file.close();
    if (!file) return error("DSN6 file " + name + " could not be written");
  }
  if (!pending.commit()) return error("DSN6 file " + name + " could not be written");
  if (scale.held) {
    // The bytes of the lowest and highest density, computed as the bricks are.
    const auto byte_of = [&](float v) { return static_cast<int>(scale.s8 * map.density(v) + static_cast<float>(scale.p8)); };
    write_line(console, "(' Narrow density range: DSN6 density scale held at 327.67, the map uses',I4,' of 256 byte levels')",
               byte_of(32767.0f) - byte_of(-32767.0f) + 1);
  }
  write_line(console, "(' DSN6 map written to ',A,': stored box of',I5,' x',I5,' x',I5,' grid points')", name, nx, ny,
             nz);
  return true;
}

}  // namespace vesk
