/*
 * Runs SGLOAD against one-record experiment files, once with the phase's record present and once
 * with only another phase's.
 */
#include "experiment/space_group_records.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

struct SgLoadFixture : ::testing::Test {
  testing::TempDir dir;
  UnitTable units;
  std::ostringstream con;
  RecordStore store{units, con};
};

TEST_F(SgLoadFixture, ReadsTheFirstTwentyCharactersOfThePhaseRecord) {
  // The symbol is padded to exactly 20 characters, so the text after it shows where SGLOAD cuts.
  testing::write_exp("T.EXP", {{"CRS2  SG SYM", "P 21/c              extra text beyond"}});
  ASSERT_TRUE(store.open_file(11, "T.EXP", false));
  SymmetryOps ops;
  SGLOAD(store, 11, 2, ops, con);
  EXPECT_EQ(ops.SGSYM, "P 21/c              ");
  EXPECT_EQ(ops.IUNIQ, 2);
  EXPECT_EQ(ops.NOPS, 2);
}

TEST_F(SgLoadFixture, MissingRecordStopsWithTheKey) {
  testing::write_exp("T.EXP", {{"CRS1  SG SYM", "P 1"}});
  ASSERT_TRUE(store.open_file(11, "T.EXP", false));
  SymmetryOps ops;
  try {
    SGLOAD(store, 11, 3, ops, con);
    FAIL() << "no run stop";
  } catch (const RunStop& stop) {
    // The stop itself carries no text; the missing key is named only on the console.
    EXPECT_EQ(stop.text, "");
  }
  EXPECT_EQ(con.str(), " ISAM record with KEY = \"CRS3  SG SYM\" has problems.\n");
}

}  // namespace
}  // namespace vesk
