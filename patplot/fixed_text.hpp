// Texts of a declared length, as the experiment's CHARACTER fields and the plot titles hold them.
#pragma once
#include <cstddef>
#include <string>

namespace vesk::impl {

// A text written into a fixed-length CHARACTER variable: blank-padded or cut.
inline std::string fixed(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// Character k (from 1) of a histogram type code, blank past its end.
inline char code_char(const std::string& code, std::size_t k) { return code.size() >= k ? code[k - 1] : ' '; }

}  // namespace vesk::impl
