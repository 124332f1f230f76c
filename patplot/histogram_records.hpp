// Records of one histogram in the experiment file: their keys, and reading one or stopping the run.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "console/run_stop.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Histogram numbers are written in two columns in keys ("HST  7") and profile
// file names (ABC.P07), so no more than 99 can be reached.
constexpr int kMaxHistograms = 99;

// "HST " and the histogram number written I2: the first six characters of
// every experiment key of histogram n.
std::string histogram_key_prefix(int n);

namespace impl {

inline bool finite_value(const int&) { return true; }
inline bool finite_value(const long long&) { return true; }
inline bool finite_value(const float& v) { return std::isfinite(v); }
template <std::size_t N>
bool finite_value(const std::array<float, N>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}
template <std::size_t N>
bool finite_value(const std::array<int, N>&) { return true; }

// Reads the record with this 12-character key into the targets. Returns false
// when there is no such record (the targets keep their values). The
// experiment is written by other programs: a record whose fields do not read,
// or read as no finite number, ends the run naming the record.
template <class... T>
bool read_record(RecordStore& store, int unit, const std::string& key, std::string_view layout,
                 std::string_view routine, std::ostream& out, T&... targets) {
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(key), data) != 0) return false;
  if (!read_layout(data, layout, targets...) || !(finite_value(targets) && ...)) {
    write_line(out, "(' *** ERROR - Experiment record \"',A,'\" cannot be read ***')", key);
    run_stop("Run terminated in " + std::string(routine));
  }
  return true;
}

}  // namespace impl

}  // namespace vesk
