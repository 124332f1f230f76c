/*
 * Sets text to an exact length by cutting or blank-padding, and strips trailing characters.
 */
#include "base/fixed_text.hpp"

#include <algorithm>

namespace vesk {

std::string fixed(std::string_view text, std::size_t n) {
  std::string t(text.substr(0, std::min(n, text.size())));
  t.resize(n, ' ');
  return t;
}

// The target's length never changes, so an empty target stays empty.
void assign_fixed(std::string& target, std::string_view text) { target = fixed(text, target.size()); }

std::string_view trimmed(std::string_view text, std::string_view blanks) {
  const std::size_t e = text.find_last_not_of(blanks);
  // npos means empty text or nothing but `blanks`.
  return e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1);
}

std::string rtrim(std::string_view text, std::string_view blanks) { return std::string(trimmed(text, blanks)); }

}  // namespace vesk
