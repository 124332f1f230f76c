// Reading an integer from a Fortran I field: the rule shared by record layouts and typed answers.
#pragma once
#include <optional>
#include <string_view>

namespace vesk {

// The value of an I field read with blanks ignored (BN): an optional sign and
// at least one digit. A blank field reads as 0. A lone sign, any other
// character, or a value outside 64 bits gives no value.
std::optional<long long> read_integer_field(std::string_view field);

}  // namespace vesk
