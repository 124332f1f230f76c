// Records of one histogram in the experiment file: their keys.
#include "patplot/histogram_records.hpp"

namespace vesk {

std::string histogram_key_prefix(int n) { return format_layout("(A,I2)", "HST ", n); }

}  // namespace vesk
