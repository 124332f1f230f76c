/*
 * Checks the banner text column by column, the page break it can cause, and the environment and
 * date helpers. Each banner test writes to a string stream, splits it with lines_of and compares
 * single lines with widths worked out by hand. BANNER reads LENPAGE from the process environment,
 * so the tests set or clear it first; a value left behind would change the line count of the next
 * test.
 */
#include "console/listing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/case_names.hpp"

namespace vesk {
namespace {

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

const std::string kDate = "Thu Jan  4 09:30:00 2001";

TEST(Banner, MapViewerBox) {
  ::unsetenv("LENPAGE");
  std::ostringstream out;
  Listing listing(out);
  listing.BANNER(6, "RHOVIEW", "Crystal structure Fourier map drawing program", kDate);
  auto l = lines_of(out.str());
  // One title line, six lines counted with the first box and eight with the credit box make 15.
  // The assertion stops the test before a short result is indexed.
  ASSERT_EQ(l.size(), 15u);
  // The title has 45 characters, so the margin is (77 - 45) / 2 = 16.
  const std::string m(16, ' ');
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], m + "|" + std::string(47, '-') + "|");
  EXPECT_EQ(l[2], m + "|" + std::string(9, ' ') + "Program RHOVIEW Version Win32 " + std::string(8, ' ') + "|");
  EXPECT_EQ(l[3], m + "| Crystal structure Fourier map drawing program |");
  EXPECT_EQ(l[4], m + "|    Distributed on " + kDate + "    |");
  EXPECT_EQ(l[5], l[1]);
  EXPECT_EQ(l[6], "");
  for (int i = 7; i <= 13; ++i) EXPECT_EQ(l[i].size(), 73u) << i;
  EXPECT_EQ(l[7], std::string(8, ' ') + "|" + std::string(63, '-') + "|");
  EXPECT_EQ(l[11], std::string(8, ' ') + "|" + std::string(63, ' ') + "|");
  EXPECT_EQ(l[14], "");
}

struct BoxCase {
  const char* program;
  const char* title;
  std::vector<std::string> middle;  // the program, title and date lines
  friend std::ostream& operator<<(std::ostream& o, const BoxCase& c) { return o << c.program; }
};

class BannerBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BannerBoxes, Widths) {
  ::unsetenv("LENPAGE");
  std::ostringstream out;
  Listing listing(out);
  listing.BANNER(6, GetParam().program, GetParam().title, kDate);
  auto l = lines_of(out.str());
  // Only the lines given in middle are compared, so a case may leave out the date line, as the
  // two-line title does.
  for (std::size_t i = 0; i < GetParam().middle.size(); ++i) EXPECT_EQ(l[2 + i], GetParam().middle[i]);
}

const std::string m19(19, ' ');
// BoxCase keeps just the pointer from c_str(), so this string has to live at namespace scope, as
// long as the parameters do. Its 80 characters are cut to 76, while the box width stops at 75 and
// the margin at 1.
const std::string kLongTitle(80, 'T');
INSTANTIATE_TEST_SUITE_P(
    Titles, BannerBoxes,
    ::testing::Values(
        BoxCase{"PATVIEW", "Powder pattern plotting program",
                {m19 + "|      Program PATVIEW Version Win32      |", m19 + "|     Powder pattern plotting program     |",
                 m19 + "| Distributed on " + kDate + " |"}},
        BoxCase{"PATVIEW", "ABC|DEF",
                {m19 + "|      Program PATVIEW Version Win32      |",
                 m19 + "|" + std::string(19, ' ') + "ABC" + std::string(19, ' ') + "|",
                 m19 + "|" + std::string(19, ' ') + "DEF" + std::string(19, ' ') + "|"}},
        BoxCase{"X", kLongTitle.c_str(),
                {" |" + std::string(27, ' ') + "Program X Version Win32 " + std::string(26, ' ') + "|",
                 " | " + std::string(76, 'T') + "|"}}),
    testing::Printed{});

TEST(Banner, ShortPageGetsHeaderWhenCreditBoxIsCounted) {
  ::setenv("LENPAGE", "10", 1);
  std::ostringstream out;
  Listing listing(out);
  listing.BANNER(6, "RHOVIEW", "Crystal structure Fourier map drawing program", kDate);
  ::unsetenv("LENPAGE");
  auto l = lines_of(out.str());
  ASSERT_EQ(l.size(), 17u);
  // The first box brings the count to 7, and 7 + 8 exceeds 10, so the header comes after both
  // boxes are written.
  EXPECT_EQ(l[15].substr(0, 1), "1");
  EXPECT_EQ(l[15].substr(67, 21), " RHOVIEW  Version Win");
  EXPECT_EQ(l[15].substr(l[15].size() - 8), "Page   1");
  EXPECT_EQ(l[16], "");
  // The header set the count to 2 and the credit box added 8, so one more line starts page 2.
  EXPECT_EQ(listing.LINECOUNT(6, 1), 1);  // 10 lines on the page now
}

TEST(Listing, EnvironmentValueAndDate) {
  ::setenv("VESK_TEST_VALUE", "abc", 1);
  std::string v(5, 'x');
  EXPECT_EQ(GETENVVAL("VESK_TEST_VALUE", v), 5);
  EXPECT_EQ(v, "abc  ");
  // v still has five characters from the call before, and that size sets how many blanks come
  // back.
  EXPECT_EQ(GETENVVAL("VESK_TEST_UNSET_VALUE", v), 0);
  EXPECT_EQ(v, "     ");
  EXPECT_EQ(DATE20().size(), 20u);
}

}  // namespace
}  // namespace vesk
