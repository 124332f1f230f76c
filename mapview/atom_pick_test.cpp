// Tests of the A command: atoms and peaks named in the dialogue, and the section they give.
#include "mapview/atom_pick.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vesk {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// Record A of an atom of a type-1 phase, (2X,A,4F10.6,A,I4,1X,3A).
std::pair<std::string, std::string> atom(int serial, float x, float y, float z, const char* name) {
  // The serial fills three columns, so atom 1 gets the key "CRS1  AT  1A", and the key must match
  // what atom_key builds for a type-1 phase or the atom is reported as not found. The type is "C"
  // for each atom, even O4 or S7; the messages checked here show the name field instead.
  char key[16], data[80];
  std::snprintf(key, sizeof key, "CRS1  AT%3dA", serial);
  std::snprintf(data, sizeof data, "  %-8s%10.6f%10.6f%10.6f%10.6f%-8s%4d    ", "C", x, y, z, 1.0, name, 1);
  return {key, data};
}

// A peak of the Fourier peak search, (3F10.5,2X,A).
std::pair<std::string, std::string> peak(int n, float x, float y, float z, const char* name) {
  char key[16], data[80];
  std::snprintf(key, sizeof key, "CRS1  FPK%3d", n);
  // Three ten-column coordinates and two blanks put the name at offset 32. Choosing a peak drops
  // the first three characters of the name, so "PK003 c" becomes the label "FPK03 c", while the F
  // list drops just the first and shows "FPKK003 c". The expected texts below depend on both
  // offsets.
  std::snprintf(data, sizeof data, "%10.5f%10.5f%10.5f  %-8s", x, y, z, name);
  return {key, data};
}

// Atoms 1-3 give the plain example, 4 and 5 lie on the line of 1 and 2,
// 6 is a fourth atom off the plane of 1-3, 7-9 meet at a right angle.
Records phase() {
  Records r = {{"CRS1   NATOM", "    9"},
               atom(1, 0.0f, 0.0f, 0.0f, "C1"),
               atom(2, 0.2f, 0.0f, 0.0f, "C2"),
               atom(3, 0.0f, 0.3f, 0.0f, "C3"),
               atom(4, 0.5f, 0.0f, 0.0f, "O4"),
               atom(5, 0.25f, 0.0f, 0.0f, "O5"),
               atom(6, 0.1f, 0.0f, 0.4f, "N6"),
               atom(7, 0.5f, 0.5f, 0.5f, "S7"),
               atom(8, 0.6f, 0.5f, 0.5f, "S8"),
               atom(9, 0.5f, 0.6f, 0.5f, "S9"),
               peak(1, 0.1f, 0.1f, 0.1f, "PK001 a"),
               peak(2, 0.2f, 0.2f, 0.2f, "PK002 b"),
               peak(3, 0.1f, 0.3f, 0.0f, "PK003 c")};
  return r;
}

// One run of the A command on a small experiment file. Member order matters: store and dialogue
// are built from units, keyboard and console, so these must be declared before them, and dir comes
// first so that it is destroyed last.
struct Pick {
  testing::TempDir dir;
  UnitTable units;
  std::istringstream keyboard;
  std::ostringstream console;
  RecordStore store{units, console};
  Dialogue dialogue{keyboard, console, units};
  SymmetryOps ops;  // P 1
  std::array<int, 9> types{1};
  // The starting centre differs from the centre of each successful choice in these tests, so an
  // untouched centre can be told from a replaced one. Atoms 1 2 3 give the same u and v as these
  // starting values, so there the centre shows the change.
  Vec3 center{0.5f, 0.5f, 0.5f}, u{1, 0, 0}, v{0, 1, 0};

  // The file has to be written before it is opened, and unit 11 must be the one run() passes on.
  // The check is an EXPECT because a fatal ASSERT cannot be used in a constructor. The typed text
  // holds the answers to all prompts, with a newline ending each line.
  Pick(const Records& records, const std::string& typed) {
    testing::write_exp("T.EXP", records);
    EXPECT_TRUE(store.open_file(11, "T.EXP", false));
    keyboard.str(typed);
  }
  // The settings are copied in and back out, so a test reads the outcome from center, u and v
  // afterwards. Phase types are also taken over here, which lets a test change types after
  // construction but before this call.
  int run() {
    MapFacts facts;
    facts.PHASETYP = types;
    facts.PHASENO = 1;
    ViewerSettings s;
    s.CENTER = center;
    s.UVEC = u;
    s.VVEC = v;
    const int status = ATOMPICK(dialogue, store, 11, facts, ops, s);
    center = s.CENTER;
    u = s.UVEC;
    v = s.VVEC;
    return status;
  }
};

// Each text must appear in the console after the one before it.
void expect_in_order(const std::string& console, const std::vector<std::string>& texts) {
  // Each search starts where the previous match ended, so a text listed twice must really appear
  // twice and neighbouring texts may not overlap. A failed ASSERT leaves this helper only; the
  // calling test goes on.
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t p = console.find(t, at);
    ASSERT_NE(p, std::string::npos) << "missing after position " << at << ": \"" << t << "\"\n" << console;
    at = p + t.size();
  }
}

// The closing " >" is added by the dialogue and is not part of the prompt ATOMPICK passes.
constexpr const char* kAsk1 = "Enter atom 1 sequence number OR (<?>,F,L,X) >";
constexpr const char* kAsk2 = "Enter atom 2 sequence number OR (<?>,F,L,X) >";
constexpr const char* kAsk3 = "Enter atom 3 sequence number OR (<?>,F,L,X) >";
constexpr const char* kUnchanged = " Map orientation and location data not changed\n";
constexpr const char* kParallel = " Atom choices produced parallel vectors or zero length vectors\n";

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The stream operator makes a failure print that name.
struct DialogueCase {
  const char* name;
  const char* typed;
  int status;
  std::vector<std::string> in_order;
  std::vector<std::string> absent;
  friend std::ostream& operator<<(std::ostream& o, const DialogueCase& c) { return o << c.name; }
};

class AtomPickDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(AtomPickDialogue, AnswersAndMessages) {
  const DialogueCase& c = GetParam();
  Pick pick(phase(), c.typed);
  EXPECT_EQ(pick.run(), c.status);
  const std::string out = pick.console.str();
  expect_in_order(out, c.in_order);
  for (const std::string& t : c.absent) EXPECT_EQ(out.find(t), std::string::npos) << "\"" << t << "\"\n" << out;
  // Only the centre is compared, since a refusal for parallel or zero vectors has already
  // overwritten u and v with the raw differences.
  if (c.status != 0) {
    EXPECT_EQ(pick.center, (Vec3{0.5f, 0.5f, 0.5f}));
  }
}

// Answers left on a typed line are used without a new prompt, hence the absent kAsk2 for "1 2 3".
// For "1 2 3 6", u is (0.2, 0, 0) and v starts as atom 6 minus atom 3, (0.1, -0.3, 0.4); removing
// its part along u leaves (0, -0.3, 0.4), which scales to (0, -0.6, 0.8). The centre is the mean
// of four, 0.3 / 4 = 0.075 in x. F8.5 leaves no blank before -0.60000, so the numbers touch.
INSTANTIATE_TEST_SUITE_P(
    ATOMPICK, AtomPickDialogue,
    ::testing::Values(
        DialogueCase{"EmptyAnswerEndsAtOnce", "\n", 1, {kAsk1, kUnchanged}, {kAsk2, " Atom 1 is"}},
        DialogueCase{"ThreeAtomsOnOneLineAskNothingMore",
                     "1 2 3\n",
                     0,
                     {kAsk1, " Atom 1 is C1       at 0.00000 0.00000 0.00000\n",
                      " Atom 2 is C2       at 0.20000 0.00000 0.00000\n",
                      " Atom 3 is C3       at 0.00000 0.30000 0.00000\n", " New U is 1.00000 0.00000 0.00000\n",
                      " New V is 0.00000 1.00000 0.00000\n", " New center is 0.06667 0.10000 0.00000\n"},
                     {kAsk2, "Enter atom 4", " Atom 4 is"}},
        DialogueCase{"FourthAtomTurnsVAlongAtomsThreeToFour",
                     "1 2 3 6\n",
                     0,
                     {" Atom 3 is C3       at", " Atom 4 is N6       at 0.10000 0.00000 0.40000\n",
                      " New U is 1.00000 0.00000 0.00000\n", " New V is 0.00000-0.60000 0.80000\n",
                      " New center is 0.07500 0.07500 0.10000\n"},
                     {"Enter atom 4"}},
        DialogueCase{"AtomsTypedOneByOne", "1\n2\n3\n", 0, {kAsk1, kAsk2, kAsk3, " New U is"}, {"Enter atom 4"}},
        DialogueCase{"TwoAtomsAndXChangeNothing", "1 2 X\n", 1, {kAsk1, kUnchanged}, {" Atom 1 is"}},
        DialogueCase{"AtomsOnOneLineAreRefused", "1 4 5\n", 1, {" Atom 3 is O5", kParallel}, {" New U is"}},
        DialogueCase{"CoincidentAtomsAreRefused", "1 1 2\n", 1, {kParallel}, {" New U is"}},
        DialogueCase{"RightAngleIsAccepted",
                     "7 8 9\n",
                     0,
                     {" New U is 1.00000 0.00000 0.00000\n", " New V is 0.00000 1.00000 0.00000\n",
                      " New center is 0.53333 0.53333 0.50000\n"},
                     {kParallel}},
        DialogueCase{"PeakByNumberIsLabelledFPK",
                     "1 2 P3\n",
                     0,
                     {" Atom 3 is FPK03 c  at 0.10000 0.30000 0.00000\n", " New center is 0.10000 0.10000 0.00000\n"},
                     {}},
        DialogueCase{"UnknownSerialIsAskedAgain",
                     "1 12\n2 3\n",
                     0,
                     {kAsk1, " Sequence number 12 was not found\n", kAsk2, " New U is"},
                     {}},
        DialogueCase{"UnknownPeakIsAskedAgain", "P9\nX\n", 1, {" Sequence number  9 was not found\n", kAsk1, kUnchanged},
                     {}},
        DialogueCase{"LetterAfterDigitIsNotAnInteger",
                     "5X\nX\n",
                     1,
                     {" \"5X          \" is not an integer\n", kAsk1, kUnchanged},
                     {}},
        DialogueCase{"PeakNumberMustBeAnInteger", "PX\nX\n", 1, {" \"PX          \" is not an integer\n"}, {}},
        // The field width is one digit: nine digits are read, ten are not.
        DialogueCase{"NineDigitsAreRead", "123456789\nX\n", 1, {" Sequence number*** was not found\n"}, {}},
        DialogueCase{"TenDigitsAreRefused", "1234567890\nX\n", 1, {" \"1234567890  \" is not an integer\n"}, {}},
        DialogueCase{"QuestionMarkShowsHelp",
                     "1 ?\nX\n",
                     1,
                     {kAsk1,
                      " Fourier map orientation from 3 or 4 atoms\n  n n n n - Atom sequence numbers\n"
                      "  L  - List the atoms\n  F  - Display the PKHUNT peak list\n"
                      "  X  - return to the RHOVIEW main routine\n",
                      kAsk2, kUnchanged},
                     {}},
        DialogueCase{"PeakListThenSameSlot",
                     "1 f\n2 3\n",
                     0,
                     {"  1 FPKK001 a     0.10000   0.10000   0.10000\n", "  3 FPKK003 c     0.10000   0.30000   0.00000\n",
                      kAsk2, " New U is"},
                     {"  4 FPK", "Hit <CR>"}},
        DialogueCase{"AtomListThenSameSlot",
                     "1 L\n2 3\n",
                     0,
                     {" SER TYPE", "O5", "S9", kAsk2, " Atom 2 is C2"},
                     {}}),
    [](const ::testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

TEST(AtomPick, ListSelectionComesFromTheTypedLine) {
  // The 1 fills the first slot, L asks for a selection and takes the 3 from the same line, and the
  // second line then fills slots two and three.
  Pick pick(phase(), "1 L 3\n2 3\n");
  EXPECT_EQ(pick.run(), 0);
  std::vector<int> listed;
  std::istringstream lines(pick.console.str());
  for (std::string line; std::getline(lines, line);) {
    int n = 0;
    // Serial numbers stand in columns 2 to 4 of the atom list. Prompts and result lines can also
    // pass 40 characters, but they have letters there and fail to parse as a number.
    if (line.size() > 40 && std::sscanf(line.substr(1, 3).c_str(), "%d", &n) == 1)
      listed.push_back(n);
  }
  EXPECT_EQ(listed, std::vector<int>{3}) << pick.console.str();
}

TEST(AtomPick, PeakListPausesBeforeEveryTwentiethLine) {
  Records r = phase();
  // Together with the three peaks of phase() this makes 41 without a gap, which matters because
  // the list stops at the first missing number. The two empty lines typed after F answer the
  // pauses before peaks 20 and 40, and X then ends the dialogue.
  for (int n = 4; n <= 41; ++n) r.push_back(peak(n, 0.01f * n, 0, 0, "PK"));
  Pick pick(r, "F\n\n\nX\n");
  EXPECT_EQ(pick.run(), 1);
  const std::string out = pick.console.str();
  expect_in_order(out, {" 19 FPK", "Hit <CR> to continue >", " 20 FPK", " 39 FPK", "Hit <CR> to continue >",
                        " 40 FPK", " 41 FPK", kAsk1, kUnchanged});
  EXPECT_EQ(out.find(" 42 FPK"), std::string::npos);
}

TEST(AtomPick, CenterAndVectorsAfterSuccessAndFailure) {
  {
    Pick pick(phase(), "1 2 3\n");
    ASSERT_EQ(pick.run(), 0);
    // The mean x is (0 + 0.2 + 0) / 3, which is rounded, so it is compared with a tolerance. The
    // unit vectors have a single non-zero component divided by its own length and are compared
    // exactly.
    EXPECT_NEAR(pick.center[0], 0.2f / 3.0f, 1e-6f);
    EXPECT_NEAR(pick.center[1], 0.1f, 1e-6f);
    EXPECT_EQ(pick.u, (Vec3{1, 0, 0}));
    EXPECT_EQ(pick.v, (Vec3{0, 1, 0}));
  }
  {
    // Refused: the vectors hold the two differences, the centre is kept.
    Pick pick(phase(), "1 4 5\n");
    ASSERT_EQ(pick.run(), 1);
    // Atoms 1, 4 and 5 lie at x = 0, 0.5 and 0.25, so the differences from atom 1 are 0.5 and
    // 0.25. They stay unscaled because the refusal returns before the vectors are normalised and
    // before the mean is taken.
    EXPECT_EQ(pick.u, (Vec3{0.5f, 0, 0}));
    EXPECT_EQ(pick.v, (Vec3{0.25f, 0, 0}));
    EXPECT_EQ(pick.center, (Vec3{0.5f, 0.5f, 0.5f}));
  }
}

TEST(AtomPick, TypeFourPhaseReadsAtomsUnderHexKeys) {
  // (2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)
  Records r = {{"CRS1  AT000A", "  C       1.0000 0.00000 0.00000 0.000000.0250C10     AL   1IXFUVW"},
               {"CRS1  AT000B", "  C       1.0000 0.20000 0.00000 0.000000.0250C11     AL   1IXFUVW"},
               {"CRS1  AT000C", "  C       1.0000 0.00000 0.30000 0.000000.0250C12     AL   1IXFUVW"},
               {"CRS1  AT 10A", "  C         0.500000  0.500000  0.500000  1.000000WRONG      1    "}};
  // Atoms 10, 11 and 12 are stored under the hexadecimal numbers A, B and C. The record named
  // WRONG sits under the decimal key a type-1 phase would use for atom 10, so a lookup by the
  // wrong key style would show up in the label or the centre.
  Pick pick(r, "10 11 12\n");
  pick.types[0] = 4;
  EXPECT_EQ(pick.run(), 0);
  expect_in_order(pick.console.str(), {" Atom 1 is C10      at 0.00000", " Atom 3 is C12      at 0.00000 0.30000",
                                       " New center is 0.06667 0.10000 0.00000\n"});
}

}  // namespace
}  // namespace vesk
