// Little-endian words of the binary files other programs of the family write (maps, profiles).
#pragma once
#include <bit>
#include <cstdint>

namespace vesk {

// The 32-bit word whose least significant byte comes first at p.
inline std::uint32_t little_endian_word(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The same word as a two's complement integer and as an IEEE single.
inline int little_endian_int(const unsigned char* p) { return static_cast<int>(little_endian_word(p)); }
inline float little_endian_float(const unsigned char* p) { return std::bit_cast<float>(little_endian_word(p)); }

}  // namespace vesk
