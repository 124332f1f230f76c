// Small Fourier map files and experiments written by the tests and the read benchmark.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vesk::testing {

// A map file as the Fourier program writes it; the triples are in file axis
// order and values holds the sections one after another, first axis fastest.
struct TestMap {
  std::string type = "FOBS";
  std::string phase = "Test phase for the map reader";
  std::array<int, 3> ndiv{20, 20, 20};
  std::array<int, 3> nstart{0, 0, 0};
  std::array<int, 3> nstep{4, 4, 4};
  int axis_code = 3;
  int per_section = -1;  // -1: nstep[0]*nstep[1]
  float rhomax = 6.0f;
  float rhomin = -1.0f;
  std::vector<float> values;  // empty: a ramp from rhomin to rhomax
  int record_words = 0;       // 0: the smallest the records allow
  long long cut_bytes = 0;    // bytes left off the end of the file
  bool sections = true;       // false: header and grid record only

  int section_values() const { return per_section >= 0 ? per_section : nstep[0] * nstep[1]; }
  int words() const {
    return record_words > 0 ? record_words : std::max(35, std::min(section_values(), 8191) + 2);
  }
};

inline void put32(std::string& out, std::uint32_t w) {
  for (int b = 0; b < 4; ++b) out += static_cast<char>((w >> (8 * b)) & 0xFF);
}
inline void put_int(std::string& out, int v) { put32(out, static_cast<std::uint32_t>(v)); }
inline void put_float(std::string& out, float v) { put32(out, std::bit_cast<std::uint32_t>(v)); }

// The file's bytes: little-endian records of words()*4 bytes.
inline std::string map_file_bytes(const TestMap& m) {
  const std::size_t reclen = 4 * static_cast<std::size_t>(m.words());
  std::string out;
  auto end_record = [&](std::size_t start) { out.resize(start + reclen, '\0'); };

  std::size_t start = out.size();
  std::string phase = m.phase, text2 = "Second text of the map header";
  phase.resize(66, ' ');
  text2.resize(66, ' ');
  out += phase + text2 + m.type.substr(0, 4);
  put_int(out, 1);
  end_record(start);

  start = out.size();
  for (int v : m.ndiv) put_int(out, v);
  for (int v : m.nstart) put_int(out, v);
  for (int v : m.nstep) put_int(out, v);
  put_int(out, m.axis_code);
  put_int(out, m.section_values());
  put_float(out, m.rhomax);
  put_float(out, m.rhomin);
  put_int(out, 12345);
  end_record(start);

  const long long P = m.nstep[0] * m.nstep[1];
  const long long n = P * m.nstep[2];
  std::vector<float> values = m.values;
  if (values.empty() && m.sections) {
    values.resize(static_cast<std::size_t>(n));
    for (long long i = 0; i < n; ++i)
      values[i] = m.rhomin + (m.rhomax - m.rhomin) * static_cast<float>(i) / static_cast<float>(std::max(1LL, n - 1));
  }
  for (int k = 0; m.sections && k < m.nstep[2]; ++k) {
    for (long long first = 0; first < P; first += 8191) {
      start = out.size();
      const long long count = std::min<long long>(8191, P - first);
      for (long long i = 0; i < count; ++i) put_float(out, values[static_cast<std::size_t>(k * P + first + i)]);
      // The two integers after a section's values; a quiet NaN pattern, so
      // that a reader taking them for densities would refuse the map.
      if (first + count == P) {
        put32(out, 0x7FC00000u);
        put32(out, 0x7FC00000u);
      }
      end_record(start);
    }
  }
  if (m.cut_bytes > 0) out.resize(out.size() - static_cast<std::size_t>(std::min<long long>(m.cut_bytes, out.size())));
  return out;
}

inline void write_map_file(const std::string& path, const TestMap& m) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = map_file_bytes(m);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The experiment records a map viewer run needs: title, phase 1 with its
// space group and cell, the Fourier phase, and the record length of each map.
inline std::vector<std::pair<std::string, std::string>> map_experiment(
    const std::string& symbol, const std::vector<std::pair<std::string, int>>& record_lengths,
    const std::string& abc = "  10.00000  10.00000  10.00000", const std::string& angles = "   90.0000   90.0000   90.0000") {
  std::vector<std::pair<std::string, std::string>> r = {
      {"     VERSION", "    6"},
      {"      DESCR ", "  Map reader test structure"},
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {"CRS1  SG SYM", symbol},
      {"CRS1  ABC   ", abc},
      {"CRS1  ANGLES", angles},
      {"  FOUR CDAT1", "            1"},
  };
  for (auto& [type, words] : record_lengths) {
    std::string n = std::to_string(words);
    r.push_back({" EXPR " + type + "RL", std::string(10 - std::min<std::size_t>(10, n.size()), ' ') + n});
  }
  r.push_back({"ZZZZZZZZZZZZ", "  Last EXP file record"});
  return r;
}

}  // namespace vesk::testing
