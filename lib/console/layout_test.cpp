// The layout formatter against gfortran's own output and input (golden table
// made by tools/layout_golden.py), and the cases gfortran cannot judge.
#include "console/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"

namespace vesk {
namespace {

// --------------------------------------------------------------- the table

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// A "..." string of the table with \\ \" \n \t escapes; pos moves past it.
std::string unquote(const std::string& s, std::size_t& pos) {
  std::string out;
  if (pos >= s.size() || s[pos] != '"') ADD_FAILURE() << "no string at " << pos << " in " << s;
  for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
    char c = s[pos];
    if (c == '\\' && pos + 1 < s.size()) {
      c = s[++pos];
      c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    out += c;
  }
  ++pos;
  return out;
}

std::string unquote(const std::string& s) {
  std::size_t pos = 0;
  return unquote(s, pos);
}

// "kind:text" items separated by blanks; texts of kind a are quoted.
std::vector<std::pair<char, std::string>> items(const std::string& s) {
  std::vector<std::pair<char, std::string>> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s[pos] == ' ') {
      ++pos;
      continue;
    }
    char kind = s[pos];
    pos += 2;
    if (kind == 'a') {
      out.emplace_back(kind, unquote(s, pos));
    } else {
      std::size_t end = s.find(' ', pos);
      if (end == std::string::npos) end = s.size();
      out.emplace_back(kind, s.substr(pos, end - pos));
      pos = end;
    }
  }
  return out;
}

struct GoldenRow {
  int line;
  std::vector<std::string> fields;
};

std::vector<GoldenRow> golden_rows(char kind) {
  std::ifstream in(VESK_SOURCE_DIR "/lib/console/testdata/layout_golden.txt");
  EXPECT_TRUE(in) << "golden table missing";
  std::vector<GoldenRow> rows;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (!line.empty() && line[0] == kind) rows.push_back({n, split(line, '\t')});
  return rows;
}

template <class T>
bool same_bits(T a, T b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LayoutGolden, WritesAsGfortran) {
  std::vector<GoldenRow> rows = golden_rows('W');
  ASSERT_GT(rows.size(), 300u);
  for (const GoldenRow& row : rows) {
    ASSERT_EQ(row.fields.size(), 4u) << "line " << row.line;
    std::string layout = unquote(row.fields[1]);
    std::vector<std::pair<char, std::string>> given = items(row.fields[2]);
    std::vector<LayoutValue> values;
    for (const auto& [kind, text] : given) {
      if (kind == 'r') values.emplace_back(std::strtof(text.c_str(), nullptr));
      if (kind == 'd') values.emplace_back(std::strtod(text.c_str(), nullptr));
      if (kind == 'i') values.emplace_back(std::strtoll(text.c_str(), nullptr, 10));
      if (kind == 'a') values.emplace_back(std::string_view(text));
    }
    std::string got;
    for (const std::string& r : format_records(layout, values)) got += r + '\n';
    got.pop_back();  // there is always at least one record
    EXPECT_EQ(got, unquote(row.fields[3])) << "line " << row.line << ": " << layout << " " << row.fields[2];
  }
}

TEST(LayoutGolden, ReadsAsGfortran) {
  std::vector<GoldenRow> rows = golden_rows('R');
  ASSERT_GT(rows.size(), 50u);
  for (const GoldenRow& row : rows) {
    ASSERT_EQ(row.fields.size(), 5u) << "line " << row.line;
    std::string layout = unquote(row.fields[1]);
    std::vector<std::string> lines = split(unquote(row.fields[2]), '\n');
    std::vector<std::string_view> records(lines.begin(), lines.end());
    std::vector<std::string> kinds = split(row.fields[3], ' ');
    // Storage sized first, so the targets' addresses stay put.
    std::vector<int> ints(kinds.size(), -999999);
    std::vector<float> floats(kinds.size(), -999999.0f);
    std::vector<double> doubles(kinds.size(), -999999.0);
    std::vector<std::string> texts(kinds.size());
    std::vector<LayoutTarget> targets;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] == "i") targets.emplace_back(&ints[k]);
      if (kinds[k] == "r") targets.emplace_back(&floats[k]);
      if (kinds[k] == "d") targets.emplace_back(&doubles[k]);
      if (kinds[k][0] == 'a') {
        texts[k] = std::string(std::stoi(kinds[k].substr(1)), '#');
        targets.emplace_back(&texts[k]);
      }
    }
    std::string where = "line " + std::to_string(row.line) + ": " + layout + " " + row.fields[2];
    bool ok = read_records(records, layout, targets);
    if (row.fields[4] == "ERR") {
      EXPECT_FALSE(ok) << where;
      continue;
    }
    ASSERT_TRUE(ok) << where;
    std::vector<std::pair<char, std::string>> expected = items(row.fields[4]);
    ASSERT_EQ(expected.size(), kinds.size()) << where;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const std::string& text = expected[k].second;
      switch (expected[k].first) {
        case 'i':
          EXPECT_EQ(ints[k], std::stoi(text)) << where << " item " << k;
          break;
        case 'r':
          EXPECT_TRUE(same_bits(floats[k], std::strtof(text.c_str(), nullptr)))
              << where << " item " << k << ": " << floats[k] << " != " << text;
          break;
        case 'd':
          EXPECT_TRUE(same_bits(doubles[k], std::strtod(text.c_str(), nullptr)))
              << where << " item " << k << ": " << doubles[k] << " != " << text;
          break;
        default:
          EXPECT_EQ(texts[k], text) << where << " item " << k;
      }
    }
  }
}

// --------------------------------------------------------------- beyond gfortran

// One documented layout lacks its closing parenthesis; the line still ends
// after its last text.
TEST(Layout, MissingClosingParenthesisEndsTheLayout) {
  EXPECT_EQ(format_layout("(' **** No X-ray scattering factors available for ',A,'****'", "FE"),
            " **** No X-ray scattering factors available for FE****");
  EXPECT_EQ(format_layout("(2(I2,'/'", 1, 2, 3), " 1/ 2/\n 3/");
}

// A malformed layout is a fault of the program: the run stops with the layout named.
class BadLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(BadLayout, StopsTheRun) {
  try {
    format_layout(GetParam(), 1.0f);
    ADD_FAILURE() << "no run stop";
  } catch (const RunStop& stop) {
    EXPECT_NE(stop.text.find(GetParam()), std::string::npos) << stop.text;
  }
  float x = 0;
  EXPECT_THROW(read_layout("1", GetParam(), x), RunStop);
}

INSTANTIATE_TEST_SUITE_P(Layout, BadLayout,
                         ::testing::Values("F10.4)", "(Q5)", "(F10)", "(E12)", "('abc)", "(I5) x", "(T0)",
                                         "(99999I2)", "(*('x'))", "(0F5.1)", "(-2X)", "(P)", "(G0.3)",
                                         "(5H ab)", "(BQ)", "(E10.3E0)",
                                         "(((((((((((((((((((I2)))))))))))))))))))"),
                         testing::Printed{});

TEST(Layout, WrongKindOfValueIsConvertedNotFatal) {
  EXPECT_EQ(format_layout("(I3,I3)", 2.7f, -2.7), "  2 -2");
  EXPECT_EQ(format_layout("(F6.2,E10.3)", 3, -40), "  3.00-0.400E+02");
  EXPECT_EQ(format_layout("(A,'|',A4)", 42, 0.5f), "42| 0.5");
  EXPECT_EQ(format_layout("(I4,F6.2,E8.1)", "x", "y", "z"), std::string(18, '*'));
  EXPECT_EQ(format_layout("(I4,I0)", std::nan(""), 1e30f), "*****");
}

TEST(Layout, BareAndZeroWidths) {
  EXPECT_EQ(format_layout("(A,I)", "n=", 42), "n=42");
  EXPECT_EQ(format_layout("(I0,'|',F0.3,'|',F)", -7, 2.5f, 1.5f), "-7|2.500|      1.5000000");
}

// Values as the programs hold them: axis letters, fixed arrays and matrices.
TEST(Layout, ValuesFromCharsAndArrays) {
  char axis = 'Y';
  EXPECT_EQ(format_layout("(' Map ',A,' axis')", axis), " Map Y axis");
  float plotmat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(format_layout("(3F4.1)", plotmat), " 1.0 0.0 0.0\n 0.0 1.0 0.0\n 0.0 0.0 1.0");
  std::vector<int> counts = {3, 4};
  std::array<double, 2> limits = {-1.0, 1.0};
  EXPECT_EQ(format_layout("(2I2,2F5.1)", counts, limits), " 3 4 -1.0  1.0");
}

TEST(Layout, WriteLineEndsEveryRecord) {
  std::ostringstream out;
  write_line(out, "(2A,/)", " String : ", std::string("abc"));
  write_line(out, "(' Problem title: ',A)", std::string_view("Fe2O3"));
  EXPECT_EQ(out.str(), " String : abc\n\n Problem title: Fe2O3\n");
}

// Layouts put together at run time (the pattern plotter builds an F edit from
// its decimals) go through the same cache as the constant ones.
TEST(Layout, LayoutBuiltAtRunTime) {
  std::string built = format_layout("('(F',I1,'.',I1,')')", 8, 3);
  EXPECT_EQ(format_layout(built, 3.14159f), "   3.142");
  EXPECT_EQ(format_layout(built, -2.0f), "  -2.000");
  for (int w = 1; w <= 600; ++w) format_layout("(I" + std::to_string(w) + ")", w);
  EXPECT_EQ(format_layout(built, 0.5f), "   0.500");
}

// The lines of a plot recording (quoted texts and I fields) are written
// straight when each I field has its integer; any other list is written by
// the same rules as every layout: it stops at an I without a value, starts
// a new record for values left over, and cuts a real to an integer.
TEST(Layout, TextsAndIntegerFieldsWithAnyList) {
  const std::vector<LayoutValue> none, one = {70LL}, two = {70LL, 2472LL}, three = {1LL, 2LL, 3LL},
                                      reals = {LayoutValue(2.7f), LayoutValue(-2LL)},
                                      wide = {99999LL, -100000LL}, zero_five = {0LL, 5LL};
  struct Case {
    const char* layout;
    const std::vector<LayoutValue>& values;
    std::string expected;
  } cases[] = {
      {"('n ',2I5,' m')", two, "n    70 2472 m\n"},
      {"('n ',2I5,' m')", one, "n    70\n"},
      {"('n ',2I5,' m')", three, "n     1    2 m\nn     3\n"},
      {"('n ',2I5,' m')", reals, "n     2   -2 m\n"},
      {"('n ',2I5,' m')", none, "n \n"},
      {"(2I5,' l')", wide, "99999***** l\n"},
      {"('st')", none, "st\n"},
      {"(I0.0,' z ',I2.2)", zero_five, "  z 05\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    write_records(out, c.layout, c.values);
    EXPECT_EQ(out.str(), c.expected) << c.layout;
  }
  std::ostringstream out;
  write_line(out, "('n ',2I5,' m')", 70, 2472);
  write_line(out, "(2I5,' l')", -5, 0);
  write_line(out, "('st')");
  EXPECT_EQ(out.str(), "n    70 2472 m\n   -5    0 l\nst\n");
  // A recording held as text gets the same lines after what it holds.
  std::string recording = "%!PS\n";
  write_line(recording, "('n ',2I5,' m')", 70, 2472);
  write_line(recording, "(3F4.1,' srgb')", 1.0f, 0.5f, 0.0f);
  EXPECT_EQ(recording, "%!PS\nn    70 2472 m\n 1.0 0.5 0.0 srgb\n");
}

// A layout parsed once and lines gathered in blocks give the text write_line
// gives, line for line: the plain lines, the ones the block cannot hold (a
// layout with other fields, a value list that does not fit it), and enough
// of them to fill several blocks.
TEST(Layout, LineBlocksWriteAsWriteLine) {
  struct Case {
    const char* layout;
    std::vector<long long> values;
  } cases[] = {
      {"('n ',2I5,' m')", {70, 2472}}, {"('n ',2I5,' m')", {70}},  {"('n ',2I5,' m')", {1, 2, 3}},
      {"(2I5,' l')", {99999, -100000}}, {"('st')", {}},            {"(I0.0,' z ',I2.2)", {0, 5}},
      {"(I3,F6.2)", {7, 2}},           {"(A,I4)", {1, 2}},         {"(' PU',I5,',',I5,';')", {-3, 4}},
  };
  std::string expected = "%!PS\n", got = expected;
  {
    LineBlock block(got);
    for (int round = 0; round < 300; ++round)
      for (const Case& c : cases) {
        std::vector<LayoutValue> v(c.values.begin(), c.values.end());
        append_records(expected, c.layout, v);
        block.write(Layout(c.layout), c.values);
      }
    block.flush();
    EXPECT_EQ(got, expected);
    block.write(Layout("('n ',2I5,' m')"), 1, 2);
    expected += "n     1    2 m\n";
  }
  EXPECT_EQ(got, expected);
}

// With nothing to place the values in, the write ends instead of looping.
TEST(Layout, ValuesWithoutDataEditsDoNotLoop) {
  EXPECT_EQ(format_layout("(' Map parameters:')", 1, 2), " Map parameters:");
  EXPECT_EQ(format_layout("(I2,2('-'))", 1, 2), " 1--");
}

TEST(Layout, WideFieldsStayInBounds) {
  std::string wide = format_layout("(F300.250)", 3.0e38f);
  EXPECT_EQ(wide.size(), 300u);
  EXPECT_EQ(format_layout("(E400.380)", -1.0e-30).size(), 400u);
  std::string g = format_layout("(G40.30)", 1.0e-5f);
  EXPECT_EQ(g.size(), 40u);
  EXPECT_EQ(g.substr(g.size() - 4), "E-05");
}

TEST(LayoutRead, ErrorKeepsWhatWasReadBefore) {
  int a = 0, b = 0;
  EXPECT_FALSE(read_layout("  12  xx", "(2I4)", a, b));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 0);
}

TEST(LayoutRead, TargetsOfTheOtherKind) {
  float x = 0;
  int n = 0;
  long long big = 0;
  EXPECT_TRUE(read_layout("  -12 2.7 123456789012", "(I5,F4.0,I13)", x, n, big));
  EXPECT_EQ(x, -12.0f);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(big, 123456789012LL);
  std::string text(4, ' ');
  EXPECT_FALSE(read_layout("  12", "(I4)", text));
  EXPECT_FALSE(read_layout("abcd", "(A)", n));
}

TEST(LayoutRead, PositionsPastTheRecordReadBlanks) {
  int n = -1;
  std::string name(3, '#');
  EXPECT_TRUE(read_layout("12", "(T40,I2,A)", n, name));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(name, "   ");
  EXPECT_FALSE(read_records({}, "(I2)", {&n}));
}

// Implied decimals are applied to the decimal text, so the value is the float
// nearest the number the record means; multiplying by 1e-4 would miss it.
TEST(LayoutRead, ImpliedDecimalsGiveTheNearestFloat) {
  struct Case {
    const char* record;
    const char* layout;
    const char* decimal;
  };
  const Case cases[] = {{"    123457", "(F10.4)", "12.3457"},
                        {"  31415927", "(F10.7)", "3.1415927"},
                        {"       7.0", "(F10.4)", "7.0"},
                        {"     1E-40", "(F10.0)", "1e-40"},
                        {"      -123", "(F10.6)", "-0.000123"}};
  for (const Case& c : cases) {
    float x = 0;
    ASSERT_TRUE(read_layout(c.record, c.layout, x)) << c.record;
    EXPECT_TRUE(same_bits(x, std::strtof(c.decimal, nullptr))) << c.record << " gave " << x;
  }
}

// Integer edits are built in a digit buffer; a minimum too long for it takes
// the general way; both give the same fields.
TEST(Layout, IntegerEditsOnBothSidesOfTheDigitBuffer) {
  const std::string zeros59(59, '0'), zeros64(64, '0'), zeros65(65, '0');
  struct Case {
    const char* layout;
    long long value;
    std::string expected;
  } cases[] = {
      {"(I5.0)", 0, "     "},
      {"(I0.0)", 0, " "},
      {"(SP,I4)", 7, "  +7"},
      {"(SP,I0.0)", 0, "+"},
      {"(I3)", -100, "***"},
      {"(I0)", std::numeric_limits<long long>::min(), "-9223372036854775808"},
      {"(I70.60)", 5, std::string(10, ' ') + zeros59 + "5"},
      {"(I70.65)", 5, std::string(5, ' ') + zeros64 + "5"},
      {"(I0.66)", -3, "-" + zeros65 + "3"},
      {"(I10.66)", 3, "**********"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_layout(c.layout, c.value), c.expected) << c.layout;
}

}  // namespace
}  // namespace vesk
