// Hostile input at every door of the map viewer: damaged experiment, map,
// macro and element data files, and a console that types nonsense or stops
// typing. Each run must end with a message and a clean run stop, or go on
// asking, and must leave the files it was given as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "base/run_stop.hpp"
#include "experiment/atmdata.hpp"
#include "support/test_support.hpp"
#include "support/map_file_test_support.hpp"
#include "mapview/rhoview.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestMap;
namespace fs = std::filesystem;
using Records = std::vector<std::pair<std::string, std::string>>;

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string exp_text(const Records& records) {
  std::string out;
  for (const auto& [k, d] : records) out += testing::exp_record(k, d);
  return out;
}

// The experiment of a viewable map: P 1, a 10 A cube, one FOBS map.
Records good_records() { return testing::map_experiment("P 1", {{"FOBS", TestMap{}.words()}}); }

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

const std::string kGoodMap = testing::map_file_bytes(TestMap{});
const std::string kWholeRecords = "is not a whole number of 82-byte records";
const std::string kMacroEnd = " The macro file is empty, reading from the terminal is resumed.";
const std::string kEndOfInput = " **** Input/output error number  -1 on unit  5";

struct Hostile {
  const char* name;
  std::string exp;     // TEST.EXP
  std::string map;     // TEST.FOB
  std::string typed;   // after the screen option; "<none>": the keyboard is empty from the start
  std::string macro;   // MAC.TXT, "" for none
  std::optional<std::string> stop;  // the run stop's text; nullopt: the run ends with Q
  std::string message;              // a line the console must show
  friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }
};

std::vector<Hostile> hostile_cases() {
  const std::string good = exp_text(good_records());
  std::string lf_records;  // 81-byte records: the CR lost in a copy
  for (const auto& [k, d] : good_records()) {
    std::string r = testing::exp_record(k, d);
    lf_records += r.substr(0, 80) + "\n";
  }
  std::string nan_section = kGoodMap;
  // The first density of the first section (record 3) is a NaN.
  nan_section.replace(2 * 4 * TestMap{}.words(), 4, float_bytes(std::numeric_limits<float>::quiet_NaN()));
  return {
      // The experiment file.
      {"ExpTruncated", good.substr(0, 3 * 82 + 40), kGoodMap, "Q\n", "", "Halt in STARTISAM", kWholeRecords},
      {"ExpEmpty", "", kGoodMap, "Q\n", "", " Run terminated in STRTRN", " *** ERROR - Experiment file is incomplete ***"},
      {"ExpWrongRecordLength", lf_records, kGoodMap, "Q\n", "", "Halt in STARTISAM", kWholeRecords},
      {"ExpHugeRecordLength", exp_text(with(good_records(), " EXPR FOBSRL", " 2000000000")), kGoodMap, "Q\n", "",
       "REDFMP", " *** ERROR - Map file TEST.FOB ends before its grid record ***"},
      {"ExpNegativeRecordLength", exp_text(with(good_records(), " EXPR FOBSRL", "        -5")), kGoodMap, "Q\n", "",
       "Run terminated in OPNFMP", "The record length of the FOBS map, -5 words, is too short for its header"},
      {"ExpCellNotFinite", exp_text(with(good_records(), "CRS1  ABC   ", "       NaN       Inf  10.00000")),
       kGoodMap, "Q\n", "", "", "ISAM record with KEY = \"CRS1  ABC\" has problems."},
      {"ExpRandomBytes", random_bytes(4000, 1), kGoodMap, "Q\n", "", "Halt in STARTISAM", kWholeRecords},
      // The map file.
      {"MapTruncated", good, map_with([](TestMap& m) { m.cut_bytes = 4 * m.words() - 20; }), "Q\n", "", "REDFMP",
       "Map file TEST.FOB is too short: 720 bytes, its records need 772"},
      {"MapEmpty", good, "", "Q\n", "", "REDFMP", "ends before its grid record"},
      {"MapWrongRecordLength", good, map_with([](TestMap& m) { m.record_words = TestMap{}.words() + 7; }), "Q\n",
       "", "REDFMP", "all must be positive"},
      {"MapHugeCounts", good,
       map_with([](TestMap& m) { m.nstep = {5000, 5000, 4}, m.record_words = 35, m.sections = false; }), "Q\n", "",
       "REDFMP", "has 5000 x 5000 x 4 points; at most 5000000 can be held"},
      {"MapNegativeCounts", good, map_with([](TestMap& m) { m.nstep = {4, -4, 4}, m.sections = false; }), "Q\n",
       "", "REDFMP", "points 4 x -4 x 4; all must be positive"},
      {"MapNegativeDivisions", good, map_with([](TestMap& m) { m.ndiv = {20, 0, -20}; }), "Q\n", "", "REDFMP",
       "grid divisions 20 x 0 x -20"},
      {"MapLimitsNotFinite", good, map_with([](TestMap& m) { m.rhomax = std::numeric_limits<float>::infinity(); }),
       "Q\n", "", "REDFMP", "has density limits that are not numbers"},
      {"MapDensityNotFinite", good, nan_section, "Q\n", "", "REDFMP",
       "holds a density in section 1 that is not a number"},
      {"MapRandomBytes", good, random_bytes(kGoodMap.size(), 2), "Q\n", "", "REDFMP", "all must be positive"},
      // Macro files replayed with @R; at their end the keyboard takes over.
      {"MacroEmpty", good, kGoodMap, "@R\nMAC.TXT\nQ\n", "", std::nullopt, kMacroEnd},
      {"MacroTruncatedLine", good, kGoodMap, "@R\nMAC.TXT\n0.3\nQ\n", "C 0.1 0.2", std::nullopt, kMacroEnd},
      {"MacroLongLine", good, kGoodMap, "@R\nMAC.TXT\nQ\n", std::string(300, '7') + "\n", std::nullopt, kMacroEnd},
      {"MacroControlCharacters", good, kGoodMap, "@R\nMAC.TXT\nQ\n", "\x01\x1b[A\x7f\b\t\r\nL\n", std::nullopt,
       kMacroEnd},
      {"MacroRandomBytes", good, kGoodMap, "@R\nMAC.TXT\nQ\n", random_bytes(2000, 3), "", kEndOfInput},
      {"MacroMissing", good, kGoodMap, "@R\nNONE.TXT\nQUIT\nQ\n", "", std::nullopt,
       " File NOT found!!\a Enter \"QUIT\" to resume terminal input"},
      // The console.
      {"ControlCharacters", good, kGoodMap, "\x01\x02\x1b[A\x7f\nQ\n", "", std::nullopt, "  Q     - Quit RHOVIEW"},
      {"LongLine", good, kGoodMap, std::string(300, 'L') + "\nQ\n", "", std::nullopt, "The map grid interval is"},
      {"LongNumber", good, kGoodMap, "C " + std::string(300, '9') + " 0 0\n0 0 0\nQ\n", "", std::nullopt,
       "Error in the string"},
      {"RepeatedQuestion", good, kGoodMap, "G -5\n2\n0.5\nQ\n", "", std::nullopt,
       " Grid size for map in A (>0.0 and <=1.0) > Grid size for map in A (>0.0 and <=1.0) >"},
      {"EndAtScreenOption", good, kGoodMap, "<none>", "", "", kEndOfInput},
      {"EndAtCommand", good, kGoodMap, "", "", "", kEndOfInput},
      {"EndAtText", good, kGoodMap, "R\n", "", "", kEndOfInput},
      {"EndAtReal", good, kGoodMap, "C\n", "", "", kEndOfInput},
      {"EndAtInteger", good, kGoodMap, "N\n", "", "", kEndOfInput},
      {"EndAtRepeatedQuestion", good, kGoodMap, "G\n-1\n", "", "", kEndOfInput},
      {"EndAtMacroName", good, kGoodMap, "@R\n", "", "", kEndOfInput},
  };
}

// Every file of the folder and its bytes.
class HostileViewer : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileViewer, EndsWithAMessageAndLeavesTheFiles) {
  const Hostile& c = GetParam();
  TempDir dir;
  {
    std::ofstream("TEST.EXP", std::ios::binary) << c.exp;
    std::ofstream("TEST.FOB", std::ios::binary) << c.map;
    if (!c.macro.empty() || c.typed.find("MAC.TXT") != std::string::npos)
      std::ofstream("MAC.TXT", std::ios::binary) << c.macro;
  }
  const auto before = testing::snapshot_files();
  std::istringstream keyboard(c.typed == "<none>" ? "" : "Z B\n" + c.typed);
  std::ostringstream console;
  std::optional<std::string> stop;
  try {
    rhoview_main({"rhoview", "TEST"}, keyboard, console, ScreenDevices{"/null", "/null"});
  } catch (const RunStop& s) {
    stop = s.text;
  }
  const std::string out = console.str();
  EXPECT_EQ(stop, c.stop) << out;
  EXPECT_THAT(out, HasSubstr(c.message));
  // The viewer writes the experiment only for multiplicities and the layout
  // upgrade, neither of which these runs reach; the other files are read only.
  testing::expect_files_unchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileViewer, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });


// The element data file: each damage gives status 1 with a message and
// leaves the experiment as it was; a short record is read blank-padded.
struct HostileElements {
  const char* name;
  std::string file;  // $vesk/data/atmdata.dat
  int status;
  std::string message;
  friend void PrintTo(const HostileElements& h, std::ostream* os) { *os << h.name; }
};

class HostileElementData : public ::testing::TestWithParam<HostileElements> {};

TEST_P(HostileElementData, RefusedWithAMessage) {
  const HostileElements& c = GetParam();
  TempDir dir;
  fs::create_directories("root/data");
  std::ofstream("root/data/atmdata.dat", std::ios::binary) << c.file;
  testing::write_exp("T.EXP", {{"     VERSION", "    6"}});
  const std::string exp_before = testing::file_bytes("T.EXP");
  const char* old = std::getenv("vesk");
  const std::string saved = old ? old : "";
  ::setenv("vesk", (dir.path() / "root").c_str(), 1);
  UnitTable units;
  std::ostringstream con;
  int status = -1;
  {
    RecordStore store(units, con);
    ASSERT_TRUE(store.open_file(11, "T.EXP", true));
    ElementData d;
    ATMDATA(store, 11, "FE+3", status, d, con);
    store.CLOSISAM(11, "KEEP");
  }
  if (old)
    ::setenv("vesk", saved.c_str(), 1);
  else
    ::unsetenv("vesk");
  EXPECT_EQ(status, c.status);
  EXPECT_THAT(con.str(), HasSubstr(c.message));
  if (c.status != 0) EXPECT_TRUE(testing::file_bytes("T.EXP") == exp_before);
}

const std::string kFeFa = "26 FE+3   FA 11.176400  7.386300  3.394800  0.072400  0.970700\n";
const std::string kFeFb = "26 FE+3   FB  4.614700  0.300500 11.672900 38.556600\n";
const std::string kNoXray = " **** No X-ray scattering factors available for FE+3    ****";
const std::string kNoNeutron = " **** No neutron data available for isotope FE+3     ****";
const std::string kFeN = "26 FE_         9.45000   0.00000    2.5600   55.8450\n";

INSTANTIATE_TEST_SUITE_P(
    Files, HostileElementData,
    ::testing::Values(HostileElements{"Empty", "", 1, kNoXray},
                      HostileElements{"Truncated", kFeFa + kFeFb.substr(0, 30), 1, kNoNeutron},
                      HostileElements{"WrongRecordLength", kFeFa.substr(0, 40) + "\n" + kFeFb + kFeN, 0, ""},
                      HostileElements{"HugeBlockNumber", "99999999 FE+3   FA 1 2 3 4 5\n" + kFeFb + kFeN, 1, kNoXray},
                      HostileElements{"NegativeBlockNumber", "-26 FE+3  FA 1 2 3 4 5\n" + kFeFb + kFeN, 1, kNoXray},
                      HostileElements{"NotFinite", "26 FE+3   FA       NaN       Inf  3.394800  0.072400  0.970700\n" +
                                                       kFeFb + kFeN,
                                      1, kNoXray},
                      HostileElements{"LongLine", std::string(300, '2') + "\n" + kFeFb + kFeN, 1, kNoXray},
                      HostileElements{"RandomBytes", random_bytes(3000, 6), 1, kNoXray}),
    [](const ::testing::TestParamInfo<HostileElements>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
