/*
 * Accumulates the digits as an unsigned magnitude and applies the sign last, so that both ends of
 * the 64-bit range can be read.
 */
#include "base/integer_field.hpp"

namespace vesk {

std::optional<long long> read_integer_field(std::string_view field) {
  bool neg = false, sign_seen = false, digit_seen = false;
  unsigned long long mag = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      neg = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
    const auto digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so mag cannot wrap: without a minus, 922337203685477580 may still
    // take a 7 but not an 8.
    if (mag > (limit - digit) / 10) return std::nullopt;
    mag = mag * 10 + digit;
    digit_seen = true;
  }
  if (sign_seen && !digit_seen) return std::nullopt;
  return neg ? static_cast<long long>(0ULL - mag) : static_cast<long long>(mag);
}

}  // namespace vesk
