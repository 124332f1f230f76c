#include "cryst/spacegroup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"

namespace vesk {
namespace {

// An operation as R row by row and t in twelfths, 0..11.
using Op = std::tuple<std::array<int, 9>, std::array<int, 3>>;

// Parses an image of (x, y, z) such as "-y+1/4,x-y,z+2/3" into R and t.
Op parse_op(const std::string& text) {
  std::array<int, 9> r{};
  std::array<int, 3> t{};
  int row = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ',') {
      ++row;
      ++i;
      continue;
    }
    int sign = 1;
    if (c == '+' || c == '-') {
      sign = c == '-' ? -1 : 1;
      c = text[++i];
    }
    if (c >= 'x' && c <= 'z') {
      r[3 * row + (c - 'x')] += sign;
      ++i;
    } else {
      std::size_t used = 0;
      int num = std::stoi(text.substr(i), &used);
      i += used;
      int den = 1;
      if (i < text.size() && text[i] == '/') {
        den = std::stoi(text.substr(i + 1), &used);
        i += 1 + used;
      }
      t[row] = ((sign * 12 * num / den) % 12 + 12) % 12;
    }
  }
  EXPECT_EQ(row, 2) << text;
  return {r, t};
}

std::array<std::array<int, 3>, 3> rows_of(const std::array<int, 9>& r) {
  return {{{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}}};
}

std::vector<std::array<int, 3>> centring_twelfths(const SymmetryOps& ops) {
  std::vector<std::array<int, 3>> cv;
  for (int c = 0; c < ops.NCENT; ++c) {
    std::array<int, 3> v{};
    for (int i = 0; i < 3; ++i) v[i] = static_cast<int>(std::lround(12.0f * ops.CENTV[c][i])) % 12;
    cv.push_back(v);
  }
  return cv;
}

// Every operation of the group: each stored operator, its negative when the
// inversion is at the origin, and each with every centring vector, mod 1.
std::vector<Op> all_operations(const SymmetryOps& ops) {
  std::vector<Op> all;
  for (int k = 0; k < ops.NOPS; ++k) {
    for (int sign : {1, -1}) {
      if (sign < 0 && ops.ICENTR != 1) continue;
      std::array<int, 9> r{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[3 * i + j] = sign * ops.R(k, i, j);
      for (const auto& c : centring_twelfths(ops)) {
        std::array<int, 3> t{};
        for (int i = 0; i < 3; ++i) t[i] = ((sign * ops.T12(k, i) + c[i]) % 12 + 12) % 12;
        all.emplace_back(r, t);
      }
    }
  }
  return all;
}

// The operation with the smallest of its translations modulo centring, as
// the golden table lists it.
Op modulo_centring(const Op& op, const std::vector<std::array<int, 3>>& cv) {
  auto [r, t] = op;
  std::array<int, 3> best{12, 12, 12};
  for (const auto& c : cv) {
    std::array<int, 3> u{};
    for (int i = 0; i < 3; ++i) u[i] = (t[i] + c[i]) % 12;
    best = std::min(best, u);
  }
  return {r, best};
}

struct GoldenRow {
  std::string symbol, marker;
  std::vector<int> fields;  // LATT NCENT LAUE IUNIQ ICENTR IPOLAR multiplicity
  std::set<Op> ops;
};

std::vector<GoldenRow> read_golden() {
  std::ifstream in(VESK_SOURCE_DIR "/lib/cryst/testdata/spacegroups_golden.txt");
  std::vector<GoldenRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string col; std::getline(ss, col, '|');) cols.push_back(col);
    if (cols.size() != 4) {
      ADD_FAILURE() << "bad golden row: " << line;
      continue;
    }
    GoldenRow row{cols[0], cols[1], {}, {}};
    std::istringstream f(cols[2]);
    for (int v; f >> v;) row.fields.push_back(v);
    std::istringstream o(cols[3]);
    for (std::string img; o >> img;) row.ops.insert(parse_op(img));
    rows.push_back(row);
  }
  return rows;
}

// Every space-group type in the settings the interpreter produces, against
// cctbx's operations (moved to our origin where the marker says so).
TEST(SpaceGroupGolden, EverySymbolGivesTheReferenceGroup) {
  const std::vector<GoldenRow> rows = read_golden();
  ASSERT_FALSE(rows.empty());
  for (const GoldenRow& row : rows) {
    SCOPED_TRACE(row.symbol + " (" + row.marker + ")");
    SymmetryOps ops;
    std::ostringstream con;
    SGDECODE(row.symbol, ops, con);
    EXPECT_EQ(con.str(), "");
    const std::vector<int> got = {ops.LATT, ops.NCENT, ops.LAUE, ops.IUNIQ, ops.ICENTR, ops.IPOLAR, ops.multiplicity()};
    EXPECT_EQ(got, row.fields);

    const std::vector<Op> all = all_operations(ops);
    const std::set<Op> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size()) << "an operation is stored twice";
    std::set<Op> reduced;
    for (const Op& op : all) reduced.insert(modulo_centring(op, centring_twelfths(ops)));
    EXPECT_EQ(reduced, row.ops);

    for (int k = 0; k < ops.NOPS; ++k) {
      std::array<int, 9> r{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[3 * i + j] = ops.R(k, i, j);
      EXPECT_EQ(ops.SYMOP[k][12], matrix_code(rows_of(r))) << "operator " << k + 1;
      EXPECT_EQ(ops.SYMOP[k][13], 144 * ops.T12(k, 0) + 12 * ops.T12(k, 1) + ops.T12(k, 2)) << "operator " << k + 1;
      EXPECT_EQ(ops.SYMOP[k][14], SGOPFLG(ops.SYMOP[k][12])) << "operator " << k + 1;
      EXPECT_GE(ops.SYMOP[k][14], 0) << "operator " << k + 1;
    }
  }
}

struct ScalarCase {
  const char* symbol;
  int LATT, NCENT, LAUE, IUNIQ, ICENTR, IPOLAR, NOPS, multiplicity;
  friend std::ostream& operator<<(std::ostream& o, const ScalarCase& c) {
    return o << ::testing::PrintToString(std::string(c.symbol));
  }
};

class SpaceGroupScalars : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(SpaceGroupScalars, FieldsOfTheSet) {
  const ScalarCase& c = GetParam();
  SymmetryOps ops;
  std::ostringstream con;
  SGDECODE(c.symbol, ops, con);
  std::string sgsym = c.symbol;
  sgsym.resize(20, ' ');
  EXPECT_EQ(ops.SGSYM, sgsym);
  EXPECT_EQ(std::vector<int>({ops.LATT, ops.NCENT, ops.LAUE, ops.IUNIQ, ops.ICENTR, ops.IPOLAR, ops.NOPS,
                              ops.multiplicity()}),
            std::vector<int>({c.LATT, c.NCENT, c.LAUE, c.IUNIQ, c.ICENTR, c.IPOLAR, c.NOPS, c.multiplicity}));
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, SpaceGroupScalars,
    ::testing::Values(
        //          symbol         LATT NCENT LAUE IUNIQ ICENTR IPOLAR NOPS mult
        ScalarCase{"P 1",            1, 1, 1, 0, 0, 7, 1, 1},
        ScalarCase{"P -1",           1, 1, 1, 0, 1, 0, 1, 2},
        ScalarCase{"P 21/c",         1, 1, 2, 2, 1, 0, 2, 4},
        ScalarCase{"P 1 1 21/b",     1, 1, 2, 3, 1, 0, 2, 4},
        ScalarCase{"F d 3 m",        6, 4, 14, 0, 1, 0, 24, 192},
        ScalarCase{"R -3 m",         7, 3, 9, -1, 1, 0, 6, 36},
        ScalarCase{"R -3 m H",       7, 3, 9, -1, 1, 0, 6, 36},
        ScalarCase{"R -3 m R",       1, 1, 7, 0, 1, 0, 6, 12},
        ScalarCase{"p 21 21 21",     1, 1, 3, 0, 0, 0, 4, 4},
        // a symbol typed without blanks still splits at its letters
        ScalarCase{"P21/c",          1, 1, 2, 2, 1, 0, 2, 4},
        // 65 is a screw, not the five-fold that is rejected
        ScalarCase{"P 65 2 2",       1, 1, 12, 0, 0, 0, 12, 12}),
    testing::Printed{});

// Operators as stored: the generator kept, its partner dropped as -R.
TEST(SpaceGroupOperators, MonoclinicScrewAxesKeepTheirTranslations) {
  struct Case {
    const char* symbol;
    std::array<int, 15> second;
  };
  const Case cases[] = {
      // -x, y+1/2, -z+1/2
      {"P 21/c", {-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 6, 6, -139, 78, 5}},
      // -x, -y+1/2, z+1/2: the 21 along c
      {"P 1 1 21/b", {-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 6, 6, -185, 78, 6}},
  };
  for (const Case& c : cases) {
    SymmetryOps ops;
    std::ostringstream con;
    SGDECODE(c.symbol, ops, con);
    ASSERT_EQ(ops.NOPS, 2) << c.symbol;
    EXPECT_EQ(ops.SYMOP[0], (std::array<int, 15>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 193, 0, 0})) << c.symbol;
    EXPECT_EQ(ops.SYMOP[1], c.second) << c.symbol;
  }
}

// Symbols that cannot be read leave IUNIQ = 4, print nothing, and leave the
// operator records of the previous symbol alone.
TEST(SpaceGroupErrors, RejectedSymbolsKeepThePreviousOperators) {
  const std::string bad[] = {
      "M 2",                      // not a lattice letter
      "Q 2",                      // not in the symbol alphabet
      "P",                        // one field
      "P 4 4 4",                  // a four-fold outside the first axis field
      "P -2",                     // a bar on a two-fold
      "P 2#",                     // not in the alphabet
      "P 5",                      // no five-folds in a crystal
      "P 6 2 5",
      "P 2 5 2",
      "P 21H",                    // H outside the hexagonal-axes suffix of R
      "P 6 2 H",
      "H 3",
      "R 4",                      // R needs a three-fold
      "P 21/1",                   // nothing after the slash
      "P 2m",                     // a mirror not behind a slash
      "P 4/m d m",                // a d-glide in a primitive lattice
      "P m c",                    // three fields are cubic: the third must be a 3
      "P 3 m 3",                  // a three-fold in the last field of a hexagonal symbol
      "P .",
      "P -",
      "P 6 3 m",                  // a six-fold with cubic three-folds
      "",
      std::string("P \x01\x02 m"),
      "QWERTYUIOPASDFGHJKLZ",
      "IIIIIIIIIIIIIIIIIIII",
      "PMMMMMMMMMMMMMMMMMMM",     // letters after the fourth field
      "ABCDEFGHIJKLMNOPQRST",
      "P 21/c x",
      std::string(20, '-'),
      std::string(20, '/'),
      std::string("P 2\0 2", 5),
      "\xff\xfe",
  };
  for (const std::string& s : bad) {
    SymmetryOps ops;
    std::ostringstream con;
    SGDECODE("P 21/c", ops, con);
    const auto before = ops.SYMOP;
    SGDECODE(s, ops, con);
    EXPECT_EQ(ops.IUNIQ, 4) << '"' << s << '"';
    EXPECT_EQ(ops.NOPS, 2) << '"' << s << '"';
    EXPECT_EQ(ops.SYMOP, before) << '"' << s << '"';
    EXPECT_EQ(con.str(), "") << '"' << s << '"';
  }
}

// Two generators of one rotation with translations that differ by more than a
// move of the element: the set is written as built, but IUNIQ says so.
TEST(SpaceGroupErrors, ClashingGeneratorsStillWriteTheOperators) {
  SymmetryOps ops;
  std::ostringstream con;
  SGDECODE("C 2 m b", ops, con);
  EXPECT_EQ(ops.IUNIQ, 4);
  EXPECT_EQ(ops.LAUE, 3);
  EXPECT_EQ(ops.NOPS, 4);
  EXPECT_EQ(con.str(), "");
}

// The flag table's codes against its own images, which also pins the code
// formula: identity 193, inversion -193.
TEST(OperationFlags, TableCodesMatchTheirImages) {
  std::set<int> codes;
  for (const impl::OpFlagEntry& e : impl::kOpFlagTable) {
    auto [r, t] = parse_op(e.image);
    EXPECT_EQ(matrix_code(rows_of(r)), e.code) << e.image;
    EXPECT_EQ(SGOPFLG(e.code), e.flag) << e.image;
    codes.insert(e.code);
    codes.insert(-e.code);
  }
  // The table is closed under R -> -R and every code is distinct.
  EXPECT_EQ(codes.size(), impl::kOpFlagTable.size());
  EXPECT_EQ(matrix_code(rows_of(std::get<0>(parse_op("x,y,z")))), 193);
  EXPECT_EQ(matrix_code(rows_of(std::get<0>(parse_op("-x,-y,-z")))), -193);
  EXPECT_EQ(SGOPFLG(193), 0);
  EXPECT_EQ(SGOPFLG(-193), 7);
}

TEST(OperationFlags, UnknownRotationIsFlaggedOnTheConsole) {
  SymmetryOps ops;
  std::ostringstream con;
  // A hexagonal three-fold taken through a cubic one: no crystal has it.
  auto [r, t] = parse_op("-x,-x+z,y");
  impl::write_operator_record(ops, 2, rows_of(r), {0.5f, 0.0f, 0.25f}, con);
  EXPECT_EQ(ops.SYMOP[2][14], -1);
  EXPECT_EQ(ops.SYMOP[2][9], 6);
  EXPECT_EQ(ops.SYMOP[2][11], 3);
  EXPECT_EQ(ops.SYMOP[2][13], 6 * 144 + 3);
  EXPECT_EQ(con.str(), " ***** ERROR in defining operation flags  3\n");
}

}  // namespace
}  // namespace vesk
