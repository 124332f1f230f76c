// Tests of the report of an experiment record that cannot be read.
#include "experiment/record_error.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/run_stop.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

// The two programs' wordings, and what a record that reads badly gives.
TEST(RecordError, MapViewerAndPatternPlotterWordings) {
  struct Case {
    const char* routine;
    const char* line;
    const char* stop;
  };
  // The key ends in a blank to show the difference: without a routine it is trimmed before the
  // closing quote, and with one it is printed as given.
  for (const Case& c : {Case{"", " ISAM record with KEY = \"CRS1  NATOM\" has problems.\n", ""},
                        Case{"HISTINFO", " *** ERROR - Experiment record \"CRS1  NATOM \" cannot be read ***\n",
                             "Run terminated in HISTINFO"}}) {
    std::ostringstream con;
    try {
      RECERR("CRS1  NATOM ", con, c.routine);
      // RECERR must not return, so reaching this line means that it did not throw RunStop.
      FAIL() << "no run stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.text, c.stop);
    }
    EXPECT_EQ(con.str(), c.line);
  }
}

TEST(RecordError, ReadRecordOrStop) {
  testing::TempDir dir;
  // The records hold a good number, a "nan" that is not finite, and text that does not read as an
  // integer. The last two must stop the run.
  testing::write_exp("T.EXP", {{"HST  1 BANK ", "    3"}, {"HST  1 ANGLE", "       nan"}, {"HST  1 WORD ", "abc"}});
  UnitTable units;
  std::ostringstream con;
  RecordStore store{units, con};
  ASSERT_TRUE(store.open_file(11, "T.EXP", false));
  int bank = 0;
  EXPECT_TRUE(read_record(store, 11, "HST  1 BANK ", "(I5)", "HISTINFO", con, bank));
  EXPECT_EQ(bank, 3);
  // A missing key is no error: the call returns false and bank keeps the 3 read before.
  EXPECT_FALSE(read_record(store, 11, "HST  1 NONE ", "(I5)", "HISTINFO", con, bank));
  EXPECT_EQ(bank, 3);
  float angle = 0;
  EXPECT_THROW(read_record(store, 11, "HST  1 ANGLE", "(F10.0)", "HISTINFO", con, angle), RunStop);
  EXPECT_THROW(read_record(store, 11, "HST  1 WORD ", "(I5)", "HISTINFO", con, bank), RunStop);
}

}  // namespace
}  // namespace vesk
