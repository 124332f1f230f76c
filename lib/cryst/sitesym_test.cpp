// Tests of site multiplicities and site-symmetry symbols.
#include "cryst/sitesym.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "cryst/spacegroup.hpp"

namespace vesk {
namespace {

// One operator for a hand-built set: the text carries the rotation only, and t12 the translation
// in twelfths, so 6 is half a cell edge.
struct Op {
  const char* xyz;
  std::array<int, 3> t12;
};

// An operator set built by hand, independent of the symbol interpreter.
SymmetryOps hand_ops(std::initializer_list<Op> ops, int icentr, int laue = 1) {
  SymmetryOps s;
  s.ICENTR = icentr;
  s.LAUE = laue;
  // The count starts at 0 because it serves as the index of the next free record and ends as the
  // number of operators.
  s.NOPS = 0;
  for (const Op& op : ops) {
    const std::array<int, 9> r = impl::rotation_from_xyz(op.xyz);
    for (int e = 0; e < 9; ++e) s.SYMOP[s.NOPS][e] = r[e];
    // Elements 9 to 11 hold the translation. The later elements with the codes and the flag are
    // not filled, as EQUIVPOS and SITESYM do not use them.
    for (int i = 0; i < 3; ++i) s.SYMOP[s.NOPS][9 + i] = op.t12[i];
    ++s.NOPS;
  }
  return s;
}

TEST(SiteSymmetry, RotationTextsReadColumnByColumn) {
  // -y,x-y,z: rows (0,-1,0), (1,-1,0), (0,0,1); stored column by column.
  EXPECT_EQ(impl::rotation_from_xyz("-y,x-y,z"), (std::array<int, 9>{0, 1, 0, -1, -1, 0, 0, 0, 1}));
  // Here x contributes to row 0 only and y to rows 0 and 1, so reading row by row would give a
  // different array.
  EXPECT_EQ(impl::rotation_from_xyz("-x+y,y,-z"), (std::array<int, 9>{-1, 0, 0, 1, 1, 0, 0, 0, -1}));
}

TEST(SiteSymmetry, HandBuiltGroups) {
  std::ostringstream con;
  const SymmetryOps p1bar = hand_ops({{"x,y,z", {0, 0, 0}}}, 1);
  // The second operator is -x, y+1/2, -z+1/2. With the inversion it makes four images, so a
  // general position has multiplicity 4 and one on an inversion centre 4/2 = 2.
  const SymmetryOps p21c = hand_ops({{"x,y,z", {0, 0, 0}}, {"-x,y,-z", {0, 6, 6}}}, 1, 2);
  struct Case {
    const SymmetryOps* ops;
    Vec3 xyz;
    int mult;
    const char* symbol;
  };
  const Case cases[] = {
      {&p1bar, {0, 0, 0}, 1, "   -1   "},
      {&p1bar, {0.5f, 0, 0.5f}, 1, "   -1   "},
      {&p1bar, {0.1f, 0.2f, 0.3f}, 2, "    1   "},
      {&p1bar, {0.99995f, 0, 0}, 1, "   -1   "},      // 0.99995 is taken as 0
      {&p1bar, {-1.0f, 2.0f, -0.00004f}, 1, "   -1   "},  // reduced into the cell first
      {&p21c, {0.1f, 0.2f, 0.3f}, 4, "    1   "},
      {&p21c, {0, 0, 0}, 2, "   -1   "},
      {&p21c, {0.5f, 0, 0.5f}, 2, "   -1   "},
  };
  for (const Case& c : cases) {
    const SiteSymmetry s = SITESYM(c.xyz, *c.ops, con);
    EXPECT_EQ(s.mult, c.mult) << c.xyz[0] << " " << c.xyz[1] << " " << c.xyz[2];
    EXPECT_EQ(s.symbol, c.symbol) << c.xyz[0] << " " << c.xyz[1] << " " << c.xyz[2];
  }
  // An empty console shows that every site code above was found in the symbol table.
  EXPECT_EQ(con.str(), "");
}

TEST(SiteSymmetry, ImagesCarryOperatorCentringAndInversion) {
  SymmetryOps c2m = hand_ops({{"x,y,z", {0, 0, 0}}, {"-x,y,-z", {0, 0, 0}}}, 1, 2);
  c2m.NCENT = 2;
  // Only the second centring vector is set; the first must stay zero for image 0 to be the
  // position itself.
  c2m.CENTV[1] = {0.5f, 0.5f, 0};
  const std::vector<EquivImage> im = EQUIVPOS({0.1f, 0, 0.2f}, c2m);
  ASSERT_EQ(im.size(), 8u);
  // The operator number runs fastest, then the inversion, then the centring vector.
  const int codes[] = {1, 2, -1, -2, 101, 102, -101, -102};
  for (std::size_t i = 0; i < im.size(); ++i) EXPECT_EQ(im[i].code, codes[i]) << i;
  // On the mirror y = 0: x,-y,z (the inverted 2-fold) fixes the point.
  EXPECT_TRUE(im[0].fixes && im[3].fixes);
  EXPECT_FALSE(im[1].fixes || im[2].fixes || im[4].fixes);
  // Image 3 repeats image 0, so it fixes the point without counting as a new position.
  EXPECT_FALSE(im[3].distinct);
  EXPECT_NEAR(im[6].xyz[0], 0.4f, 1e-6f);  // -(0.1) + 0.5
  EXPECT_NEAR(im[6].xyz[1], 0.5f, 1e-6f);
  EXPECT_NEAR(im[6].xyz[2], 0.8f, 1e-6f);
  std::ostringstream con;
  const SiteSymmetry s = SITESYM({0.1f, 0, 0.2f}, c2m, con);
  // Eight images divided by the two fixing operations, codes 1 and -2.
  EXPECT_EQ(s.mult, 4);
  EXPECT_EQ(s.symbol, "  M(010)");
}

TEST(SiteSymmetry, UnknownSiteCodeIsReported) {
  // Not a group: the two fixing rotations -x,-y,z (2) and x,-y,z (8) add to
  // 10, which names no site symmetry.
  const SymmetryOps odd = hand_ops({{"x,y,z", {0, 0, 0}}, {"-x,-y,z", {0, 0, 0}}, {"x,-y,z", {0, 0, 0}}}, 0);
  std::ostringstream con;
  const SiteSymmetry s = SITESYM({0, 0, 0.3f}, odd, con);
  EXPECT_EQ(s.symbol, "ERROR   ");
  // The unmatched sum stays in the result, so a caller can report it.
  EXPECT_EQ(s.code, 10);
  // I12 right-aligns the number in twelve columns, which puts ten blanks before the 10.
  EXPECT_EQ(con.str(), " *** Site symmetry code          10 is not known ***\n");
}

// Messages of the interpreter are dropped here; a symbol it rejects shows up as IUNIQ = 4, which
// the callers must check before using the operators.
SymmetryOps decoded(const std::string& symbol) {
  SymmetryOps ops;
  std::ostringstream con;
  SGDECODE(symbol, ops, con);
  return ops;
}

TEST(SiteSymmetry, SymbolsOfSpecialPositions) {
  struct Case {
    const char* group;
    Vec3 xyz;
    int mult;
    const char* symbol;
  };
  // The two F d -3 m rows test different sites of one group: 4 centrings, 24 operators and the
  // inversion make 192 images, and 192/24 = 8 while 192/12 = 16.
  const Case cases[] = {
      {"P 2/m", {0, 0, 0}, 1, "2/M(010)"},
      {"P 2/m", {0.1f, 0.5f, 0.3f}, 2, "  M(010)"},
      {"P 1 1 2/m", {0.1f, 0.3f, 0.5f}, 2, "  M(001)"},
      {"P m m m", {0, 0, 0}, 1, "  MMM   "},
      {"P m m m", {0.2f, 0, 0}, 2, "MM2(100)"},
      {"P m m 2", {0, 0, 0.3f}, 1, "MM2(001)"},
      {"P 2 2 2", {0, 0, 0}, 1, "  222   "},
      {"P 4/m m m", {0, 0, 0}, 1, "4/MMM001"},
      {"P -4", {0, 0, 0}, 1, " -4(001)"},
      {"P 4", {0, 0, 0.3f}, 1, "  4(001)"},
      {"P m -3 m", {0, 0, 0}, 1, "   M3M  "},
      {"F m -3 m", {0.5f, 0.5f, 0.5f}, 4, "   M3M  "},
      {"F -4 3 m", {0.25f, 0.25f, 0.25f}, 4, "  -43M  "},
      {"P 2 3", {0, 0, 0}, 1, "   23   "},
      {"P 2 3", {0.2f, 0.2f, 0.2f}, 4, "  3(111)"},
      {"P a -3", {0, 0, 0}, 4, " -3(111)"},
      {"F d -3 m", {0.125f, 0.125f, 0.125f}, 8, "  -43M  "},
      {"F d -3 m", {0, 0, 0}, 16, "-3M(111)"},
      {"P 6/m m m", {0, 0, 0}, 1, "  6/MMM "},
      {"P -6", {0, 0, 0}, 1, "   -6   "},
      {"P 6", {0, 0, 0.3f}, 1, "    6   "},
      {"P -3", {0, 0, 0}, 1, "   -3   "},
      {"P 63/m m c", {1.0f / 3, 2.0f / 3, 0.25f}, 2, "-6M2 100"},  // -6m2 with m normal to a
      {"R -3 m", {0, 0, 0}, 3, "-3M(100)"},
      {"P 6/m m m", {0.3f, 0.1f, 0.2f}, 24, "    1   "},
  };
  for (const Case& c : cases) {
    std::ostringstream con;
    const SymmetryOps ops = decoded(c.group);
    ASSERT_NE(ops.IUNIQ, 4) << c.group;
    const SiteSymmetry s = SITESYM(c.xyz, ops, con);
    EXPECT_EQ(s.mult, c.mult) << c.group;
    // The code is printed on failure because it is the key by which the symbol was looked up.
    EXPECT_EQ(s.symbol, c.symbol) << c.group << " code " << s.code;
  }
}

// Every Wyckoff position of the 230 space-group types, multiplicities from an
// independent library (tools/sitesym_golden.py).
TEST(SiteSymmetry, MultiplicitiesAgreeWithReferenceWyckoffTables) {
  std::ifstream f(VESK_SOURCE_DIR "/lib/cryst/testdata/sitesym_golden.txt");
  ASSERT_TRUE(f) << "sitesym_golden.txt missing";
  // Decoded groups are kept by symbol, so rows of the same group run the interpreter once.
  std::map<std::string, SymmetryOps> groups;
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The search starts at 1 to pass the opening quote. In a row starting with "P 2/m" the closing
    // quote is at 6, and substr(1, 5) gives the bare symbol.
    const std::size_t q = line.find('"', 1);
    ASSERT_NE(q, std::string::npos) << line;
    const std::string symbol = line.substr(1, q - 1);
    std::istringstream rest(line.substr(q + 1));
    Vec3 xyz{};
    int mult = 0;
    std::string letter;
    // The letter is not compared; reading it last makes a row with a missing column fail the
    // stream check.
    rest >> xyz[0] >> xyz[1] >> xyz[2] >> mult >> letter;
    ASSERT_TRUE(rest) << line;
    auto it = groups.find(symbol);
    if (it == groups.end()) it = groups.emplace(symbol, decoded(symbol)).first;
    const SymmetryOps& ops = it->second;
    ASSERT_NE(ops.IUNIQ, 4) << symbol;
    std::ostringstream con;
    const SiteSymmetry s = SITESYM(xyz, ops, con);
    EXPECT_EQ(s.mult, mult) << line;
    int distinct = 0;
    // This count is a second route to the multiplicity: SITESYM divides all images by the fixing
    // ones, while this adds up the different positions. The two agree only if each position is hit
    // equally often.
    for (const EquivImage& im : EQUIVPOS(xyz, ops)) distinct += im.distinct ? 1 : 0;
    EXPECT_EQ(distinct, mult) << line;
    ++rows;
  }
  // Without a lower bound an empty or cut-off reference file would pass with little or nothing
  // compared.
  EXPECT_GT(rows, 1000);
}

}  // namespace
}  // namespace vesk
