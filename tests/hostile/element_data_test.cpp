// Hostile element data files: each damage gives status 1 with a message and
// leaves the experiment as it was; a short record is read blank-padded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "experiment/atmdata.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using testing::random_bytes;
using testing::TempDir;
namespace fs = std::filesystem;

// One damaged data file and the outcome expected from looking up FE+3 in it: the returned status
// and a text the console must contain.
struct HostileElements {
  const char* name;
  std::string file;  // $vesk/data/atmdata.dat
  int status;
  std::string message;
  // GoogleTest finds this by argument lookup and prints the case name instead of the raw file
  // bytes.
  friend void PrintTo(const HostileElements& h, std::ostream* os) { *os << h.name; }
};

class HostileElementData : public ::testing::TestWithParam<HostileElements> {};

TEST_P(HostileElementData, RefusedWithAMessage) {
  const HostileElements& c = GetParam();
  TempDir dir;
  fs::create_directories("root/data");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // ATMDATA reads them; binary mode keeps them unaltered.
  std::ofstream("root/data/atmdata.dat", std::ios::binary) << c.file;
  testing::write_exp("T.EXP", {{"     VERSION", "    6"}});
  const std::string exp_before = testing::file_bytes("T.EXP");
  testing::ScopedEnv root("vesk", (dir.path() / "root").c_str());
  UnitTable units;
  std::ostringstream con;
  // Neither expected value is -1, so a call that never sets the status fails the test.
  int status = -1;
  {
    RecordStore store(units, con);
    ASSERT_TRUE(store.open_file(11, "T.EXP", true));
    ElementData d;
    ATMDATA(store, 11, "FE+3", status, d, con);
    // The store is closed and destroyed before the experiment's bytes are compared, so a late
    // write would show as well.
    store.CLOSISAM(11, "KEEP");
  }
  EXPECT_EQ(status, c.status);
  EXPECT_THAT(con.str(), HasSubstr(c.message));
  // Only refused files must leave the experiment byte for byte unchanged; a successful lookup is
  // not compared.
  if (c.status != 0) EXPECT_TRUE(testing::file_bytes("T.EXP") == exp_before);
}

const std::string kFeFa = "26 FE+3   FA 11.176400  7.386300  3.394800  0.072400  0.970700\n";
const std::string kFeFb = "26 FE+3   FB  4.614700  0.300500 11.672900 38.556600\n";
const std::string kNoXray = " **** No X-ray scattering factors available for FE+3    ****";
const std::string kNoNeutron = " **** No neutron data available for isotope FE+3     ****";
// The label is FE_ without a charge, yet it serves FE+3: WrongRecordLength expects status 0 with
// this as its only neutron line.
const std::string kFeN = "26 FE_         9.45000   0.00000    2.5600   55.8450\n";

// Truncated cuts the FB line inside its second number, leaving 0.3005, and has no neutron line, so
// the neutron message is expected. WrongRecordLength cuts FA inside its third number, leaving
// 3.3948 and no later values, and is still accepted.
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
