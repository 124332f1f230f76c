// Fixed-length, blank-padded text, as the experiment's records and the map titles hold it.
#pragma once
#include <cstddef>
#include <string>

namespace vesk {

// text cut or padded with blanks to n characters.
inline std::string fixed(std::string text, std::size_t n) {
  text.resize(n, ' ');
  return text;
}

}  // namespace vesk
