// Finding, choosing and reading Fourier map files into the map store.
#include "mapview/map_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "cryst/spacegroup.hpp"
#include "experiment/startup.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_read.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"
#include "support/map_file_test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::TempDir;
using testing::TestMap;

// Also cuts a text longer than n, so the result has exactly n characters, as the fixed-width title
// and listing fields need.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The search resumes one character after each hit, so overlapping occurrences would count
// separately.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One run of the viewer's map read on experiment TEST in a temporary folder:
// OPNFMP, the grid record, REDFMP, as the command loop calls them.
class MapRun {
 public:
  // The typed text is the whole keyboard input of the run. A test that passes none expects no
  // question to be asked.
  explicit MapRun(std::string typed = "") : keyboard_(std::move(typed)) {}

  // A failed ASSERT leaves just this function, not the calling test. Call it before open() or
  // read(), which use the unit number set here.
  void open_experiment() { ASSERT_EQ(OPNEXP("READ", "TEST.EXP", exp_unit_, store_, dialogue_), 0); }

  // Returns false when the run stopped; stop() then holds the stop text.
  bool open(MapFile& file) {
    // Run stops alone are turned into a false return. Another exception passes through and fails
    // the test.
    try {
      OPNFMP(dialogue_, store_, exp_unit_, "OLD", type_, map_unit_, file);
      return true;
    } catch (const RunStop& s) {
      stop_ = s.text;
      return false;
    }
  }

  // between_records runs after the grid record is read, before the sections.
  bool read(const std::function<void()>& between_records = {}) {
    // The file is local, so its unit in units_ is released when read() returns, also after a run
    // stop. A test that needs the file open afterwards calls open() with its own MapFile.
    MapFile file;
    if (!open(file)) return false;
    try {
      // The grid record must be read first: it checks the file and gives the section size for the
      // work buffer below. If it is refused, grid_ keeps its defaults and between_records is not
      // called.
      grid_ = read_grid_record(file, console_);
      if (between_records) between_records();
      std::vector<float> work(static_cast<std::size_t>(grid_.per_section));
      result_ = REDFMP(store_, exp_unit_, file, work, 1, ops, map, console_);
      return true;
    } catch (const RunStop& s) {
      stop_ = s.text;
      return false;
    }
  }

  // All output since the MapRun was made, so text from opening and reading comes back as one
  // string.
  std::string console() const { return console_.str(); }
  const std::string& stop() const { return stop_; }
  const std::string& type() const { return type_; }
  const MapReadResult& result() const { return result_; }
  const GridRecord& grid() const { return grid_; }
  UnitTable& units() { return units_; }

  MapStore map;
  SymmetryOps ops;

 private:
  // The streams and the unit table stand before the dialogue and the record store, which are built
  // from them. Members are built in this order and destroyed in reverse, so keep the order when
  // adding fields.
  std::istringstream keyboard_;
  std::ostringstream console_;
  UnitTable units_;
  Dialogue dialogue_{keyboard_, console_, units_};
  RecordStore store_{units_, console_};
  int exp_unit_ = 0;
  int map_unit_ = 0;
  // Four blanks before opening. OPNFMP puts the chosen map type here.
  std::string type_ = std::string(4, ' ');
  std::string stop_;
  MapReadResult result_;
  GridRecord grid_;
};

// The experiment TEST with record lengths for the given maps and their files.
void write_maps(const std::vector<TestMap>& maps, const std::string& symbol = "P 1") {
  // The length entered in the experiment is the one the file is written with, so the two agree.
  // The file extension is the first three characters of the type, FOBS giving TEST.FOB, so two
  // types that begin alike would overwrite each other's file.
  std::vector<std::pair<std::string, int>> lengths;
  for (const TestMap& m : maps) {
    lengths.push_back({m.type, m.words()});
    const std::string ext = m.type.substr(0, 3);
    testing::write_map_file("TEST." + ext, m);
  }
  testing::write_exp("TEST.EXP", testing::map_experiment(symbol, lengths));
}

TestMap map_of(const std::string& type) {
  TestMap m;
  m.type = type;
  return m;
}

// --- Choosing a map ---

struct ChoiceCase {
  const char* label;
  // Maps in either list exist as files. Those in no_length can be found and asked for, but are
  // refused when chosen because the experiment has no record length for them.
  std::vector<std::string> with_length;  // maps with a file and a record length
  std::vector<std::string> no_length;    // maps with a file but no record length
  const char* typed;
  const char* chosen;  // "" when the run stops
  int prompts;
  const char* shown;   // text the console must hold
  // Makes a failure message show the label in place of the bytes of the struct.
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }
};

class MapChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MapChoice, OpensTheChosenFileOrStops) {
  const ChoiceCase& c = GetParam();
  TempDir dir;
  std::vector<std::pair<std::string, int>> lengths;
  // 35 words is the smallest record length OPNFMP accepts and also the one the default test map is
  // written with, hence the 140 bytes checked below.
  for (const std::string& t : c.with_length) lengths.push_back({t, 35});
  testing::write_exp("TEST.EXP", testing::map_experiment("P 1", lengths));
  for (const auto& list : {c.with_length, c.no_length})
    for (const std::string& t : list) testing::write_map_file("TEST." + t.substr(0, 3), map_of(t));

  MapRun run(c.typed);
  run.open_experiment();
  // Declared after run so that it is destroyed first: closing it releases a unit in the unit table
  // that run owns.
  MapFile file;
  const bool opened = run.open(file);
  // Counts the question as printed, not the answers read. An answer taken from the rest of an
  // earlier line adds no prompt.
  EXPECT_EQ(count_of(run.console(), "Enter map type wanted ("), c.prompts) << run.console();
  EXPECT_THAT(run.console(), HasSubstr(c.shown));
  // An empty chosen text marks a case that must stop.
  if (*c.chosen) {
    ASSERT_TRUE(opened) << run.console();
    EXPECT_EQ(run.type(), c.chosen);
    EXPECT_EQ(file.path(), "TEST." + std::string(c.chosen).substr(0, 3));
    EXPECT_EQ(file.record_bytes(), 4 * 35);
    // The unit must be registered under the file's path, not just opened.
    EXPECT_EQ(run.units().name(file.unit()), file.path());
    EXPECT_THAT(run.console(), HasSubstr(" A " + std::string(c.chosen) + " file has been opened\n"));
  } else {
    EXPECT_FALSE(opened);
    EXPECT_EQ(run.stop(), "Run terminated in OPNFMP");
    EXPECT_THAT(run.console(), Not(HasSubstr("file has been opened")));
  }
}

// Labels become part of the test names, so they must be unique and hold letters and digits. XXXX
// is no map type and DELF has no file, so both are asked again, which makes three prompts. In
// "FOBS FCLC" the refused FOBS is followed by FCLC from the same line, so one prompt is enough.
// DiscoveryOrder writes 2FDF first yet expects PTSN first in the prompt: the list follows the
// program's order, not the order of writing.
INSTANTIATE_TEST_SUITE_P(
    MapFile, MapChoice,
    ::testing::Values(
        ChoiceCase{"OneMapNoPrompt", {"FOBS"}, {}, "", "FOBS", 0, " A FOBS file has been opened"},
        ChoiceCase{"SeveralMapsPrompt", {"FOBS", "FCLC", "DELF"}, {}, "delf\n", "DELF", 1,
                   " Enter map type wanted (FOBS,FCLC,DELF,QUIT) >"},
        ChoiceCase{"DiscoveryOrder", {"2FDF", "PTSN"}, {}, "2fdf\n", "2FDF", 1,
                   " Enter map type wanted (PTSN,2FDF,QUIT) >"},
        ChoiceCase{"UnknownCodeAskedAgain", {"FOBS", "FCLC"}, {}, "XXXX\nDELF\nFCLC\n", "FCLC", 3, ""},
        ChoiceCase{"QuitInLowerCase", {"FOBS", "FCLC"}, {}, "quit\n", "", 1, ""},
        ChoiceCase{"NoMapAtAll", {}, {}, "", "", 0, " *** ERROR - No Fourier map file was found for TEST.EXP ***"},
        ChoiceCase{"OnlyMapHasNoRecordLength", {}, {"FOBS"}, "", "", 0,
                   "no readable record length for the FOBS map (record \" EXPR FOBSRL\")"},
        ChoiceCase{"UnusableTypeAskedAgain", {"FCLC"}, {"FOBS"}, "FOBS FCLC\n", "FCLC", 1,
                   "no readable record length for the FOBS map"},
        // After "/" the typed line answers blank; the question must prompt
        // again rather than take that blank answer for ever.
        ChoiceCase{"SlashThenUnusableTypeAskedAfresh", {"FCLC"}, {"FOBS"}, "FOBS /\nFCLC\n", "FCLC", 2,
                   "no readable record length for the FOBS map"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MapFile, RecordLengthTooShortForTheHeaderIsRefused) {
  TempDir dir;
  // One word below the limit of 35. The file itself is a whole map with 35-word records, so the
  // refusal rests on the experiment's number alone. With no other map to offer, it ends in a stop,
  // not a question.
  testing::write_exp("TEST.EXP", testing::map_experiment("P 1", {{"FOBS", 34}}));
  testing::write_map_file("TEST.FOB", map_of("FOBS"));
  MapRun run;
  run.open_experiment();
  MapFile file;
  EXPECT_FALSE(run.open(file));
  EXPECT_EQ(run.stop(), "Run terminated in OPNFMP");
  EXPECT_THAT(run.console(), HasSubstr("34 words, is too short for its header (at least 35)"));
}

// --- Reading ---

// The whole listing of a read, and the title lines.
TEST(MapFile, ReadListsTheMapAndBuildsTitles) {
  TempDir dir;
  write_maps({TestMap{}});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();
  // The whole text is compared, so an added, missing or reordered line fails here. The default map
  // has 4 x 4 x 4 = 64 points and limits -1 and 6, which need no rescaling.
  EXPECT_EQ(run.console(),
            " A FOBS file has been opened\n"
            " Problem title: " + padded("Map reader test structure", 66) + "\n"
            " Phase name: " + padded("Test phase for the map reader", 66) + "\n"
            " Map parameters:\n"
            " Map X axis divided into   20 steps, from    0 and covering    4 steps\n"
            " Map Y axis divided into   20 steps, from    0 and covering    4 steps\n"
            " Map Z axis divided into   20 steps, from    0 and covering    4 steps\n"
            " Map scaling factor  1.E+00\n"
            " Rescaled rho limits from  -1.00 to   6.00\n"
            " There were     64 map elements stored\n");
  // The title is filled to 50 characters, then come a blank and the map type, so the type begins
  // at position 51.
  EXPECT_EQ(run.result().title1, padded(padded("Map reader test structure", 50) + " FOBS", 66));
  EXPECT_EQ(run.result().title2.size(), 66u);
  EXPECT_EQ(run.result().title2.substr(0, 35), "Test phase for the map reader      ");
  // The date and time change from run to run, so their form is matched instead: 20 characters
  // after 35 of the phase name, with 11 blanks to fill up the 66.
  EXPECT_THAT(run.result().title2.substr(35, 20),
              MatchesRegex("[A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9][0-9][0-9][0-9]"));
  EXPECT_EQ(run.result().title2.substr(55), std::string(11, ' '));
}

struct ScaleCase {
  float rhomax, rhomin;
  // The factor that densities are multiplied by. The listing shows its inverse: 0.1 here is
  // printed as 1.E+01.
  float s;
  const char* factor_line;
  const char* limits_line;
  friend std::ostream& operator<<(std::ostream& o, const ScaleCase& c) { return o << c.rhomin << " to " << c.rhomax; }
};

class MapRescaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MapRescaling, BringsTheLargestMagnitudeToUnitsOrTens) {
  const ScaleCase& c = GetParam();
  TempDir dir;
  TestMap m;
  m.rhomax = c.rhomax;
  m.rhomin = c.rhomin;
  write_maps({m});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();
  EXPECT_FLOAT_EQ(run.result().scale, c.s);
  EXPECT_FLOAT_EQ(run.map.RHOMAX, c.s * c.rhomax);
  EXPECT_FLOAT_EQ(run.map.RHOMIN, c.s * c.rhomin);
  // Compared exactly, since the range must be the difference of the rescaled limits as stored, not
  // the file's range rescaled on its own.
  EXPECT_EQ(run.map.RHORNG, run.map.RHOMAX - run.map.RHOMIN);
  EXPECT_EQ(run.result().RHOMAX, run.map.RHOMAX);
  EXPECT_THAT(run.console(), HasSubstr(std::string(c.factor_line) + "\n" + c.limits_line + "\n"));
}

// The larger magnitude of the two limits decides, whichever its sign: in the last row it is 4500
// from the lower limit, giving 4.5, while 3 shrinks to 0.003 and prints as 0.00. The rows 31 and
// 32 stand on either side of a change of factor: 31 is kept, 32 becomes 3.2. A largest value of
// 0.5 is left alone, but 0.02 becomes 20.
INSTANTIATE_TEST_SUITE_P(
    MapFile, MapRescaling,
    ::testing::Values(ScaleCase{150.0f, -20.0f, 0.1f, " Map scaling factor  1.E+01",
                                " Rescaled rho limits from  -2.00 to  15.00"},
                      ScaleCase{0.5f, -0.1f, 1.0f, " Map scaling factor  1.E+00",
                                " Rescaled rho limits from  -0.10 to   0.50"},
                      ScaleCase{0.01f, -0.02f, 1000.0f, " Map scaling factor  1.E-03",
                                " Rescaled rho limits from -20.00 to  10.00"},
                      ScaleCase{31.0f, -2.0f, 1.0f, " Map scaling factor  1.E+00",
                                " Rescaled rho limits from  -2.00 to  31.00"},
                      ScaleCase{32.0f, -2.0f, 0.1f, " Map scaling factor  1.E+01",
                                " Rescaled rho limits from  -0.20 to   3.20"},
                      ScaleCase{3.0f, -4500.0f, 0.001f, " Map scaling factor  1.E+03",
                                " Rescaled rho limits from  -4.50 to   0.00"}),
    testing::Printed{});

TEST(MapFile, PowerOfTenIsSinglePrecisionSquaring) {
  // 0.1 to the power -3 by squaring is 1/(0.1*(0.1*0.1)) in float, not 1000 exactly.
  const float p = 0.1f, sq = p * p;
  // Exact comparison on purpose. The factor multiplies the densities before they are packed, so
  // another order of multiplication could change its last bit and with it stored values.
  EXPECT_EQ(powi(0.1f, -3), 1.0f / (p * sq));
  EXPECT_EQ(powi(0.1f, 4), sq * sq);
  EXPECT_EQ(powi(0.1f, 0), 1.0f);
  EXPECT_EQ(map_scale(0.02f), powi(0.1f, -3));
}

TEST(MapFile, DensitiesAreStoredAsSixteenBitFractionsOfTheRange) {
  // Three times the same seven densities, so that they pass through the
  // reader's eight-at-a-time conversion and through its remainder loop.
  const std::vector<float> rho = {-2.0f, 6.0f, -3.5f, 100.0f, 0.0f, 1.0f, 5.0f};
  // With limits -2 and 6 a density d becomes 32767 * (2 * (d + 2) / 8 - 1), cut towards zero. For
  // d = 0 that is 32767 * -0.5 = -16383.5, stored as -16383; for d = 5 it is 24575.25, stored as
  // 24575. -3.5 and 100 lie outside the limits and are held to the ends, so -32768 does not occur.
  const std::vector<std::int16_t> stored = {-32767, 32767, -32767, 32767, -16383, -8191, 24575};
  TempDir dir;
  TestMap m;
  // One section of 21 values: two groups of eight and five left over. As the pattern repeats every
  // seven, the same density falls on different places within a group.
  m.nstep = {21, 1, 1};
  m.rhomax = 6.0f;
  m.rhomin = -2.0f;
  for (int r = 0; r < 3; ++r) m.values.insert(m.values.end(), rho.begin(), rho.end());
  write_maps({m});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();
  ASSERT_EQ(run.map.MAPVAL.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(run.map.MAPVAL[i], stored[i % 7]) << "value " << i;
}

// Sections of 37 x 29 values (sixteen, eight and four at a time, then one by
// one) with densities past both limits of the grid record, which are held
// to the ends of the range: each stored value is the formula's, bit for bit.
TEST(MapFile, EveryDensityIsStoredWithTheFormulasBits) {
  TempDir dir;
  TestMap m;
  m.nstep = {37, 29, 3};
  m.ndiv = {40, 40, 40};
  m.rhomin = -3.7f;
  m.rhomax = 11.3f;
  const std::size_t n = 37 * 29 * 3;
  // 7919 and 1000 share no factor, so 1000 successive values take each step from -4.5 to 12.5
  // once, in scattered order. Both ends lie past the limits -3.7 and 11.3.
  for (std::size_t i = 0; i < n; ++i)
    m.values.push_back(-4.5f + 17.0f * static_cast<float>((i * 7919) % 1000) / 999.0f);
  write_maps({m});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();

  ASSERT_EQ(run.map.MAPVAL.size(), n);
  const MapStore& map = run.map;
  for (std::size_t i = 0; i < n; ++i) {
    // Keep the order of operations the same as in the reader: regrouping the formula may change
    // the last bit, and the comparison below allows no difference. Holding v to -1 and 1 comes
    // before the cast, which then fits 16 bits.
    float v = 2.0f * (m.values[i] * run.result().scale - map.RHOMIN) / map.RHORNG - 1.0f;
    v = std::min(1.0f, std::max(-1.0f, v));
    ASSERT_EQ(map.MAPVAL[i], static_cast<std::int16_t>(static_cast<int>(32767.0f * v))) << "value " << i;
  }
}

// The file is checked whole when it is opened and then cut to its header,
// grid record and first section before the sections are read: the read
// stops with one error line and leaves the store as it was.
TEST(MapFile, FileCutShortDuringTheReadStopsCleanly) {
  TempDir dir;
  TestMap m;
  // 10000 values a section: 8191 in the first record, then 1809 and the two closing integers in
  // the second.
  m.nstep = {100, 100, 4};  // two records a section, many pages each
  m.ndiv = {100, 100, 100};
  write_maps({m});
  MapRun run;
  run.open_experiment();
  // Marker values that show whether a failed read touched the store.
  run.map.MAPVAL = {5, 6, 7};
  EXPECT_FALSE(run.read([&] {
    // Keeps four records of four-byte words: header, grid record and the two records of section 1.
    // This happens after read_grid_record has accepted the full length, so the loss must be
    // noticed while reading sections. If they are read through a mapping, a page past the new end
    // faults instead of giving a short read, and that too must end in the message below.
    std::filesystem::resize_file("TEST.FOB", static_cast<std::uintmax_t>(4 * 4 * m.words()));
  })) << "the read went on: " << run.console();
  EXPECT_EQ(run.stop(), "REDFMP");
  EXPECT_THAT(run.console(),
              HasSubstr(" *** ERROR - Map file TEST.FOB was cut short by another program while it was read ***\n"));
  EXPECT_THAT(run.map.MAPVAL, ::testing::ElementsAre(5, 6, 7));
}

// Sections of up to 8191 values fill one record; longer ones continue in the
// next, and each section's last record carries two integers after its values.
struct SplitCase {
  int per_section;
  int record_words;  // 0: the smallest allowed
  friend std::ostream& operator<<(std::ostream& o, const SplitCase& c) {
    return o << c.per_section << " per section, record " << c.record_words;
  }
};

class SectionRecords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SectionRecords, EveryValueLandsInItsPlace) {
  const SplitCase& c = GetParam();
  TempDir dir;
  TestMap m;
  m.nstep = {c.per_section, 1, 2};
  m.ndiv = {c.per_section, 10, 10};
  // A record longer than its contents leaves a tail that the reader must skip before the next
  // record.
  m.record_words = c.record_words;
  write_maps({m});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();
  const std::size_t n = 2 * static_cast<std::size_t>(c.per_section);
  ASSERT_EQ(run.map.MAPVAL.size(), n);
  // Stored values run from -32767 to 32767, so one step is the density range divided by 65534.
  // Cutting towards zero loses up to one step; the second leaves room for float rounding.
  const float tolerance = 2.0f * run.map.RHORNG / 65534.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // With no values given, the test map holds an even ramp from the lowest to the highest density
    // over both sections. A value from the wrong record or offset therefore differs from the one
    // expected.
    const float written = m.rhomin + (m.rhomax - m.rhomin) * static_cast<float>(i) / static_cast<float>(n - 1);
    ASSERT_NEAR(run.map.density(run.map.MAPVAL[i]), written, tolerance) << "value " << i;
  }
  EXPECT_THAT(run.console(), HasSubstr(" There were" + format_layout("(I7)", n) + " map elements stored"));
}

// 8191 values fill one record and, with the two integers, need 8193 words. 8192 values leave one
// value and the integers for a second record. 16382 values fill two records exactly and must not
// ask for a third. The 9000, 30000 and 40 word records are longer than needed.
INSTANTIATE_TEST_SUITE_P(MapFile, SectionRecords,
                         ::testing::Values(SplitCase{8191, 0}, SplitCase{8192, 0}, SplitCase{16382, 0},
                                           SplitCase{8192, 9000}, SplitCase{8192, 30000}, SplitCase{20, 40}),
                         testing::Printed{});

// The section axis code fixes which crystal axis each file axis is.
struct AxisCase {
  int code;
  // Follows from shifting the file axes (0, 1, 2) right as many times as the axis code: once gives
  // (2, 0, 1), so for code 1 the sections run along x.
  std::array<int, 3> from_file;  // the file axis that becomes x, y and z
  friend std::ostream& operator<<(std::ostream& o, const AxisCase& c) { return o << "axis code " << c.code; }
};

class SectionAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(SectionAxis, GridIsStoredInXYZOrder) {
  const AxisCase& c = GetParam();
  TempDir dir;
  TestMap m;
  m.axis_code = c.code;
  // Three different counts, divisions and starts, so that a swapped pair of axes shows in the
  // checks below.
  m.nstep = {10, 20, 30};
  m.ndiv = {40, 50, 60};
  m.nstart = {1, 2, 3};
  m.rhomin = 0.0f;
  // The highest value is 9 + 10 * 19 + 200 * 29 = 5999, so the limits cover the data and nothing
  // is held to an end.
  m.rhomax = 5999.0f;
  for (int k = 0; k < 30; ++k)
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 10; ++i) m.values.push_back(static_cast<float>(i + 10 * j + 200 * k));
  write_maps({m});
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();

  // The result keeps the point counts in file order, while the map store holds them in x, y, z
  // order.
  EXPECT_EQ(run.result().steps, (std::array<int, 3>{10, 20, 30}));
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(run.map.NSTEP[a], m.nstep[c.from_file[a]]);
    EXPECT_EQ(run.map.NDIV[a], m.ndiv[c.from_file[a]]);
    EXPECT_EQ(run.map.NSTART[a], m.nstart[c.from_file[a]]);
  }
  const auto& N = run.map.NSTEP;
  for (int z = 0; z < N[2]; ++z)
    for (int y = 0; y < N[1]; ++y)
      for (int x = 0; x < N[0]; ++x) {
        std::array<int, 3> file{};
        // Goes back from a crystal position to the file position it was written at. The density
        // written there is its own running number in the file, so each point can be told from the
        // others.
        file[c.from_file[0]] = x;
        file[c.from_file[1]] = y;
        file[c.from_file[2]] = z;
        const float expected = static_cast<float>(file[0] + 10 * file[1] + 200 * file[2]);
        // x runs fastest in the store, then y, then z. Dividing by the scale undoes the rescaling.
        // One stored step is 5999 / 65534, about 0.09, so rounding recovers the whole number.
        const float rho = run.map.density(run.map.MAPVAL[x + N[0] * (y + N[1] * z)]) / run.result().scale;
        ASSERT_EQ(std::round(rho), expected) << x << " " << y << " " << z;
      }
}

INSTANTIATE_TEST_SUITE_P(MapFile, SectionAxis,
                         ::testing::Values(AxisCase{1, {2, 0, 1}}, AxisCase{2, {1, 2, 0}}, AxisCase{3, {0, 1, 2}}),
                         testing::Printed{});

TEST(MapFile, CycleTurnsTriplesBothWays) {
  std::array<int, 3> t{1, 2, 3};
  // Zero counts as a right shift, and the left shift that follows must undo it.
  CYCLE3(t, 0);
  EXPECT_EQ(t, (std::array<int, 3>{3, 1, 2}));
  CYCLE3(t, -1);
  EXPECT_EQ(t, (std::array<int, 3>{1, 2, 3}));
}

// Patterson maps have the Laue symmetry: centrosymmetric, no translations.
class PattersonSymmetry : public ::testing::TestWithParam<std::string> {};

TEST_P(PattersonSymmetry, OnlyPattersonMapsDropTranslations) {
  const std::string type = GetParam();
  const bool patterson = type == "PTSN" || type == "DPTS";
  TempDir dir;
  write_maps({map_of(type)}, "P 21 21 21");
  MapRun run;
  run.open_experiment();
  ASSERT_TRUE(run.read()) << run.console();
  std::ostringstream quiet;
  SymmetryOps ref;
  SGDECODE("P 21 21 21", ref, quiet);
  // The space group itself has no centre, so a centre found for PTSN or DPTS comes from the map
  // type. FOBS is the control that must keep the group as decoded.
  ASSERT_EQ(ref.ICENTR, 0);
  EXPECT_EQ(run.ops.ICENTR, patterson ? 1 : 0);
  ASSERT_EQ(run.ops.NOPS, ref.NOPS);
  bool any_translation = false;
  for (int k = 0; k < ref.NOPS; ++k) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_EQ(run.ops.R(k, i, j), ref.R(k, i, j));
      EXPECT_EQ(run.ops.T12(k, i), patterson ? 0 : ref.T12(k, i));
      any_translation |= ref.T12(k, i) != 0;
    }
  }
  // Without a translation in the reference group, the checks for zero would pass without showing
  // anything.
  EXPECT_TRUE(any_translation);
  EXPECT_EQ(run.result().title1.substr(51, 4), type);
}

INSTANTIATE_TEST_SUITE_P(MapFile, PattersonSymmetry, ::testing::Values("PTSN", "DPTS", "FOBS"),
                         testing::Printed{});

// --- Maps that are refused before anything is stored ---

struct RefusalCase {
  const char* label;
  // Changes the default map, 4 x 4 x 4 points in 35-word records, into the one to be refused.
  void (*edit)(TestMap&);
  const char* message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }
};

class MapRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MapRefusal, StopsWithAMessageAndLeavesTheStore) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  TestMap m;
  c.edit(m);
  write_maps({m}, "P 21 21 21");
  MapRun run;
  run.open_experiment();
  // A small map already in the store, three points with three values. A refusal must leave all of
  // it, even when the bad density is found in the last section, so nothing may be stored before
  // the whole map has been read.
  run.map.NSTEP = {1, 1, 3};
  run.map.RHOMAX = 7.0f;
  run.map.MAPVAL = {5, 6, 7};
  EXPECT_FALSE(run.read());
  // The stop text is the same whether the grid record or a section is refused; the message tells
  // them apart.
  EXPECT_EQ(run.stop(), "REDFMP");
  EXPECT_THAT(run.console(), HasSubstr(c.message));
  EXPECT_THAT(run.console(), Not(HasSubstr("map elements stored")));
  EXPECT_EQ(run.map.NSTEP, (std::array<int, 3>{1, 1, 3}));
  EXPECT_EQ(run.map.RHOMAX, 7.0f);
  EXPECT_THAT(run.map.MAPVAL, ::testing::ElementsAre(5, 6, 7));
  EXPECT_EQ(run.ops.NOPS, 1);  // still the fresh set, not P 21 21 21
}

// The default file has six records of 140 bytes, but its last section ends after 16 values and two
// integers, 72 bytes. So 5 * 140 + 72 = 772 bytes are needed, and cutting 140 - 72 + 1 = 69 from
// 840 leaves 771, one too few.
INSTANTIATE_TEST_SUITE_P(
    MapFile, MapRefusal,
    ::testing::Values(
        RefusalCase{"MoreThanFiveMillionPoints",
                    [](TestMap& m) {
                      // 5040000 points, a little over the limit. The refusal rests on the grid
                      // record's counts, before a section is read.
                      m.nstep = {200, 200, 126};
                      m.sections = false;
                    },
                    "has 200 x 200 x 126 points; at most 5000000 can be held"},
        RefusalCase{"ValuesPerSectionDiffer", [](TestMap& m) { m.per_section = 15; },
                    "gives 15 values per section for sections of 4 x 4 points"},
        RefusalCase{"RecordTooShortForSections",
                    [](TestMap& m) {
                      // 100 values and the two closing integers make the 102 words of the message,
                      // against 40 in the record.
                      m.nstep = {10, 10, 2};
                      m.record_words = 40;
                      m.sections = false;
                    },
                    "40 words, is too short for its sections (102 words needed)"},
        RefusalCase{"ZeroStepCount",
                    [](TestMap& m) {
                      m.nstep = {4, 0, 4};
                      m.sections = false;
                    },
                    "has grid divisions 20 x 20 x 20 and points 4 x 0 x 4; all must be positive"},
        RefusalCase{"NegativeDivisions", [](TestMap& m) { m.ndiv = {20, -20, 20}; }, "all must be positive"},
        RefusalCase{"AxisCodeOutOfRange", [](TestMap& m) { m.axis_code = 4; },
                    "has section axis code 4; 1, 2 or 3 expected"},
        // The last record may end after its two integers; one byte less is too short.
        RefusalCase{"FileShorterThanItsRecords", [](TestMap& m) { m.cut_bytes = 140 - 72 + 1; },
                    "is too short: 771 bytes, its records need 772"},
        RefusalCase{"DensityNotANumber",
                    [](TestMap& m) {
                      m.values.assign(64, 1.0f);
                      // Sections hold 16 values, so index 40 is in the third. The message counts
                      // sections from 1.
                      m.values[40] = std::numeric_limits<float>::quiet_NaN();
                    },
                    "holds a density in section 3 that is not a number"},
        RefusalCase{"DensityNotANumberAtSectionEnd",
                    [](TestMap& m) {
                      m.nstep = {10, 1, 2};
                      m.values.assign(20, 1.0f);
                      // The last value of the last section, ten values to a section, so a check
                      // that handles values in groups must also cover those left over.
                      m.values[19] = std::numeric_limits<float>::quiet_NaN();
                    },
                    "holds a density in section 2 that is not a number"},
        RefusalCase{"InfiniteDensity",
                    [](TestMap& m) {
                      m.values.assign(64, 1.0f);
                      // An infinite density must be refused, not held to the lower limit as a
                      // finite one would be.
                      m.values[63] = -std::numeric_limits<float>::infinity();
                    },
                    "holds a density in section 4 that is not a number"},
        RefusalCase{"LimitsNotNumbers", [](TestMap& m) { m.rhomax = std::numeric_limits<float>::infinity(); },
                    "has density limits that are not numbers"},
        RefusalCase{"NullMap",
                    [](TestMap& m) {
                      // Equal limits make the range zero, and packing divides by the range, so the
                      // map must be refused before its densities are converted.
                      m.rhomax = 1.5f;
                      m.rhomin = 1.5f;
                      m.values.assign(64, 1.5f);
                    },
                    " **** Null Fourier map - ERROR ****\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vesk
