// Tests of the atom record readers, the selection parser and the atom list.
#include "experiment/atom_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/run_stop.hpp"
#include "cryst/atom_selection.hpp"
#include "experiment/atom_list.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using testing::exp_record;
using testing::file_bytes;
using testing::TempDir;
using testing::write_exp;

using Records = std::vector<std::pair<std::string, std::string>>;

// Record A, written column by column without the layout formatter.
std::string rec_a(const char* type, float x, float y, float z, float frac, const char* name, int mult,
                  const char* flags = "   ") {
  char b[128];
  // The widths add up to 66: 2 blanks, 8 for the type, four numbers of 10, 8 for the name, 4 for
  // the multiplicity, a blank and 3 flags.
  std::snprintf(b, sizeof b, "  %-8s%10.6f%10.6f%10.6f%10.6f%-8s%4d %-3s", type, x, y, z, frac, name, mult, flags);
  return b;
}
std::string rec_b_iso(float u, const char* flags = "I   ") {
  char b[128];
  // The empty text in %52s blanks the five unused displacement fields and two spacing columns, so
  // the flags start at offset 62, just as they do after the six fields of 10 in an anisotropic
  // record.
  std::snprintf(b, sizeof b, "%10.6f%52s%-4s", u, "", flags);
  return b;
}

// P -1 by hand: the identity, centrosymmetric.
SymmetryOps p1bar() {
  SymmetryOps s;
  // ICENTR adds the inversion, so SYMOP needs only the identity. A general position then has
  // multiplicity 2, and a point on an inversion centre has 1.
  s.ICENTR = 1;
  s.SYMOP[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return s;
}

// Each test runs a record store on a file, with typed input and console output held in string
// streams. The store is declared after units because members are destroyed in reverse order and
// its destructor still releases units in that table.
struct AtomFixture : ::testing::Test {
  TempDir dir;
  UnitTable units;
  std::istringstream keyboard;
  std::ostringstream con;
  RecordStore store{units, con};
  std::unique_ptr<Dialogue> talk;

  // Must run before list: unit 11 has no file and talk is null until then. The file is opened
  // writable because listing can rewrite a multiplicity.
  void open(const Records& recs, const std::string& typed = "") {
    write_exp("T.EXP", recs);
    ASSERT_TRUE(store.open_file(11, "T.EXP", true));
    keyboard.str(typed);
    talk = std::make_unique<Dialogue>(keyboard, con, units);
  }
  void list(std::string_view sel, int natom, int ptype = 1) {
    std::array<int, 9> types{};
    types[0] = ptype;
    ATLIST(store, 11, types, 1, natom, sel, p1bar(), *talk);
  }
  // Serials whose line appears in the listing of a type-1 phase (columns 2-4).
  std::vector<int> listed() const {
    std::vector<int> s;
    std::istringstream in(con.str());
    std::string line;
    while (std::getline(in, line)) {
      int n = 0;
      // Headings and messages fail the number scan because columns 2 to 4 hold text such as "SER"
      // or "***", and a moment line is blank there. The length test comes first, so substr never
      // starts beyond the end of the line.
      if (line.size() > 40 && line[0] == ' ' && std::sscanf(line.substr(1, 3).c_str(), "%d", &n) == 1) s.push_back(n);
    }
    return s;
  }
};

// A phase of n isotropic atoms at general positions, FE for odd serials and O for even ones.
Records phase_of(int n) {
  Records r;
  for (int k = 1; k <= n; ++k) {
    char key[32];
    std::snprintf(key, sizeof key, "CRS1  AT%3dA", k);
    std::string kb = key;
    // Index 11 is the last key character, the record letter after the serial, so serial 7 gives
    // "CRS1  AT  7A" and "CRS1  AT  7B".
    kb[11] = 'B';
    r.push_back({key, rec_a(k % 2 ? "FE" : "O", 0.01f * k, 0.2f, 0.3f, 1.0f, "X", 2)});
    r.push_back({kb, rec_b_iso(0.025f)});
  }
  return r;
}

TEST_F(AtomFixture, ReadsIsotropicAndAnisotropicAtoms) {
  open({{"CRS1  AT  1A", rec_a("FE+3", 0.1f, 0.2f, 0.3f, 0.5f, "FE1", 2, "FX ")},
        {"CRS1  AT  1B", rec_b_iso(0.025f, "I X ")},
        {"CRS1  AT  2A", rec_a("O", 0, 0, 0, 1, "O1", 1)},
        {"CRS1  AT  2B", "  0.010000  0.020000  0.030000  0.001000 -0.002000  0.003000  A U  "}});
  Atom a;
  // Filling with 9 shows which elements a read sets: the isotropic record overwrites the first
  // five, and the 9 in the last one survives.
  a.disp.fill(9);
  ASSERT_EQ(ATREAD(store, 11, "CRS1  AT  1A", a, con), 0);
  EXPECT_EQ(a.type, "FE+3    ");
  EXPECT_EQ(a.xyz, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(a.frac, 0.5f);
  EXPECT_EQ(a.name, "FE1     ");
  EXPECT_EQ(a.mult, 2.0f);
  EXPECT_EQ(a.aflags, "FX ");
  EXPECT_EQ(a.uflags, "I X ");
  EXPECT_FALSE(a.anisotropic());
  EXPECT_EQ(a.disp, (std::array<float, 6>{0.025f, 0, 0, 0, 0, 9}));  // Uiso; U2-U5 cleared

  Atom b;
  ASSERT_EQ(ATREAD(store, 11, "CRS1  AT  2A", b, con), 0);
  EXPECT_TRUE(b.anisotropic());
  EXPECT_EQ(b.uflags, "A U ");
  EXPECT_EQ(b.disp, (std::array<float, 6>{0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f}));

  EXPECT_NE(ATREAD(store, 11, "CRS1  AT  3A", b, con), 0);
  EXPECT_EQ(con.str(), "");
}

TEST_F(AtomFixture, UnreadableNumberStopsTheRunNamingTheRecord) {
  open({{"CRS1  AT  1A", "  FE        0.1x      0.2       0.3       1.0       FE1        1    "}});
  Atom a;
  // The stray letter in the x field stops the run instead of giving a nonzero return, which is
  // kept for an absent record.
  EXPECT_THROW(ATREAD(store, 11, "CRS1  AT  1A", a, con), RunStop);
  EXPECT_EQ(con.str(), " ISAM record with KEY = \"CRS1  AT  1A\" has problems.\n");
}

TEST_F(AtomFixture, ReadsTypeFourAtomUnderHexKey) {
  // Type 4 keys carry the serial with leading zeros and upper-case hex digits, and no record
  // letter follows: 10 becomes 000A and 65535 fills the field as FFFF.
  EXPECT_EQ(atom_key(1, 4, 10), "CRS1  AT000A");
  EXPECT_EQ(atom_key(2, 4, 65535), "CRS2  ATFFFF");
  EXPECT_EQ(atom_key(3, 1, 7), "CRS3  AT  7A");
  // (2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)
  open({{"CRS1  AT000A", "  C       1.0000 0.10000 0.20000 0.300000.0250C1      AL   1IXFUVW"}});
  // Neighbouring fields need no blank between them: " 0.300000.0250" is z in 8 columns, 0.3,
  // followed by Uiso in 6 columns, 0.025. The occupancy comes before the coordinates, unlike in
  // record A.
  Atom4 a;
  ASSERT_EQ(ATREAD4(store, 11, atom_key(1, 4, 10), a, con), 0);
  EXPECT_EQ(a.type, "C       ");
  EXPECT_EQ(a.frac, 1.0f);
  EXPECT_EQ(a.xyz, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(a.uiso, 0.025f);
  EXPECT_EQ(a.name, "C1      ");
  EXPECT_EQ(a.field, "AL");
  EXPECT_EQ(a.mult, 1);
  EXPECT_EQ(a.flags, "IXFUVW");
  EXPECT_NE(ATREAD4(store, 11, atom_key(1, 4, 11), a, con), 0);
}

TEST_F(AtomFixture, MomentRecordInBothForms) {
  // In record 1 the M in column 41 is itself the first flag and X the second. Record 2 has a blank
  // there, so its flags come from columns 33 and 36, and three more numbers follow in fields of
  // 10.
  open({{"CRS1  AT  1M", "   0.00000   1.00000   1.00000          MX"},
        {"CRS1  AT  2M", "   1.00000   2.00000   3.00000  F  G       4.0       5.0       6.0"},
        {"CRS1  AT  3M", "   0.00000   0.00000   0.00000          M "}});
  Moment m;
  ASSERT_EQ(ATMOM(store, 11, "CRS1  AT  1A", m, con), 0);
  EXPECT_EQ(m.flags, "MX");
  EXPECT_NEAR(m.m[3], std::sqrt(2.0f), 1e-6f);  // |M|
  EXPECT_NEAR(m.m[4], 45.0f, 1e-4f);            // polar angle from z
  EXPECT_EQ(m.m[5], 0.0f);                      // azimuth 0 while Mx is 0
  ASSERT_EQ(ATMOM(store, 11, "CRS1  AT  2A", m, con), 0);
  EXPECT_EQ(m.flags, "FG");
  EXPECT_EQ(m.m, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(ATMOM(store, 11, "CRS1  AT  3A", m, con), 0);
  // A zero moment has no direction, so its polar angle must come out as 0 and not as the result of
  // a division by zero.
  EXPECT_EQ(m.m[3], 0.0f);
  EXPECT_EQ(m.m[4], 0.0f);
  EXPECT_NE(ATMOM(store, 11, "CRS1  AT  4A", m, con), 0);
}

TEST_F(AtomFixture, WriteReadRoundTrip) {
  // The file starts without records, so ATWRITE appends A at bytes 0 to 81 and B at bytes 82 to
  // 163. The values have six decimals at most, so they read back equal after being written with
  // six.
  open({});
  Atom a;
  a.type = "MN+2    ";
  a.xyz = {0.125f, -0.5f, 0.333333f};
  a.frac = 0.75f;
  a.name = "MN1     ";
  a.mult = 6;
  a.aflags = "F X";
  a.uflags = "AUV ";
  a.disp = {0.01f, 0.02f, 0.03f, -0.001f, 0.002f, -0.003f};
  ATWRITE(store, 11, "CRS1  AT 12A", a);
  EXPECT_EQ(file_bytes("T.EXP"),
            exp_record("CRS1  AT 12A", "  MN+2      0.125000 -0.500000  0.333333  0.750000MN1        6 F X") +
                exp_record("CRS1  AT 12B",
                           "  0.010000  0.020000  0.030000 -0.001000  0.002000 -0.003000  AUV "));
  Atom b;
  ASSERT_EQ(ATREAD(store, 11, "CRS1  AT 12A", b, con), 0);
  EXPECT_EQ(b.type, a.type);
  EXPECT_EQ(b.xyz, a.xyz);
  EXPECT_EQ(b.mult, a.mult);
  EXPECT_EQ(b.aflags, a.aflags);
  EXPECT_EQ(b.uflags, a.uflags);
  EXPECT_EQ(b.disp, a.disp);

  // With an isotropic flag only disp[0] is written, and the other five fields are blank although
  // disp still holds their values. The records are replaced in place, so B is still the second 82
  // bytes.
  a.uflags = "I   ";
  ATWRITE(store, 11, "CRS1  AT 12A", a);
  EXPECT_EQ(file_bytes("T.EXP").substr(82, 82), exp_record("CRS1  AT 12B", std::string("  0.010000") +
                                                                               std::string(52, ' ') + "I   "));
}

struct SelCase {
  const char* text;
  SelKind kind;
  int first, last;
  const char* type;
  const char* message;  // second console line, "" for none
  friend std::ostream& operator<<(std::ostream& o, const SelCase& c) {
    return o << ::testing::PrintToString(std::string(c.text));
  }
};

class AtomSelect : public ::testing::TestWithParam<SelCase> {};

TEST_P(AtomSelect, Parses) {
  const SelCase& c = GetParam();
  std::ostringstream con;
  std::string sel = c.text;
  // Short texts are padded to 12 characters, while a longer one keeps its length, so the
  // 13-character case still reaches the parser as too long.
  sel.resize(std::max<std::size_t>(12, sel.size()), ' ');
  const AtomSelection s = ATSEL(sel, con);
  EXPECT_EQ(s.kind, c.kind);
  EXPECT_EQ(s.first, c.first);
  EXPECT_EQ(s.last, c.last);
  EXPECT_EQ(s.type, std::string(c.type) + std::string(8 - std::string(c.type).size(), ' '));
  // A case without a message must leave the console empty, even when the selection is invalid, as
  // " 3" is. Otherwise the text is echoed without its trailing blanks and the message follows on
  // its own line.
  if (*c.message == '\0') {
    EXPECT_EQ(con.str(), "");
  } else {
    std::string shown = c.text;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(con.str(), " " + shown + "\n" + c.message + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Selections, AtomSelect,
    ::testing::Values(
        SelCase{"3", SelKind::kSerial, 3, 3, "", ""}, SelCase{"3:7", SelKind::kRange, 3, 7, "", ""},
        SelCase{"65535", SelKind::kSerial, 65535, 65535, "", ""}, SelCase{"fe", SelKind::kType, 0, 0, "FE", ""},
        SelCase{"C", SelKind::kType, 0, 0, "C", ""},      // not the cosine of nothing
        SelCase{"s30", SelKind::kType, 0, 0, "S30", ""},  // not the sine of 30
        SelCase{"Mag", SelKind::kType, 0, 0, "MAG", ""},
        SelCase{" 3", SelKind::kInvalid, 0, 0, "", ""},
        SelCase{"7:3", SelKind::kInvalid, 0, 0, "", " *** Atom serial nos. in wrong order - ERROR ***"},
        SelCase{"0", SelKind::kInvalid, 0, 0, "", " *** Atom serial no. too small - ERROR ***"},
        SelCase{"65536", SelKind::kInvalid, 0, 0, "", " *** Atom serial no. too large - ERROR ***"},
        SelCase{"1:65536", SelKind::kInvalid, 0, 0, "", " *** Atom serial nos. too large - ERROR ***"},
        SelCase{"0:5", SelKind::kInvalid, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
        SelCase{"C1:5", SelKind::kInvalid, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
        SelCase{"3:", SelKind::kInvalid, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
        SelCase{"ABCDEFGHIJKLM", SelKind::kInvalid, 0, 0, "", " *** Atom definition too long - ERROR ***"}),
    testing::Printed{});

TEST_F(AtomFixture, ListSelectsBySerialRangeAndType) {
  struct Case {
    const char* sel;
    std::vector<int> serials;
  };
  const Case cases[] = {{"3", {3}}, {"3:5", {3, 4, 5}}, {"FE", {1, 3, 5, 7}}, {"", {1, 2, 3, 4, 5, 6, 7}}};
  open(phase_of(7));
  for (const Case& c : cases) {
    con.str("");
    list(c.sel, 7);
    EXPECT_EQ(listed(), c.serials) << c.sel;
  }
  con.str("");
  list("7:3", 7);
  EXPECT_TRUE(listed().empty());
  con.str("");
  list("ZN", 7);
  // Searching back from the character before the final newline finds the end of the previous line,
  // so only the last line is compared.
  EXPECT_EQ(con.str().substr(con.str().rfind('\n', con.str().size() - 2) + 1),
            " *** No atoms found for ZN - ERROR - ***\n");
}

TEST_F(AtomFixture, ListLineLayoutAndMultiplicityRewrite) {
  // Atom 1 at the centre of symmetry has multiplicity 1 in P -1, not the stored 2.
  Records recs = {{"CRS1  AT  1A", rec_a("FE", 0, 0, 0.5f, 1, "FE1", 2, "F  ")},
                  {"CRS1  AT  1B", rec_b_iso(0.025f)},
                  {"CRS1  AT  2A", rec_a("O", 0.1f, 0.2f, 0.3f, 1, "O2", 2)},
                  {"CRS1  AT  2B", rec_b_iso(0.01f)}};
  open(recs);
  const std::string before = file_bytes("T.EXP");
  list("", 2);
  EXPECT_EQ(con.str(),
            " SER TYPE    X       Y       Z      FRAC   NAME    UISO    CODE  STSYM MULT FXU\n"
            "   1 FE       0.00000 0.00000 0.50000 1.00000 FE1      0.02500 I       -1     1 F  \n"
            "   2 O        0.10000 0.20000 0.30000 1.00000 O2       0.01000 I        1     2    \n");
  // Only atom 1's A record changes, and only in its multiplicity columns.
  std::string after = before;
  // The 12-character key and 58 data columns put the first record's multiplicity at offset 70.
  // Atom 2 is at a general position, where its stored 2 is already right, so its record stays the
  // same.
  after.replace(12 + 58, 4, "   1");
  EXPECT_EQ(file_bytes("T.EXP"), after);
}

TEST_F(AtomFixture, PausesAfterTwentyLinesAndQuitEndsTheList) {
  open(phase_of(25), "\n");
  list("", 25);
  const std::string prompt = " Enter <CR> to continue or \"Q\" to quit >";
  const std::string out = con.str();
  ASSERT_NE(out.find(prompt), std::string::npos);
  EXPECT_EQ(out.find(prompt, out.find(prompt) + 1), std::string::npos);
  EXPECT_EQ(listed().size(), 25u);

  TempDir other;
  UnitTable u2;
  std::ostringstream c2;
  RecordStore s2{u2, c2};
  write_exp("T.EXP", phase_of(25));
  ASSERT_TRUE(s2.open_file(11, "T.EXP", true));
  std::istringstream typed("q\n");
  Dialogue d2(typed, c2, u2);
  std::array<int, 9> types{1};
  ATLIST(s2, 11, types, 1, 25, "", p1bar(), d2);
  EXPECT_EQ(c2.str().rfind(prompt), c2.str().size() - prompt.size());  // nothing after the quit
}

TEST_F(AtomFixture, ListStopsWhenRecordsAreMissing) {
  // The phase claims 50 atoms but holds two: the walk ends at serial 999.
  Records recs = phase_of(1);
  // Listing serial 998, just inside the search limit, shows that the gap from 2 to 997 is walked
  // through and not taken as the end of the phase.
  recs.push_back({"CRS1  AT998A", rec_a("O", 0.1f, 0.1f, 0.1f, 1, "O998", 2)});
  recs.push_back({"CRS1  AT998B", rec_b_iso(0.01f)});
  open(recs);
  list("", 50);
  EXPECT_EQ(listed(), (std::vector<int>{1, 998}));
}

TEST_F(AtomFixture, MagneticAtomsOnly) {
  Records recs = phase_of(3);
  recs.push_back({"CRS1  AT  2M", "   1.00000   2.00000   3.00000          MX"});
  open(recs);
  list("Mag", 3, 2);
  EXPECT_EQ(con.str(),
            " Ser Name       x     y     z    Site    n  Mx   n  My   n  Mz\n"
            "   2 X        0.020 0.200 0.300     1    0 1.000 0 2.000 0 3.000\n");
  con.str("");
  // With a count of one the walk is done after atom 1, which has no moment record, so atom 2 is
  // not reached.
  list("Mag", 1, 2);
  EXPECT_EQ(con.str(), " No magnetic atoms were found\n");
  con.str("");
  list("2", 3, 2);  // the moment line follows the atom in the ordinary list
  EXPECT_NE(con.str().find("\n            1.000   2.000   3.000       M   X\n"), std::string::npos) << con.str();
}

TEST_F(AtomFixture, TypeFourPhaseList) {
  open({{"CRS1  AT0001", "  C       1.0000 0.10000 0.20000 0.300000.0250C1      AL   1IXFUVW"},
        {"CRS1  AT000B", "  N       0.5000 0.50000 0.50000 0.500000.0100N11     AL   2      "}});
  // The serials in the keys are hex, so 000B is listed as 11. The count is 2 although the serials
  // are not consecutive, so the list has to pass over the absent serials 2 to 10.
  list("", 2, 4);
  EXPECT_EQ(con.str(),
            "   SER TYPE     X       Y       Z     FRAC     UISO NAME RES  NO GRP  CODE FXU\n"
            "     1 C        0.10000 0.20000 0.30000 1.00000 0.02500 C1         1 AL    IXF UVW\n"
            "    11 N        0.50000 0.50000 0.50000 0.50000 0.01000 N11        2 AL           \n");
}

}  // namespace
}  // namespace vesk
