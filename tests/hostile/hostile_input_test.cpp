// Hostile input at every door of the two programs: damaged experiment, map,
// profile and macro files, and a console that types nonsense or stops typing.
// Each run must end with a message and a clean run stop, or go on asking,
// and must leave the files it was given as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "base/run_stop.hpp"
#include "mapview/rhoview.hpp"
#include "patplot/patview.hpp"
#include "support/map_file_test_support.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::random_bytes;
using testing::right_justified;
using testing::TempDir;
using testing::TestMap;
using Records = std::vector<std::pair<std::string, std::string>>;

std::string exp_text(const Records& records) {
  std::string out;
  for (const auto& [k, d] : records) out += testing::exp_record(k, d);
  return out;
}

// The same records with the CR of each line lost in a copy: 81-byte records.
std::string lf_text(const Records& records) {
  std::string out;
  for (const auto& [k, d] : records) out += testing::exp_record(k, d).substr(0, 80) + "\n";
  return out;
}

// --- The map viewer's files ---

// The experiment of a viewable map: P 1, a 10 A cube, one FOBS map.
Records map_records() { return testing::map_experiment("P 1", {{"FOBS", TestMap{}.words()}}); }

Records with(Records r, const std::string& key, const std::string& data) {
  for (auto& [k, d] : r)
    if (k == key) {
      d = data;
      return r;
    }
  r.insert(r.end() - 1, {key, data});
  return r;
}

std::string map_with(std::function<void(TestMap&)> change) {
  TestMap m;
  change(m);
  return testing::map_file_bytes(m);
}

std::string float_bytes(float v) {
  std::string s;
  testing::put_float(s, v);
  return s;
}

// --- The pattern plotter's files ---

// One time-of-flight histogram of 20 points.
Records histogram_records(const std::string& chans = right_justified(20, 30), const std::string& nhst = "    1") {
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

// 20 points in two 512-byte records; `bad` (from 0) gets a value of its own.
std::string profile(int bad = -1, float value = 0) {
  std::string bytes(2 * 512, '\0');
  auto put = [&](std::size_t at, std::uint32_t w) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((w >> (8 * b)) & 0xFF);
  };
  for (int i = 0; i < 20; ++i) {
    const std::size_t at = static_cast<std::size_t>(i / 14) * 512 + static_cast<std::size_t>(i % 14) * 36;
    float v[] = {1000.0f + 100.0f * i, 10.0f, 9.0f, 1.0f, 0.5f, 1.0f};
    if (i == bad) v[1] = value;
    for (int w = 0; w < 6; ++w) put(at + 4 + 4 * w, std::bit_cast<std::uint32_t>(v[w]));
  }
  return bytes;
}

// --- One harness for both programs ---

enum class Program { Rhoview, Patview };

struct Hostile {
  const char* name;
  Program program;
  std::string exp;    // TEST.EXP (RHOVIEW), ABC.EXP (PATVIEW)
  std::string data;   // the map TEST.FOB (RHOVIEW), the profile ABC.P01 (PATVIEW)
  std::string typed;  // after the screen option; "<none>": the keyboard is empty from the start
  std::optional<std::string> stop;  // the run stop's text; nullopt: the run ends with Q (RHOVIEW) or X (PATVIEW)
  std::string message;              // a line the console must show
  std::string macro = "";           // MAC.TXT for RHOVIEW's @R, "" for none
  friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }
};

const std::string kWholeRecords = "is not a whole number of 82-byte records";
const std::string kEndOfInput = " **** Input/output error number  -1 on unit  5";
const std::string kMacroEnd = " The macro file is empty, reading from the terminal is resumed.";

std::vector<Hostile> hostile_cases() {
  constexpr Program R = Program::Rhoview, P = Program::Patview;
  const std::string good_map = testing::map_file_bytes(TestMap{});
  const std::string map_exp = exp_text(map_records());
  std::string nan_section = good_map;
  // The first density of the first section (record 3) is a NaN.
  nan_section.replace(2 * 4 * TestMap{}.words(), 4, float_bytes(std::numeric_limits<float>::quiet_NaN()));
  const std::string hist_exp = exp_text(histogram_records());
  const float inf = std::numeric_limits<float>::infinity();
  return {
      // RHOVIEW: the experiment file.
      {"ExpTruncated", R, map_exp.substr(0, 3 * 82 + 40), good_map, "Q\n", "Halt in STARTISAM", kWholeRecords},
      {"ExpEmpty", R, "", good_map, "Q\n", " Run terminated in STRTRN",
       " *** ERROR - Experiment file is incomplete ***"},
      {"ExpWrongRecordLength", R, lf_text(map_records()), good_map, "Q\n", "Halt in STARTISAM", kWholeRecords},
      {"ExpHugeRecordLength", R, exp_text(with(map_records(), " EXPR FOBSRL", " 2000000000")), good_map, "Q\n",
       "REDFMP", " *** ERROR - Map file TEST.FOB ends before its grid record ***"},
      {"ExpNegativeRecordLength", R, exp_text(with(map_records(), " EXPR FOBSRL", "        -5")), good_map, "Q\n",
       "Run terminated in OPNFMP", "The record length of the FOBS map, -5 words, is too short for its header"},
      {"ExpCellNotFinite", R, exp_text(with(map_records(), "CRS1  ABC   ", "       NaN       Inf  10.00000")),
       good_map, "Q\n", "", "ISAM record with KEY = \"CRS1  ABC\" has problems."},
      {"ExpRandomBytes", R, random_bytes(4000, 1), good_map, "Q\n", "Halt in STARTISAM", kWholeRecords},
      // RHOVIEW: the map file.
      {"MapTruncated", R, map_exp, map_with([](TestMap& m) { m.cut_bytes = 4 * m.words() - 20; }), "Q\n", "REDFMP",
       "Map file TEST.FOB is too short: 720 bytes, its records need 772"},
      {"MapEmpty", R, map_exp, "", "Q\n", "REDFMP", "ends before its grid record"},
      {"MapWrongRecordLength", R, map_exp, map_with([](TestMap& m) { m.record_words = TestMap{}.words() + 7; }),
       "Q\n", "REDFMP", "all must be positive"},
      {"MapHugeCounts", R, map_exp,
       map_with([](TestMap& m) { m.nstep = {5000, 5000, 4}, m.record_words = 35, m.sections = false; }), "Q\n",
       "REDFMP", "has 5000 x 5000 x 4 points; at most 5000000 can be held"},
      {"MapNegativeCounts", R, map_exp, map_with([](TestMap& m) { m.nstep = {4, -4, 4}, m.sections = false; }),
       "Q\n", "REDFMP", "points 4 x -4 x 4; all must be positive"},
      {"MapNegativeDivisions", R, map_exp, map_with([](TestMap& m) { m.ndiv = {20, 0, -20}; }), "Q\n", "REDFMP",
       "grid divisions 20 x 0 x -20"},
      {"MapLimitsNotFinite", R, map_exp,
       map_with([](TestMap& m) { m.rhomax = std::numeric_limits<float>::infinity(); }), "Q\n", "REDFMP",
       "has density limits that are not numbers"},
      {"MapDensityNotFinite", R, map_exp, nan_section, "Q\n", "REDFMP",
       "holds a density in section 1 that is not a number"},
      {"MapRandomBytes", R, map_exp, random_bytes(good_map.size(), 2), "Q\n", "REDFMP", "all must be positive"},
      // RHOVIEW: macro files replayed with @R; at their end the keyboard takes over.
      {"MacroEmpty", R, map_exp, good_map, "@R\nMAC.TXT\nQ\n", std::nullopt, kMacroEnd, ""},
      {"MacroTruncatedLine", R, map_exp, good_map, "@R\nMAC.TXT\n0.3\nQ\n", std::nullopt, kMacroEnd, "C 0.1 0.2"},
      {"MacroLongLine", R, map_exp, good_map, "@R\nMAC.TXT\nQ\n", std::nullopt, kMacroEnd,
       std::string(300, '7') + "\n"},
      {"MacroControlCharacters", R, map_exp, good_map, "@R\nMAC.TXT\nQ\n", std::nullopt, kMacroEnd,
       "\x01\x1b[A\x7f\b\t\r\nL\n"},
      {"MacroRandomBytes", R, map_exp, good_map, "@R\nMAC.TXT\nQ\n", "", kEndOfInput, random_bytes(2000, 3)},
      {"MacroMissing", R, map_exp, good_map, "@R\nNONE.TXT\nQUIT\nQ\n", std::nullopt,
       " File NOT found!!\a Enter \"QUIT\" to resume terminal input"},
      // RHOVIEW: the console.
      {"ControlCharacters", R, map_exp, good_map, "\x01\x02\x1b[A\x7f\nQ\n", std::nullopt, "  Q     - Quit RHOVIEW"},
      {"LongLine", R, map_exp, good_map, std::string(300, 'L') + "\nQ\n", std::nullopt, "The map grid interval is"},
      {"LongNumber", R, map_exp, good_map, "C " + std::string(300, '9') + " 0 0\n0 0 0\nQ\n", std::nullopt,
       "Error in the string"},
      {"RepeatedQuestion", R, map_exp, good_map, "G -5\n2\n0.5\nQ\n", std::nullopt,
       " Grid size for map in A (>0.0 and <=1.0) > Grid size for map in A (>0.0 and <=1.0) >"},
      {"EndAtScreenOption", R, map_exp, good_map, "<none>", "", kEndOfInput},
      {"EndAtCommand", R, map_exp, good_map, "", "", kEndOfInput},
      {"EndAtText", R, map_exp, good_map, "R\n", "", kEndOfInput},
      {"EndAtReal", R, map_exp, good_map, "C\n", "", kEndOfInput},
      {"EndAtInteger", R, map_exp, good_map, "N\n", "", kEndOfInput},
      {"EndAtRepeatedQuestion", R, map_exp, good_map, "G\n-1\n", "", kEndOfInput},
      {"EndAtMacroName", R, map_exp, good_map, "@R\n", "", kEndOfInput},
      // PATVIEW: the experiment file.
      {"ExpTruncated", P, hist_exp.substr(0, 4 * 82 + 30), profile(), "H 1\nX\n", "Halt in STARTISAM",
       kWholeRecords},
      {"ExpEmpty", P, "", profile(), "H 1\nX\n", " Run terminated in STRTRN",
       " *** ERROR - Experiment file is incomplete ***"},
      {"ExpWrongRecordLength", P, lf_text(histogram_records()), profile(), "H 1\nX\n", "Halt in STARTISAM",
       kWholeRecords},
      {"ExpHugeHistogramCount", P, exp_text(histogram_records(right_justified(20, 30), "999999")), profile(),
       "H 1\nX\n", std::nullopt, " **** The experiment lists 99999 histograms; only the first 99 can be used ****"},
      {"ExpNegativeHistogramCount", P, exp_text(histogram_records(right_justified(20, 30), "   -4")), profile(),
       "H 1\nX\n", std::nullopt, " No histograms in this experiment"},
      {"ExpHugePointCount", P, exp_text(histogram_records(right_justified(2000000000, 30))), profile(), "H 1\nX\n", "",
       " **** Profile read error on record     3"},
      {"ExpNegativePointCount", P, exp_text(histogram_records(right_justified(-20, 30))), profile(), "H 1\nX\n",
       "Run terminated in READPROF", " *** ERROR - Histogram 1 has no valid number of points (-20) ***"},
      {"ExpRandomBytes", P, random_bytes(3000, 4), profile(), "H 1\nX\n", "Halt in STARTISAM", kWholeRecords},
      // PATVIEW: the profile file.
      {"ProfileTruncated", P, hist_exp, profile().substr(0, 700), "H 1\nX\n", "",
       " **** Profile read error on record     2"},
      {"ProfileEmpty", P, hist_exp, "", "H 1\nX\n", "", " **** Profile read error on record     1"},
      // Bytes beyond the last whole record are never read.
      {"ProfileWrongRecordLength", P, hist_exp, profile() + std::string(30, '\0'), "H 1\nX\n", std::nullopt,
       " Reading histogram - please wait"},
      {"ProfileNotFinite", P, hist_exp, profile(7, inf), "H 1\nX\n", "Run terminated in READPROF",
       " *** ERROR - Profile file ABC.P01 holds a value that is not a number at point       8 ***"},
      {"ProfileRandomBytes", P, hist_exp, random_bytes(1024, 5), "H 1\nX\n", std::nullopt,
       " Reading histogram - please wait"},
      // PATVIEW: the console.
      {"ControlCharacters", P, hist_exp, profile(), "\x01\x02\x1b[A\x7f\nX\n", std::nullopt,
       "  X   - Exit from PATVIEW"},
      {"LongLine", P, hist_exp, profile(), std::string(300, 'Q') + "\nX\n", std::nullopt, "  X   - Exit from PATVIEW"},
      {"RepeatedQuestion", P, hist_exp, profile(), "H 9\n-1\n1\nX\n", std::nullopt,
       " Histogram number out of range\n  Enter histogram number > Histogram number out of range"},
      {"EndAtScreenOption", P, hist_exp, profile(), "<none>", "", kEndOfInput},
      {"EndAtCommand", P, hist_exp, profile(), "", "", kEndOfInput},
      {"EndAtInteger", P, hist_exp, profile(), "H\n", "", kEndOfInput},
      {"EndAtRepeatedQuestion", P, hist_exp, profile(), "H 5\n", "", kEndOfInput},
  };
}

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, EndsWithAMessageAndLeavesTheFiles) {
  const Hostile& c = GetParam();
  const bool viewer = c.program == Program::Rhoview;
  const std::string name = viewer ? "TEST" : "ABC";
  TempDir dir;
  {
    std::ofstream(name + ".EXP", std::ios::binary) << c.exp;
    std::ofstream(name + (viewer ? ".FOB" : ".P01"), std::ios::binary) << c.data;
    if (!c.macro.empty() || c.typed.find("MAC.TXT") != std::string::npos)
      std::ofstream("MAC.TXT", std::ios::binary) << c.macro;
  }
  const auto before = testing::snapshot_files();
  std::istringstream keyboard(c.typed == "<none>" ? "" : (viewer ? "Z B\n" : "C N\n") + c.typed);
  std::ostringstream console;
  std::optional<std::string> stop;
  try {
    if (viewer)
      rhoview_main({"rhoview", name}, keyboard, console, ScreenDevices{"/null", "/null"});
    else
      patview_main({"patview", name}, keyboard, console, ScreenDevices{"/null", "/null"});
  } catch (const RunStop& s) {
    stop = s.text;
  }
  const std::string out = console.str();
  EXPECT_EQ(stop, c.stop) << out;
  EXPECT_THAT(out, HasSubstr(c.message));
  // The viewer writes the experiment only for multiplicities and the layout
  // upgrade, neither of which these runs reach; the pattern plotter opens it
  // for reading only; the other files are read only.
  testing::expect_files_unchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                           return std::string(info.param.program == Program::Rhoview ? "Rhoview" : "Patview") +
                                  info.param.name;
                         });

}  // namespace
}  // namespace vesk
