// Readable names for parameterised test cases, so that ctest lists each case by what it tries.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace vesk::testing {

// Any text as part of a gtest name, which may hold letters, digits and
// underscores only: a minus sign before a digit becomes "m", a decimal point
// between digits "p", any other run of signs one underscore.
inline std::string case_name(std::string_view text) {
  auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == '-' && digit(i + 1))
      name += 'm';
    else if (c == '.' && i > 0 && digit(i - 1) && digit(i + 1))
      name += 'p';
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Empty" : name;
}

// Names each case after its `name` field.
struct NameField {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(info.param.name);
  }
};

// A case's text after its number in the table, for tables where two cases
// may read alike (the same symbol, or texts of signs only).
inline std::string numbered(std::size_t index, std::string_view text) {
  return std::to_string(index) + "_" + case_name(text);
}

// Names each case after what it prints (its operator<< or PrintTo), numbered.
struct Printed {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return numbered(info.index, ::testing::PrintToString(info.param));
  }
};

}  // namespace vesk::testing
