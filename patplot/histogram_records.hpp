// Records of one histogram in the experiment file: their keys and type code.
#pragma once
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "experiment/record_error.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Histogram numbers are written in two columns in keys ("HST  7") and profile
// file names (ABC.P07), so no more than 99 can be reached.
constexpr int kMaxHistograms = 99;

// "HST " and the histogram number written I2: the first six characters of
// every experiment key of histogram n.
std::string histogram_key_prefix(int n);

// Character k (from 1) of a histogram type code, blank past its end.
inline char code_char(const std::string& code, std::size_t k) { return code.size() >= k ? code[k - 1] : ' '; }

}  // namespace vesk
