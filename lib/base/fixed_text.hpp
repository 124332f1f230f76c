// Fixed-length texts: the blank-padded CHARACTER variables of records, prompts and plot titles.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Text written into a CHARACTER variable of length n: blank-padded or cut.
std::string fixed(std::string_view text, std::size_t n);

// Text written into a CHARACTER variable whose length is the target's own size.
void assign_fixed(std::string& target, std::string_view text);

// The text without its trailing characters from `blanks` (by default blanks
// only; a typed line also drops CR and NUL), as a view into the text.
std::string_view trimmed(std::string_view text, std::string_view blanks = " ");

// The same as a string of its own.
std::string rtrim(std::string_view text, std::string_view blanks = " ");

}  // namespace vesk
