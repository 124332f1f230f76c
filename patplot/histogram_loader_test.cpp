/*
 * Builds small experiment and profile files, runs the choosing, describing and loading of
 * histograms on them, and compares the console text, header values and points with fixed
 * expectations. Profile files are composed byte by byte from Pt values, so the tests state the
 * file layout independently of the reader. Loader holds the console, units, record store and
 * histogram of one run: a test opens the experiment records, writes the profile bytes and then
 * loads. Tests that touch files create a TempDir first, because the file names are relative. Most
 * groups are tables of cases run through one parameterised test.
 */
#include "patplot/histogram_loader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"
#include "patplot/histogram_choice.hpp"
#include "patplot/profile_file.hpp"

namespace vesk {
namespace {

using testing::TempDir;
using testing::write_exp;
using Records = std::vector<std::pair<std::string, std::string>>;

// One profile point as the programs that refine the histogram write it.
struct Pt {
  // Tests fill this by position, so the order of the fields matters: {0, 1500, 1, 1, 1, 0, 1} is
  // flag 0, x 1500, observed, calculated and incident 1, background 0, weight 1.
  int flag = 0;
  float x = 0, obs = 0, calc = 0, inc = 0, bkg = 0, wgt = 0;
};

// Stores the word with its lowest byte first whatever the byte order of the machine; a flag word
// of 6 becomes the bytes 06 00 00 00. The four bytes from `at` must already exist in the string.
void put_word(std::string& bytes, std::size_t at, std::uint32_t w) {
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((w >> (8 * b)) & 0xFF);
}

// 512-byte records of 14 points; the unused words (PSPARE, PCODE and the
// two at the end of each record) hold NaN patterns that must never be read.
std::string profile_bytes(const std::vector<Pt>& pts) {
  // Rounds up to whole records: 29 points give (29 + 13) / 14 = 3, the last one holding a single
  // point. No points give an empty file.
  const std::size_t nrec = (pts.size() + 13) / 14;
  std::string bytes(nrec * 512, '\0');
  const std::uint32_t nan = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
  // Fourteen points of 36 bytes take up 504 bytes, which leaves the words at 504 and 508 of each
  // 512-byte record.
  for (std::size_t r = 0; r < nrec; ++r) put_word(bytes, r * 512 + 504, nan), put_word(bytes, r * 512 + 508, nan);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The index counts from 0: index 13 is the last slot of the first record at byte 468, index 14
    // starts the second at byte 512, and index 28 the third at byte 1024.
    const std::size_t at = (i / 14) * 512 + (i % 14) * 36;
    const Pt& p = pts[i];
    const float words[] = {p.x, p.obs, p.calc, p.inc, p.bkg, p.wgt};
    put_word(bytes, at, static_cast<std::uint32_t>(p.flag));
    // The flag word is followed by the six floats at bytes 4 to 27 of the slot; their bit patterns
    // are copied, not their values converted.
    for (int w = 0; w < 6; ++w) put_word(bytes, at + 4 + 4 * w, std::bit_cast<std::uint32_t>(words[w]));
    put_word(bytes, at + 28, nan);
    // All bits set is a NaN as a float too, so a reader that is off by a word meets a bad value.
    put_word(bytes, at + 32, 0xFFFFFFFFu);
  }
  return bytes;
}

// Binary mode keeps bytes that look like line ends as they are. The temporary stream closes at the
// end of the statement, so the file is complete before anything opens it.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An integer right-justified in w columns (Iw).
std::string right(long long v, std::size_t w) {
  // A number wider than w is kept whole; without the comparison the unsigned subtraction would
  // wrap. right(29, 30) puts 29 at the end of columns 21 to 30, where the " CHANS" layout
  // (20X,I10) reads the count.
  const std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// Data of a "BAKGD " record: type, coefficient count, column 15 (refined or
// not), power-part count and the twelve term flags.
std::string bakgd(int type, int ncoef, char refined, int npow) {
  // The pieces fill columns 1-5, 6-10, 11-14, 15, 16-25, 26-30 and 31-42. The loader's layout
  // (2I5,15X,I5,12I1) skips columns 11 to 25 in one go, the refined character among them.
  return right(type, 5) + right(ncoef, 5) + "    " + refined + std::string(10, ' ') + right(npow, 5) + "120000000000";
}

std::string fixed(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The console with the prompts taken out: what the user reads between answers.
std::string without(std::string text, const std::string& prompt) {
  // Each pass removes one occurrence and searches again from the start. The prompt must not be
  // empty, since an empty one would be found for ever.
  for (std::size_t p; (p = text.find(prompt)) != std::string::npos;) text.erase(p, prompt.size());
  return text;
}

// One run of the program in small: typed input, captured console, units, store and the current
// histogram, which survives between calls so that a test can preset what an earlier load left.
struct Loader {
  explicit Loader(const std::string& typed = "") : keyboard(typed), dialogue(keyboard, out, units), store(units, out) {}
  void open(const Records& records, const std::string& path = "ABC.EXP") {
    write_exp(path, records);
    // Unit 11 is the one that load passes on, so the two must agree. A failed assertion here
    // leaves only this function; the calling test carries on.
    ASSERT_TRUE(store.open_file(11, path, false));
  }
  // The run stop's text, or "<none>" when the load finished.
  std::string load(int n, const std::string& code) {
    // Some stops carry an empty text, such as those on input/output errors, which is why a
    // finished load returns a marker and not an empty string.
    try {
      load_histogram(store, units, 11, n, code, fixed("Benzene test", 66), hist, out);
    } catch (const RunStop& s) {
      return s.text;
    }
    return "<none>";
  }
  // Members are initialised in the order they are declared, and dialogue and store are built from
  // keyboard, out and units, so those three must stay above them.
  std::istringstream keyboard;
  std::ostringstream out;
  UnitTable units;
  Dialogue dialogue;
  RecordStore store;
  CurrentHistogram hist;
};

// --- Choosing a histogram ---

struct StepCase {
  // The number of histograms passed to NEXTPOWDER is the length of this list.
  std::vector<std::string> codes;
  int current;
  int expected;
  // Whether the message about running out of histograms is expected on the console.
  bool wraps;
  friend std::ostream& operator<<(std::ostream& o, const StepCase& c) {
    return o << "from " << c.current << " to " << c.expected;
  }
};

class NextPowder : public ::testing::TestWithParam<StepCase> {};

TEST_P(NextPowder, StepsOverUnusedAndOtherHistograms) {
  const StepCase& c = GetParam();
  std::ostringstream out;
  EXPECT_EQ(NEXTPOWDER(out, static_cast<int>(c.codes.size()), c.codes, c.current), c.expected);
  // Only the presence of the message is compared, not how often it appears.
  EXPECT_EQ(out.str().find(" **** No more histograms available ****\n") != std::string::npos, c.wraps) << out.str();
}

// In the single-crystal case the step from 1 lands on 2, is refused for its S, and goes on to 3,
// whose status R does not exclude it. In the round trip from 1, the first step skips 2 and lands
// on 3, and the second wraps to 1 with the message. Two single-crystal histograms from 0 take two
// steps, 1 and 2, and give up before any wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextPowder,
    ::testing::Values(StepCase{{"PXC ", "PNT "}, 0, 1, false},            // none yet: the first
                      StepCase{{"PXC ", "PNT "}, 1, 2, false},
                      StepCase{{"PXC ", "PNT "}, 2, 1, true},             // from the last: wraps
                      StepCase{{"PXC "}, 1, 1, true},                     // one histogram: itself again
                      StepCase{{"PXC ", "PNT*", "PNT "}, 1, 3, false},    // not used in least squares
                      StepCase{{"PXC ", "SNT ", "PNTR"}, 1, 3, false},    // single crystal passed over
                      StepCase{{"PXC ", "PNT*", "SNT "}, 1, 1, true},     // round to the start
                      StepCase{{"SNT ", "SXC "}, 0, 0, false},             // no powder histogram
                      StepCase{{}, 0, 0, false}),
    testing::Printed{});

struct PickCase {
  // The answers in the order they are asked for, without the H command itself.
  std::string typed;
  std::vector<std::string> codes;
  int expected;
  std::string console;  // without the prompts
  friend std::ostream& operator<<(std::ostream& o, const PickCase& c) {
    return o << ::testing::PrintToString(std::string(c.typed));
  }
};

class PickPowder : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickPowder, AsksUntilAPowderHistogramInRange) {
  const PickCase& c = GetParam();
  TempDir dir;
  Loader r(c.typed);
  EXPECT_EQ(PICKPOWDER(r.dialogue, static_cast<int>(c.codes.size()), c.codes), c.expected);
  // The console shows the question with one more blank in front and " >" behind it, so that whole
  // form is what gets stripped.
  EXPECT_EQ(without(r.out.str(), "  Enter histogram number >"), c.console);
}

// With two histograms, 3 and 0 miss the range on either side. In the fourth case the 1 passes the
// range check and is refused only for its type, so the selection line appears twice. The last two
// return 0 although a 1 was typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickPowder,
    ::testing::Values(
        PickCase{"2\n", {"PXC ", "PNT "}, 2, " New histogram selected\n"},
        PickCase{"3\n0\n1\n", {"PXC ", "PNT "}, 1,
                 " Histogram number out of range\n Histogram number out of range\n New histogram selected\n"},
        // A repeated question reads a new line: the 1 typed after the 9 is dropped.
        PickCase{"9 1\n2\n", {"PXC ", "PNT "}, 2, " Histogram number out of range\n New histogram selected\n"},
        PickCase{"1\n2\n", {"SNT ", "PXC "}, 2,
                 " New histogram selected\n Not a powder histogram - try again\n New histogram selected\n"},
        PickCase{"1\n", {}, 0, " No histograms in this experiment\n"},
        PickCase{"1\n", {"SNT ", "SXC "}, 0, " No powder histograms in this experiment\n"}),
    testing::Printed{});

// --- Describing a histogram ---

struct InfoCase {
  std::string code;
  Records records;
  // Expected text up to the line end before the title; the test adds the title and status lines
  // itself.
  std::string first_line;
  friend std::ostream& operator<<(std::ostream& o, const InfoCase& c) { return o << c.code; }
};

class HistInfoForms : public ::testing::TestWithParam<InfoCase> {};

TEST_P(HistInfoForms, DescribesBankAngleOrWavelengths) {
  const InfoCase& c = GetParam();
  const std::string title = "Benzene at 4.2 K, a title long enough to be cut at sixty characters";
  Records recs = c.records;
  // The two leading blanks put the title in column 3, where HISTINFO starts taking it. Keys are
  // twelve characters, the histogram number right-justified in columns 4 to 6.
  recs.insert(recs.begin(), {"HST  3  HNAM", "  " + title});
  TempDir dir;
  Loader r;
  r.open(recs);
  HISTINFO(r.store, 11, 3, c.code, r.out);
  EXPECT_EQ(r.out.str(), c.first_line + "\n Title: " + title.substr(0, 60) +
                             "\n **** Histogram will be used in least-squares\n");
}

const Records kBank{{"HST  3 BANK ", "    4"}};
Records with_bank(Records more) {
  more.insert(more.begin(), kBank.begin(), kBank.end());
  return more;
}

// The PNT case has values that would show a wrong source: 1500.00 in the first BNKPAR field and
// 99.00 in ICONS, while 145.50 is the angle. PNE has both records present and still prints only
// its number.
INSTANTIATE_TEST_SUITE_P(
    Forms, HistInfoForms,
    ::testing::Values(
        InfoCase{"PNT ", with_bank({{"HST  3BNKPAR", "   1500.00    145.50"}, {"HST  3 ICONS", "     99.00"}}),
                 " Histogram no.   3 Bank no.  4 Two-theta =   145.50"},
        InfoCase{"PXE ", with_bank({{"HST  3 ICONS", "     30.25"}}),
                 " Histogram no.   3 Bank no.  4 Two-theta =    30.25"},
        InfoCase{"PNC ", with_bank({{"HST  3 ICONS", "   1.90000   0.00000"}}),
                 " Histogram no.   3 Bank no.  4 Lambda =  1.90000"},
        InfoCase{"PXC ", with_bank({{"HST  3 ICONS", "   1.54056   1.54439"}}),
                 " Histogram no.   3 Bank no.  4 Lambda1,lambda2 =  1.54056 1.54439"},
        InfoCase{"PNE ", with_bank({{"HST  3 ICONS", "     30.25"}}), " Histogram no.   3"},
        // Missing records leave bank and angle at zero.
        InfoCase{"PNT ", {}, " Histogram no.   3 Bank no.  0 Two-theta =     0.00"}),
    testing::Printed{});

struct StatusCase {
  std::string code;
  std::string lines;
  friend std::ostream& operator<<(std::ostream& o, const StatusCase& c) { return o << c.code; }
};

class HistInfoStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(HistInfoStatus, StatusCharacterLines) {
  TempDir dir;
  Loader r;
  r.open({});
  // Without any records the title is blank and the bank 0, so the first lines carry nothing of
  // interest.
  HISTINFO(r.store, 11, 1, GetParam().code, r.out);
  const std::string text = r.out.str();
  // Finds the end of the title line, so that only the status lines are compared however the first
  // line looks for this code.
  const std::size_t title_end = text.find('\n', text.find(" Title: "));
  EXPECT_EQ(text.substr(title_end + 1), GetParam().lines);
}

const std::string kNotReady = " Histogram is not ready to be used in least-squares\n";

// PNTD and SNTD show an unlisted status: powder keeps the general line, single crystal prints
// nothing. The same R leads to HISTPREP for P, to SCDPREP for S and to no line for Q.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HistInfoStatus,
    ::testing::Values(
        StatusCase{"PNT ", " **** Histogram will be used in least-squares\n"},
        StatusCase{"SXC*", " **** Histogram will not be used in least-squares\n"},
        StatusCase{"PNTR", kNotReady + " Histogram needs to be processed by HISTPREP\n"},
        StatusCase{"PXCE", kNotReady + " Minimum d-spacing must be set before processing by HISTPREP\n"},
        StatusCase{"PNTX", kNotReady + " Histogram is the VICTIM of an aborted HISTPREP run\n"},
        StatusCase{"PNTD", kNotReady},
        StatusCase{"SNTR", " Histogram needs to be processed by SCDPREP\n"},
        StatusCase{"SNTF", " Histogram peak positions have been determined by PEAKMARK\n"},
        StatusCase{"SNTG", " Histogram peak positions determined by PEAKMARK, but will NOT be used\n"},
        StatusCase{"SNTI", " Histogram intensity data has been generated with BOXCOUNT\n"},
        StatusCase{"SNTN", " New SCD histogram which has not been processed with either PEAKMARK or BOXCOUNT\n"},
        StatusCase{"SNTX", " Histogram is the VICTIM of an aborted SCDPREP run\n"},
        StatusCase{"SNTD", ""},
        StatusCase{"QNTR", ""}),
    testing::Printed{});

// --- Profile file names and keys ---

TEST(ProfileName, BesideTheExperimentWithTwoDigits) {
  TempDir dir;
  // The directory name contains .EXP itself, so replacing the first .EXP found in the path, rather
  // than the file's extension, would give a wrong name.
  std::filesystem::create_directory("runs.EXPT");
  struct {
    std::string exp;
    int n;
    std::string profile;
  } cases[] = {{"ABC.EXP", 7, "ABC.P07"}, {"ABC.EXP", 12, "ABC.P12"}, {"runs.EXPT/ABC.EXP", 7, "runs.EXPT/ABC.P07"}};
  for (const auto& c : cases) {
    // One default point makes a whole record of 512 bytes, so there is a real file to open.
    write_bytes(c.profile, profile_bytes({{}}));
    UnitTable units;
    // OPENPROF gets only the unit number; the experiment's name has to be registered for it
    // beforehand.
    units.claim(11, c.exp);
    std::ostringstream out;
    ProfileFile prof;
    OPENPROF(units, 11, c.n, prof, out);
    EXPECT_EQ(prof.name, c.profile);
    EXPECT_GE(prof.unit, 12);  // 11 is the experiment's
    EXPECT_EQ(units.name(prof.unit), c.profile);
    prof.close();
    EXPECT_FALSE(units.in_use(12));
  }
  // The number is right-justified in three columns, which makes the prefix six characters and
  // leaves six for the record name.
  EXPECT_EQ(histogram_key_prefix(7), "HST  7");
  EXPECT_EQ(histogram_key_prefix(12), "HST 12");
}

// --- Loading ---

// A time-of-flight histogram 7 of experiment ABC with a refined background.
Records tof_records(int npts) {
  // Tests change these records by position: 4 is ICONS, 8 is the BAKGD header, and CHANS must stay
  // last because one test removes it with pop_back. A new record in between would shift them.
  return {
      {"     VERSION", "    6"},
      {"HST  7  HNAM", "  Benzene TOF bank"},
      {"HST  7 BANK ", "    2"},
      {"HST  7BNKPAR", "    1500.0      90.0"},
      {"HST  7 ICONS", "    6000.0      -1.5       4.0"},
      {"HST  7I ITYP", "    0    1.0000    2.0000"},
      {"  LSQF  RUN ", std::string(43, ' ') + "  12"},
      {"HST  7 TRNGE", "    2.0000   20.0000"},
      {"HST  7BAKGD ", bakgd(1, 6, 'Y', 3)},
      {"HST  7BAKGD1", "   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01"},
      {"HST  7BAKGD2", "   0.500000E+01   0.600000E+01   0.700000E+01   0.800000E+01"},
      {"HST  7 CHANS", right(npts, 30)},
  };
}

TEST(LoadHistogram, HeaderBackgroundTitleAndSubtitle) {
  TempDir dir;
  Loader r;
  r.open(tof_records(1));
  write_bytes("ABC.P07", profile_bytes({{0, 1500, 1, 1, 1, 0, 1}}));
  ASSERT_EQ(r.load(7, "PNT "), "<none>") << r.out.str();
  const HistogramHeader& h = r.hist.header;
  EXPECT_EQ(r.hist.number, 7);
  EXPECT_EQ(r.hist.code, "PNT ");
  EXPECT_EQ(h.type_code, "PNT ");
  EXPECT_EQ(h.BANKNO, 2);
  EXPECT_FLOAT_EQ(h.BANKTTH, 90.0f);
  // The ICONS values are divided by 1000: 6000.0 becomes 6.0, -1.5 becomes -0.0015 and 4.0 becomes
  // 0.004.
  EXPECT_FLOAT_EQ(h.TOFLIN, 6.0f);
  EXPECT_FLOAT_EQ(h.TOFQUAD, -0.0015f);
  EXPECT_FLOAT_EQ(h.XZERO, 0.004f);
  // The divisor is the field in columns 16 to 25 of "I ITYP", here 2.0000, and 180 / 2 gives 90.
  EXPECT_FLOAT_EQ(h.XSCALE, 90.0f);
  EXPECT_EQ(h.LSCYCLE, 12);
  EXPECT_FLOAT_EQ(h.BGLIM1, 2.0f);
  EXPECT_FLOAT_EQ(h.BGLIM2, 20.0f);
  EXPECT_EQ(h.BGTYPE, 1);
  EXPECT_EQ(h.BGNCOEF, 6);
  EXPECT_EQ(h.BGNPOW, 3);
  EXPECT_EQ(h.BGTERMFLAG, (std::array<int, 12>{1, 2}));
  // The second coefficient record holds four values, but the copy stops at min(8, 6), so only 5
  // and 6 are taken from it.
  EXPECT_EQ(h.BGCOEF, (std::array<float, 36>{1, 2, 3, 4, 5, 6}));  // 7 and 8 lie past BGNCOEF
  EXPECT_TRUE(h.BGREFINED);
  // The experiment title is cut to 57 characters and the nine of " Hist   7" fill the 66.
  EXPECT_EQ(r.hist.title, fixed("Benzene test", 57) + " Hist   7");
  // The bank and angle part is exactly 24 characters long and the cycle part 16, which fills the
  // 40 without a gap or a cut.
  EXPECT_EQ(r.hist.subtitle, "Bank  2, 2-Theta    90.0, L-S cycle   12");
  EXPECT_EQ(r.out.str(),
            " The selected histogram is:\n"
            " Histogram no.   7 Bank no.  2 Two-theta =    90.00\n"
            " Title: " + fixed("Benzene TOF bank", 60) + "\n"
            " **** Histogram will be used in least-squares\n"
            " Reading histogram - please wait\n");
  EXPECT_FALSE(r.units.in_use(12)) << "the profile file stays open";
}

// The x quantity decides the header records, the subtitle and the unit of
// the points; the least-squares run record decides the background.
struct KindCase {
  std::string code;
  std::string icons;
  // Whether the experiment has the "  LSQF  RUN " record; without it the loader returns before it
  // reads any background record.
  bool lsq_run;
  // Whether the background range record is there; after a run without it the limits become 1 and
  // 100.
  bool trnge;
  std::string subtitle;
  float hx;  // a point stored at 1500
  float xscale;
  float bglim1, bglim2;
  float lambda, xzero;
  friend std::ostream& operator<<(std::ostream& o, const KindCase& c) { return o << c.code; }
};

class LoadKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LoadKinds, SubtitleUnitsAndBackground) {
  const KindCase& c = GetParam();
  TempDir dir;
  Records recs = {{"HST  7 BANK ", "    2"},
                  {"HST  7BNKPAR", "    1500.0      90.0"},
                  {"HST  7 ICONS", c.icons},
                  {"HST  7BAKGD ", bakgd(1, 2, 'N', 0)},
                  {"HST  7BAKGD1", "   0.100000E+01   0.200000E+01"},
                  {"HST  7 CHANS", right(1, 30)}};
  if (c.lsq_run) recs.push_back({"  LSQF  RUN ", std::string(43, ' ') + "   3"});
  if (c.trnge) recs.push_back({"HST  7 TRNGE", "    2.0000   20.0000"});
  Loader r;
  r.open(recs);
  write_bytes("ABC.P07", profile_bytes({{0, 1500, 1, 1, 1, 0, 1}}));
  // What an earlier histogram left behind.
  r.hist.header.BGLIM1 = 7.0f, r.hist.header.BGLIM2 = 8.0f, r.hist.header.LSCYCLE = 99;
  // The coefficients are cleared before the run record is looked for, so these nines must vanish
  // even when there is no run.
  r.hist.header.BGCOEF.fill(9.0f);
  // Must survive the PNT cases, which have no record to set the scale, and be replaced in the
  // others.
  r.hist.header.XSCALE = 5.0f;
  ASSERT_EQ(r.load(7, c.code), "<none>") << r.out.str();
  const HistogramHeader& h = r.hist.header;
  EXPECT_EQ(r.hist.subtitle, fixed(c.subtitle, 40));
  EXPECT_FLOAT_EQ(r.hist.HX[0], c.hx);
  EXPECT_FLOAT_EQ(h.XSCALE, c.xscale);
  EXPECT_FLOAT_EQ(h.BGLIM1, c.bglim1);
  EXPECT_FLOAT_EQ(h.BGLIM2, c.bglim2);
  EXPECT_FLOAT_EQ(h.LAMBDA, c.lambda);
  EXPECT_FLOAT_EQ(h.XZERO, c.xzero);
  // The cycle number is not cleared as the coefficients are: without a run the 99 stays.
  EXPECT_EQ(h.LSCYCLE, c.lsq_run ? 3 : 99);
  std::array<float, 36> coef{};
  // The coefficient records are in the file in every case, yet without a run they must not be
  // taken up.
  if (c.lsq_run) coef[0] = 1, coef[1] = 2;
  EXPECT_EQ(h.BGCOEF, coef);
}

// The stored 1500 becomes 1.5 msec for T, 15 degrees for C and stays 1500 for E; the
// constant-wavelength zero 5.0 likewise becomes 0.05. Without a run the limits keep 7 and 8 even
// where the range record exists. For C and E the cycle text joins after 15 characters, the length
// of "Lambda 1.5406 A". The angle 30.25 is an exact tie and prints as 30.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadKinds,
    ::testing::Values(
        // No "I ITYP" record: the scale stays what it was.
        KindCase{"PNT ", "    6000.0       0.0     -20.0", true, true, "Bank  2, 2-Theta    90.0, L-S cycle    3", 1.5f,
                 5.0f, 2, 20, 0, -0.02f},
        KindCase{"PNT ", "    6000.0       0.0     -20.0", false, true, "Bank  2, 2-Theta    90.0", 1.5f, 5.0f, 7, 8, 0,
                 -0.02f},
        KindCase{"PXC ", "   1.54056   1.54439       5.0", true, false, "Lambda 1.5406 A, L-S cycle    3", 15.0f, 180.0f, 1,
                 100, 1.54056f, 0.05f},
        KindCase{"PXC ", "   1.54056   1.54439       5.0", false, false, "Lambda 1.5406 A", 15.0f, 180.0f, 7, 8,
                 1.54056f, 0.05f},
        KindCase{"PXE ", "     30.25", true, true, "2-Theta    30.2, L-S cycle    3", 1500.0f, 250.0f, 2, 20, 0, 0}),
    testing::Printed{});

struct PointsCase {
  std::string bakgd;       // data of "HST  7BAKGD "
  // Point 5 is that point, stored with weight 0.25 * 5 = 1.25.
  float unweighted_wgt;    // weight of the point flagged 1
  friend std::ostream& operator<<(std::ostream& o, const PointsCase& c) {
    return o << ::testing::PrintToString(std::string(c.bakgd));
  }
};

class LoadPoints : public ::testing::TestWithParam<PointsCase> {};

// 29 points fill three records, the last with one point; points 14 and 15
// lie on either side of the first record boundary.
TEST_P(LoadPoints, EveryPointFromItsRecordAndSlot) {
  TempDir dir;
  Records recs = tof_records(29);
  // Index 8 is the BAKGD header of tof_records; its column 15 is what differs between the two
  // cases.
  recs[8].second = GetParam().bakgd;
  Loader r;
  r.open(recs);
  std::vector<Pt> pts;
  for (int i = 1; i <= 29; ++i)
    pts.push_back({0, 1000.0f * i, 10.0f + i, 20.0f + i, 2.0f, 0.5f, 0.25f * i});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // This is point 3. The NaN would stop the load at a point in use; here the load must finish,
  // keep x and flags, and hold zero for the other four values.
  pts[2] = {2 | 4, 3000, nan, 23, 2, 0.5f, 9};  // excluded; its values do not count
  pts[4].flag = 1;                              // background point
  // Point 15, first of the second record. The flag must reach ORFLAGS while the values are loaded
  // like those of an ordinary point.
  pts[14].flag = 1 << 15;
  // With the background of 0.5 added, the last point must come out as -0.5, so a negative
  // calculated intensity is neither cut to zero nor dropped.
  pts[28].calc = -1;
  write_bytes("ABC.P07", profile_bytes(pts));
  ASSERT_EQ(r.load(7, "PNT "), "<none>") << r.out.str();
  ASSERT_EQ(r.hist.NPTS, 29);
  for (auto* v : {&r.hist.PLOTX, &r.hist.PLOTY1, &r.hist.PLOTY2}) EXPECT_EQ(v->size(), 29u);
  for (int i = 1; i <= 29; ++i) {
    if (i == 3 || i == 5) continue;  // checked below
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(r.hist.HX[i - 1], static_cast<float>(i));  // microseconds to milliseconds
    EXPECT_FLOAT_EQ(r.hist.HOBS[i - 1], 10.0f + i);
    // The file keeps the calculated intensity without background; point 1 is stored as 21 and
    // loaded as 21.5.
    EXPECT_FLOAT_EQ(r.hist.HCALC[i - 1], (i == 29 ? -1.0f : 20.0f + i) + 0.5f);  // with the background
    EXPECT_FLOAT_EQ(r.hist.HINC[i - 1], 2.0f);
    EXPECT_FLOAT_EQ(r.hist.HWGT[i - 1], 0.25f * i);
  }
  EXPECT_EQ(r.hist.HFLAG[2], 6);
  EXPECT_FLOAT_EQ(r.hist.HX[2], 3.0f);
  EXPECT_EQ(r.hist.HOBS[2], 0.0f);
  EXPECT_EQ(r.hist.HCALC[2], 0.0f);
  EXPECT_EQ(r.hist.HINC[2], 0.0f);
  EXPECT_EQ(r.hist.HWGT[2], 0.0f);
  EXPECT_FLOAT_EQ(r.hist.HWGT[4], GetParam().unweighted_wgt);
  EXPECT_FLOAT_EQ(r.hist.HOBS[4], 15.0f);
  // The bits 2 and 4 come from the excluded point alone, so excluded points take part in the OR as
  // well.
  EXPECT_EQ(r.hist.ORFLAGS, 1 | 2 | 4 | (1 << 15));
  EXPECT_TRUE(r.hist.CALCOK);
}

// The records differ only in the refined character: with Y the background point keeps its weight,
// with N it gets 0.
INSTANTIATE_TEST_SUITE_P(
    Background, LoadPoints,
    ::testing::Values(PointsCase{bakgd(1, 6, 'Y', 3), 1.25f},   // refined: weight kept
                      PointsCase{bakgd(1, 6, 'N', 3), 0.0f}),  // not refined
    testing::Printed{});

// Calculated intensities are there when any point has one above zero, the
// background added to it or not.
TEST(LoadHistogram, CalculatedIntensityWhenAnyPointHasOne) {
  struct Case {
    int npts, positive;  // the one point with a calculated intensity above zero, 0 for none
  };
  // Points 7 and 14 lie in the middle and in the last slot of the first record, which a load has
  // to remember through the later records.
  for (const Case c : {Case{2, 0}, Case{29, 0}, Case{29, 7}, Case{29, 14}}) {
    SCOPED_TRACE(::testing::Message() << c.npts << " points, positive " << c.positive);
    TempDir dir;
    Loader r;
    r.open(tof_records(c.npts));
    std::vector<Pt> pts;
    // Without a positive point the calculated values alternate between -3 and 0. The background of
    // 4 would lift them to 1 and 4, so a test on the sums would wrongly report calculated
    // intensities.
    for (int i = 1; i <= c.npts; ++i) pts.push_back({0, 1000.0f * i, 5, i == c.positive ? 0.5f : -3.0f * (i % 2), 1, 4, 1});
    write_bytes("ABC.P07", profile_bytes(pts));
    ASSERT_EQ(r.load(7, "PNT "), "<none>") << r.out.str();
    EXPECT_EQ(r.hist.CALCOK, c.positive != 0);
  }
}

// --- Bad experiment records and profile files ---

struct BadCase {
  const char* name;
  std::string chans;        // data of " CHANS", "" for no record
  std::string icons;        // data of " ICONS"
  // 29 points make three records, 1536 bytes; smaller sizes cut the file at the end.
  std::size_t file_bytes;   // 0: no profile file; else the file cut to this size
  bool nan_point;
  std::string message;
  // Expected text of the stop; empty where the run ends through an input/output error.
  std::string stop;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(LoadRefused, MessageAndCleanStop) {
  const BadCase& c = GetParam();
  TempDir dir;
  Records recs = tof_records(29);
  recs[4].second = c.icons;
  // Removes the CHANS record, which is last, so that an empty `chans` leaves the experiment
  // without a point count.
  recs.pop_back();
  if (!c.chans.empty()) recs.push_back({"HST  7 CHANS", c.chans});
  Loader r;
  r.open(recs);
  std::vector<Pt> pts(29, Pt{0, 1000, 1, 1, 1, 0, 1});
  if (c.nan_point) {
    // The last point that holds one is named, as a read from the end meets it first.
    pts[20].inc = std::numeric_limits<float>::infinity();
    // Both an infinity and a NaN are present, at points 21 and 5, and the message must name 21; an
    // infinity thus counts as not a number too.
    pts[4].obs = std::numeric_limits<float>::quiet_NaN();
  }
  if (c.file_bytes > 0) write_bytes("ABC.P07", profile_bytes(pts).substr(0, c.file_bytes));
  EXPECT_EQ(r.load(7, "PNT "), c.stop);
  EXPECT_NE(r.out.str().find(c.message), std::string::npos) << r.out.str();
  // The loader sets the number as its last step, so a load that stops leaves none current, even
  // though header fields may have changed by then.
  EXPECT_EQ(r.hist.number, 0);
  // The stop is an exception that leaves load_histogram before its own close call, and unit 12
  // must be free all the same.
  EXPECT_FALSE(r.units.in_use(12)) << "the profile file stays open";
}

const std::string kIcons = "    6000.0       0.0       0.0";
const std::string k29 = right(29, 30);

// Two whole records leave record 3 as the first missing one, and a third record 8 bytes short
// counts as missing too. The count 2000000000 fits an int and passes the range check, so it is the
// comparison with the file's three records that refuses it, before any allocation. Without a CHANS
// record the count stays at its initial 0, which the message shows. The header cases spoil an
// ICONS field with letters and with NaN, and both must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefused,
    ::testing::Values(
        BadCase{"NoProfileFile", k29, kIcons, 0, false,
                " ERROR - Profile file ABC.P07 cannot be opened\n **** Input/output error number", ""},
        BadCase{"FileShorterThanItsPoints", k29, kIcons, 2 * 512, false,
                " **** Profile read error on record     3\n **** Input/output error number  -1 on unit 12", ""},
        BadCase{"LastRecordCut", k29, kIcons, 3 * 512 - 8, false, " **** Profile read error on record     3", ""},
        BadCase{"AbsurdPointCount", right(2000000000, 30), kIcons, 3 * 512, false,
                " **** Profile read error on record     4", ""},
        BadCase{"NegativePointCount", right(-5, 30), kIcons, 3 * 512, false,
                " *** ERROR - Histogram 7 has no valid number of points (-5) ***", "Run terminated in READPROF"},
        BadCase{"NoPointCount", "", kIcons, 3 * 512, false,
                " *** ERROR - Histogram 7 has no valid number of points (0) ***", "Run terminated in READPROF"},
        BadCase{"ValueNotANumber", k29, kIcons, 3 * 512, true,
                " *** ERROR - Profile file ABC.P07 holds a value that is not a number at point      21 ***",
                "Run terminated in READPROF"},
        BadCase{"UnreadableHeaderRecord", k29, "    6000.0    abc", 3 * 512, false,
                " *** ERROR - Experiment record \"HST  7 ICONS\" cannot be read ***", "Run terminated in PATVIEW"},
        BadCase{"HeaderValueNotANumber", k29, "       NaN", 3 * 512, false,
                " *** ERROR - Experiment record \"HST  7 ICONS\" cannot be read ***", "Run terminated in PATVIEW"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
