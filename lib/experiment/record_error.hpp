// An experiment record that cannot be read: the report, the run stop, and reading a record or stopping.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Reports an experiment record that cannot be read and stops the run. The two
// programs word it differently and users know both:
//  - no routine (the map viewer and the atom readers): the trailing blanks of
//    the key are dropped, " ISAM record with KEY = "<key>" has problems." and
//    a stop with an empty text;
//  - a routine (the pattern plotter): " *** ERROR - Experiment record "<key>"
//    cannot be read ***" with the key as given, and the stop text
//    "Run terminated in <routine>".
[[noreturn]] void RECERR(std::string_view key, std::ostream& console, std::string_view routine = {});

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
}  // namespace impl

// Reads the record with this 12-character key into the targets through the
// layout. Returns false when there is no such record (the targets keep their
// values). The experiment is written by other programs: a record whose fields
// do not read, or read as no finite number, goes to RECERR with the routine.
template <class... T>
bool read_record(RecordStore& store, int unit, const std::string& key, std::string_view layout,
                         std::string_view routine, std::ostream& console, T&... targets) {
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(key), data) != 0) return false;
  if (!read_layout(data, layout, targets...) || !(impl::finite_value(targets) && ...))
    RECERR(key, console, routine);
  return true;
}

}  // namespace vesk
