// Tests of the shared text, integer-field and byte-order rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/byte_order.hpp"
#include "base/fixed_text.hpp"
#include "base/integer_field.hpp"

namespace vesk {
namespace {

TEST(FixedText, PadCutAndTrim) {
  EXPECT_EQ(fixed("AB", 4), "AB  ");
  EXPECT_EQ(fixed("ABCDEF", 4), "ABCD");
  std::string target(3, 'x');
  assign_fixed(target, "Q");
  EXPECT_EQ(target, "Q  ");
  EXPECT_EQ(trimmed("CRS1  SG    "), "CRS1  SG");
  EXPECT_EQ(trimmed("    "), "");
  // A typed line also loses the CR and NUL that macro files from elsewhere carry.
  EXPECT_EQ(rtrim(std::string_view("ab \r\0", 5), std::string_view(" \r\0", 3)), "ab");
  EXPECT_EQ(rtrim("ab \r"), "ab \r");
}

TEST(IntegerField, FortranIEditWithBlanksIgnored) {
  struct Case {
    const char* field;
    std::optional<long long> value;
  };
  for (const Case& c : {Case{"", 0}, Case{"   ", 0}, Case{"  42", 42}, Case{" - 4 2", -42}, Case{"+7", 7},
                        Case{"9223372036854775807", 9223372036854775807LL},
                        Case{"-9223372036854775808", -9223372036854775807LL - 1},
                        Case{"9223372036854775808", std::nullopt}, Case{"+", std::nullopt},
                        Case{"-", std::nullopt}, Case{"1-2", std::nullopt}, Case{"--1", std::nullopt},
                        Case{"1.0", std::nullopt}, Case{"\t1", std::nullopt}})
    EXPECT_EQ(read_integer_field(c.field), c.value) << '"' << c.field << '"';
}

TEST(ByteOrder, LittleEndianWords) {
  const unsigned char word[4] = {0x04, 0x03, 0x02, 0x01};
  const unsigned char minus_one[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(little_endian_word(word), 0x01020304u);
  EXPECT_EQ(little_endian_int(minus_one), -1);
  EXPECT_EQ(little_endian_float(one), 1.0f);
}

}  // namespace
}  // namespace vesk
