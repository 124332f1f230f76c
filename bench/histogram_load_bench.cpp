// Benchmark: loading a 200,000-point time-of-flight histogram (experiment
// records and profile file) into the current histogram, against reading the
// profile file's bytes, measured in the same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "experiment/record_store.hpp"
#include "patplot/histogram_loader.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Fixes both the channel count written to LOADB.EXP and the size of LOADB.P01: 200000 points at 14
// a record take 14286 records, about 7.3 MB.
constexpr int kPoints = 200000;

// Pads the key to 12 columns and the whole record to 80, so with CR LF each one takes 82 bytes.
// resize also cuts, so a longer key or data loses its tail without notice.
void record(std::ofstream& f, std::string key, std::string data) {
  key.resize(12, ' ');
  std::string r = key + data;
  r.resize(80, ' ');
  f << r << "\r\n";
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "vesk-load-bench";
  fs::create_directories(dir);
  // Both files are written and opened by bare names, so the working directory has to be this
  // folder from here on.
  fs::current_path(dir);
  {
    std::ofstream f("LOADB.EXP", std::ios::binary);
    record(f, "     VERSION", "    6");
    record(f, " EXPR  NHST ", "    1");
    record(f, " EXPR  HTYP1", "  PNT ");
    record(f, "HST  1  HNAM", "  Benchmark histogram");
    record(f, "HST  1 BANK ", "    1");
    record(f, "HST  1BNKPAR", "   20.0000   90.0000");
    record(f, "HST  1 ICONS", " 5000.0000   -1.5000    0.0000");
    record(f, "HST  1I ITYP", "    0    1.0000   20.0000");
    char chans[40];
    // Twenty blanks, then the count right-aligned in ten columns: 30 characters, which fit the
    // buffer with its terminator.
    std::snprintf(chans, sizeof chans, "%20s%10d", "", kPoints);
    record(f, "HST  1 CHANS", chans);
    record(f, "ZZZZZZZZZZZZ", "  Last EXP file record");
  }
  {
    std::ofstream p("LOADB.P01", std::ios::binary);
    // Rounds up: 200013 / 14 gives 14286, and the last record holds the 10 points from 199990 on.
    const int records = (kPoints + 13) / 14;
    std::vector<std::uint32_t> rec(128);
    for (int r = 0; r < records; ++r) {
      // Clears the previous record's points, which would otherwise stay in the last record's four
      // unused slots.
      std::fill(rec.begin(), rec.end(), 0);
      for (int s = 0; s < 14; ++s) {
        const int i = r * 14 + s;
        if (i >= kPoints) break;
        const float t = 1000.0f + 19000.0f * i / (kPoints - 1);
        const float w[8] = {t, 20.0f + 5.0f * std::sin(t * 0.01f), 20.0f, 1.0f, 1.0f, 0.05f, 0.0f};
        rec[9 * s] = 0;
        // A point takes nine words: a zero, six floats from w, and two words left zero by the
        // fill. Fourteen points use 126 of the 128 words, or 512 bytes with the padding.
        std::memcpy(&rec[9 * s + 1], w, 6 * sizeof(float));
      }
      p.write(reinterpret_cast<const char*>(rec.data()), 512);
    }
  }
  double best_load = 1e9, best_bytes = 1e9;
  for (int k = 0; k < 5; ++k) {
    auto t0 = Clock::now();
    {
      std::ifstream f("LOADB.P01", std::ios::binary);
      std::string bytes(fs::file_size("LOADB.P01"), '\0');
      f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!f) std::printf("?");
    }
    best_bytes = std::min(best_bytes, ms_since(t0));
    // The clock restarts before the store is built, so opening the experiment file counts as part
    // of the load.
    t0 = Clock::now();
    vesk::UnitTable units;
    std::ostringstream con;
    vesk::RecordStore store(units, con);
    store.open_file(11, "LOADB.EXP", false);
    vesk::CurrentHistogram h;
    vesk::load_histogram(store, units, 11, 1, "PNT ", std::string(66, ' '), h, con);
    best_load = std::min(best_load, ms_since(t0));
  }
  std::printf("histogram_load_bench: load of %d points: %.1f ms; reading the profile file's bytes %.1f ms "
              "(ratio %.1f); add the P plot time of profplot_bench for load + plot (goal < 50 ms)\n",
              kPoints, best_load, best_bytes, best_load / best_bytes);
  // Steps out of the folder before it is deleted.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}
