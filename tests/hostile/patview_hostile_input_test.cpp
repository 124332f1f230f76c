// Hostile input at the pattern plotter's doors: damaged experiment and
// profile files and a console that stops typing at each kind of question.
// Each run must end with a message and a clean run stop, or go on asking,
// and must leave the files it was given as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/test_support.hpp"
#include "patplot/patview.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
namespace fs = std::filesystem;
using Records = std::vector<std::pair<std::string, std::string>>;

// Pads on the left to w columns, so right(20, 30) is 28 blanks and "20". A number wider than w is
// kept whole: the test on w > s.size() keeps the unsigned difference from wrapping to a huge
// count.
std::string right(long long v, std::size_t w) {
  const std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// The standard fixes the output of mt19937 for a seed, so a case gets the same bytes on each run.
// The seeds belong to the cases: ProfileRandomBytes expects the run to go on to X, and another
// seed could form an infinity or a NaN among the values read.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// One time-of-flight histogram of 20 points.
Records good_records(const std::string& chans = right(20, 30), const std::string& nhst = "    1") {
  // Both parameters are raw field text, so a case can put in a count that is negative, too large
  // or too wide while the other records stay valid. The default of 20 points matches profile().
  return {{"     VERSION", "    6"},
          {"      DESCR ", "  Hostile input test"},
          {" EXPR  NHST ", nhst},
          {" EXPR  HTYP1", "  PNT "},
          {"HST  1  HNAM", "  Test bank"},
          {"HST  1 BANK ", "    1"},
          {"HST  1BNKPAR", "    1500.0      90.0"},
          {"HST  1 ICONS", "    6000.0       0.0       0.0"},
          {"HST  1 CHANS", chans},
          {"ZZZZZZZZZZZZ", "  Last EXP file record"}};
}

std::string exp_text(const Records& records) {
  std::string out;
  for (const auto& [k, d] : records) out += testing::exp_record(k, d);
  return out;
}

// 20 points in two 512-byte records; `bad` (from 0) gets a value of its own.
std::string profile(int bad = -1, float value = 0) {
  // A point takes 36 bytes, so 14 fit in a record (504 bytes) and its last 8 bytes stay zero.
  // Points 0 to 13 go in the first record and 14 to 19 in the second.
  std::string bytes(2 * 512, '\0');
  auto put = [&](std::size_t at, std::uint32_t w) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((w >> (8 * b)) & 0xFF);
  };
  for (int i = 0; i < 20; ++i) {
    // Point 15 lands at 512 + 1 * 36 = 548; plain steps of 36 would give 540 and ignore the unused
    // end of the first record.
    const std::size_t at = static_cast<std::size_t>(i / 14) * 512 + static_cast<std::size_t>(i % 14) * 36;
    float v[] = {1000.0f + 100.0f * i, 10.0f, 9.0f, 1.0f, 0.5f, 1.0f};
    if (i == bad) v[1] = value;
    // The first word and the last two words of the point stay zero. bit_cast keeps the exact bit
    // pattern, so an infinity reaches the file as such, low byte first.
    for (int w = 0; w < 6; ++w) put(at + 4 + 4 * w, std::bit_cast<std::uint32_t>(v[w]));
  }
  return bytes;
}

const std::string kWholeRecords = "is not a whole number of 82-byte records";
const std::string kEndOfInput = " **** Input/output error number  -1 on unit  5";

struct Hostile {
  const char* name;
  std::string exp;    // ABC.EXP
  std::string prof;   // ABC.P01
  std::string typed;  // after the screen option; "<none>": the keyboard is empty from the start
  // An empty text is a stop that carries no words, which is not the same as nullopt: comparing the
  // optionals tells the two endings apart.
  std::optional<std::string> stop;  // the run stop's text; nullopt: the run ends with X
  std::string message;              // a line the console must show
  friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }
};

std::vector<Hostile> hostile_cases() {
  const std::string good = exp_text(good_records());
  // Cut to 80 bytes and given a single line feed, each record is 81 bytes long. Ten of them make
  // 810 bytes, which 82 does not divide.
  const std::string lf_records = [&] {
    std::string s;
    for (const auto& [k, d] : good_records()) s += testing::exp_record(k, d).substr(0, 80) + "\n";
    return s;
  }();
  const float inf = std::numeric_limits<float>::infinity();
  // Sizes decide several outcomes: 4 * 82 + 30 = 358 and 3000 are not multiples of 82, a profile
  // cut at 700 bytes loses the end of its second record, and 2000000000 points run past the two
  // records into a third. Point 7 is counted from 0 here and reported as 8.
  return {
      {"ExpTruncated", good.substr(0, 4 * 82 + 30), profile(), "H 1\nX\n", "Halt in STARTISAM", kWholeRecords},
      {"ExpEmpty", "", profile(), "H 1\nX\n", " Run terminated in STRTRN", " *** ERROR - Experiment file is incomplete ***"},
      {"ExpWrongRecordLength", lf_records, profile(), "H 1\nX\n", "Halt in STARTISAM", kWholeRecords},
      {"ExpHugeHistogramCount", exp_text(good_records(right(20, 30), "999999")), profile(), "H 1\nX\n", std::nullopt,
       " **** The experiment lists 99999 histograms; only the first 99 can be used ****"},
      {"ExpNegativeHistogramCount", exp_text(good_records(right(20, 30), "   -4")), profile(), "H 1\nX\n",
       std::nullopt, " No histograms in this experiment"},
      {"ExpHugePointCount", exp_text(good_records(right(2000000000, 30))), profile(), "H 1\nX\n", "",
       " **** Profile read error on record     3"},
      {"ExpNegativePointCount", exp_text(good_records(right(-20, 30))), profile(), "H 1\nX\n",
       "Run terminated in READPROF", " *** ERROR - Histogram 1 has no valid number of points (-20) ***"},
      {"ExpRandomBytes", random_bytes(3000, 4), profile(), "H 1\nX\n", "Halt in STARTISAM", kWholeRecords},
      {"ProfileTruncated", good, profile().substr(0, 700), "H 1\nX\n", "", " **** Profile read error on record     2"},
      {"ProfileEmpty", good, "", "H 1\nX\n", "", " **** Profile read error on record     1"},
      // Bytes beyond the last whole record are never read.
      {"ProfileWrongRecordLength", good, profile() + std::string(30, '\0'), "H 1\nX\n", std::nullopt,
       " Reading histogram - please wait"},
      {"ProfileNotFinite", good, profile(7, inf), "H 1\nX\n", "Run terminated in READPROF",
       " *** ERROR - Profile file ABC.P01 holds a value that is not a number at point       8 ***"},
      {"ProfileRandomBytes", good, random_bytes(1024, 5), "H 1\nX\n", std::nullopt, " Reading histogram - please wait"},
      {"ControlCharacters", good, profile(), "\x01\x02\x1b[A\x7f\nX\n", std::nullopt, "  X   - Exit from PATVIEW"},
      {"LongLine", good, profile(), std::string(300, 'Q') + "\nX\n", std::nullopt, "  X   - Exit from PATVIEW"},
      {"RepeatedQuestion", good, profile(), "H 9\n-1\n1\nX\n", std::nullopt,
       " Histogram number out of range\n  Enter histogram number > Histogram number out of range"},
      {"EndAtScreenOption", good, profile(), "<none>", "", kEndOfInput},
      {"EndAtCommand", good, profile(), "", "", kEndOfInput},
      {"EndAtInteger", good, profile(), "H\n", "", kEndOfInput},
      {"EndAtRepeatedQuestion", good, profile(), "H 5\n", "", kEndOfInput},
  };
}

class HostilePlotter : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePlotter, EndsWithAMessageAndLeavesTheFiles) {
  const Hostile& c = GetParam();
  TempDir dir;
  {
    // Each temporary stream closes its file at the end of its statement, so the snapshot and the
    // run see the full contents. Binary mode keeps the damaged bytes as given.
    std::ofstream("ABC.EXP", std::ios::binary) << c.exp;
    std::ofstream("ABC.P01", std::ios::binary) << c.prof;
  }
  const auto before = testing::snapshot_files();
  std::istringstream keyboard(c.typed == "<none>" ? "" : "C N\n" + c.typed);
  std::ostringstream console;
  std::optional<std::string> stop;
  // Only RunStop counts as an orderly end. Another exception would leave the test body and fail
  // the test.
  try {
    patview_main({"patview", "ABC"}, keyboard, console, {"/null", "/null"});
  } catch (const RunStop& s) {
    stop = s.text;
  }
  const std::string out = console.str();
  EXPECT_EQ(stop, c.stop) << out;
  EXPECT_THAT(out, HasSubstr(c.message));
  // The pattern plotter opens the experiment for reading only.
  testing::expect_files_unchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePlotter, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
