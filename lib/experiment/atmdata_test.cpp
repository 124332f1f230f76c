// Tests of copying element data from atmdata.dat into the experiment.
#include "experiment/atmdata.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using testing::TempDir;
using testing::write_exp;

// A small element data file: hydrogen with D and T, iron in two charge
// states, oxygen without neutron data, nickel with numbers that are not finite; zinc's block is absent and copper's
// block is the last record, without a final line end.
const char* kSmallFile =
    " 0 ELEMENTS  a comment\n"
    " 1  H     FA  0.493002  0.322912  0.140191  0.040810  0.003038\n"
    " 1  H     FB 10.510900 26.125700  3.142360 57.799700\n"
    " 1  H_        -3.73900   0.00000    0.3326    1.0079\n"
    " 1  H_2        6.67100   0.00000    0.0005    2.0141\r\n"
    " 8  O     FA  3.048500  2.286800  1.546300  0.867000  0.250800\n"
    " 8  O     FB 13.277100  5.701100  0.323900 32.908900\n"
    "26 FE     FA 11.769500  7.357300  3.522200  2.304500  1.036900\n"
    "26 FE     FB  4.761100  0.307200 15.353500 76.880500\n"
    "26 FE+3   FA 11.176400  7.386300  3.394800  0.072400  0.970700\n"
    "26 FE+3   FB  4.614700  0.300500 11.672900 38.556600\n"
    "26 FE_         9.45000   0.00000    2.5600   55.8450\n"
    "28 NI     FA       NaN  7.367300  3.522200  2.304500  1.036900\n"
    "28 NI     FB  4.761100  0.307200 15.353500 76.880500\n"
    "28 NI+2   FA 11.769500  7.357300  3.522200  2.304500  1.036900\n"
    "28 NI+2   FB  4.761100  0.307200 15.353500 76.880500\n"
    "28 NI_         10.3000   0.00000       Inf   58.6934\n"
    "29 CU     FA 13.338000  7.167600  5.615800  1.673500  1.191000\n"
    "29 CU     FB  3.582800  0.247000 11.396600 64.812600\n"
    "29 CU_         7.71800   0.00000    3.7800   63.5460";

// Each test starts from an empty experiment on unit 11 and its own copy of the small data file.
// SetUp uses relative paths and root() an absolute one, and both must name the same place, so the
// working directory has to be dir. store is declared last because it is built from units and con.
struct AtmFixture : ::testing::Test {
  TempDir dir;
  UnitTable units;
  std::ostringstream con;
  RecordStore store{units, con};

  void SetUp() override {
    std::filesystem::create_directories("root/data");
    // Binary mode keeps the carriage return after the H_2 record and the missing last line end as
    // they stand in kSmallFile. The temporary stream closes at the end of the statement, before a
    // test opens the file.
    std::ofstream("root/data/atmdata.dat", std::ios::binary) << kSmallFile;
    write_exp("T.EXP", {});
    ASSERT_TRUE(store.open_file(11, "T.EXP", true));
  }
  std::string root() const { return (dir.path() / "root").string(); }
  // Trailing blanks are cut so that the expected texts can end at their last digit. A record of
  // blanks gives an empty string, which the marker text keeps apart from an absent record.
  std::string record(const std::string& key) {
    std::string data(68, ' ');
    if (store.READEXP(11, std::string_view(key), data) != 0) return "<missing>";
    return data.substr(0, data.find_last_not_of(' ') + 1);
  }
};

TEST_F(AtmFixture, CopiesFormFactorsAndScatteringLengths) {
  struct Case {
    const char* type;
    const char* fa_key;
    const char* fa_data;
    const char* n_key;
    const char* n_data;
  };
  // A null text skips that comparison. FE+3 and FE3+ must end under one key, since the charge is
  // stored sign first, and H_2 must pair hydrogen's form factors with the neutron data that D
  // gets.
  const Case cases[] = {
      {"FE", " AFAC FE  FA", " 11.769500  7.357300  3.522200  2.304500  1.036900", " AFAC FE_   ",
       "   9.45000   0.00000    2.5600   55.8450"},
      {"FE+3", " AFAC FE+3FA", " 11.176400  7.386300  3.394800  0.072400  0.970700", " AFAC FE_   ", nullptr},
      {"FE3+", " AFAC FE+3FA", " 11.176400  7.386300  3.394800  0.072400  0.970700", " AFAC FE_   ", nullptr},
      {"H", " AFAC H   FA", "  0.493002  0.322912  0.140191  0.040810  0.003038", " AFAC H_    ",
       "  -3.73900   0.00000    0.3326    1.0079"},
      // Deuterium: hydrogen's form factor, the neutron data of mass 2.
      {"D", " AFAC D   FA", "  0.493002  0.322912  0.140191  0.040810  0.003038", " AFAC D_    ",
       "   6.67100   0.00000    0.0005    2.0141"},
      {"H_2", " AFAC H   FA", nullptr, " AFAC H_2   ", "   6.67100   0.00000    0.0005    2.0141"},
      {"CU", " AFAC CU  FA", " 13.338000  7.167600  5.615800  1.673500  1.191000", " AFAC CU_   ",
       "   7.71800   0.00000    3.7800   63.5460"},
  };
  testing::ScopedEnv env("vesk", root().c_str());
  for (const Case& c : cases) {
    // Neither 0 nor 1, so a call that left status unset would fail the check.
    int status = -1;
    ElementData d;
    ATMDATA(store, 11, c.type, status, d, con);
    EXPECT_EQ(status, 0) << c.type;
    if (c.fa_data) {
      EXPECT_EQ(record(c.fa_key), c.fa_data) << c.type;
    }
    if (c.n_data) {
      EXPECT_EQ(record(c.n_key), c.n_data) << c.type;
    }
  }
  // Single precision: 76.8805 is written back as the float nearest to it.
  EXPECT_EQ(record(" AFAC FE  FB"), "  4.761100  0.307200 15.353500 76.880501");
  // con is not cleared between the cases, so this covers all of them.
  EXPECT_EQ(con.str(), "");
}

// The types stop at successive points of ATMDATA. fe and 1FE have no leading capital; FE* and FE+0
// leave characters unread, since a charge digit is 1-9; Q is looked up as a blank plus Q. O and
// NI+2 have usable form factors and fail only at the neutron record, so they would show a form
// factor written too early.
TEST_F(AtmFixture, FailuresGiveStatusOneAndWriteNothing) {
  struct Case {
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {"fe", " **** Atom type fe       improperly given ****"},
      {"1FE", " **** Atom type 1FE      improperly given ****"},
      {"FE*", " **** Atom type FE*      improperly given ****"},
      {"D_2", " **** Atom type D_2      improperly given ****"},
      {"FE+0", " **** Atom type FE+0     improperly given ****"},
      {"QQ", " **** Unknown element symbol QQ ****"},
      {"Q", " **** Unknown element symbol  Q ****"},
      {"FE+2", " **** No X-ray scattering factors available for FE+2    ****"},
      {"ZN", " **** No X-ray scattering factors available for ZN      ****"},  // no block at all
      {"O", " **** No neutron data available for isotope O        ****"},
      {"FE_57", " **** No neutron data available for isotope FE_57    ****"},
      // NaN and Inf read as numbers, but they are no scattering data.
      {"NI", " **** No X-ray scattering factors available for NI      ****"},
      {"NI+2", " **** No neutron data available for isotope NI+2     ****"},
  };
  testing::ScopedEnv env("vesk", root().c_str());
  for (const Case& c : cases) {
    // Cleared for each case, as the whole console text is compared and must hold just one message.
    con.str("");
    int status = -1;
    ElementData d;
    ATMDATA(store, 11, c.type, status, d, con);
    EXPECT_EQ(status, 1) << c.type;
    EXPECT_EQ(con.str(), std::string(c.message) + "\n") << c.type;
  }
  // Checked once after the loop, because all the cases share one store and none may leave a record
  // in it.
  std::string key(12, ' '), data(68, ' ');
  EXPECT_NE(store.READEXP(11, key, data), 0) << "something was written under " << key;
}

TEST_F(AtmFixture, MissingFileOrEnvironmentVariable) {
  int status = -1;
  ElementData d;
  {
    // The directory does not exist, so the path is built but the open fails. The block ends this
    // setting before the next one is made.
    testing::ScopedEnv env("vesk", (root() + "/nowhere").c_str());
    ATMDATA(store, 11, "FE", status, d, con);
    EXPECT_EQ(status, 1);
    EXPECT_NE(con.str().find("cannot be opened"), std::string::npos);
  }
  // Without the variable, the stop is reached only if no installed data file is found beside the
  // program's bin directory.
  testing::ScopedEnv env("vesk", nullptr);
  try {
    ATMDATA(store, 11, "FE", status, d, con);
    FAIL() << "no run stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.text, "ERROR - Environment variable VESK is undefined");
  }
}

// The element data file of the installation, as tools/make_atmdata.py made it.
TEST_F(AtmFixture, InstalledElementDataFile) {
  testing::ScopedEnv env("vesk", VESK_SOURCE_DIR);
  struct Case {
    const char* type;
    int block;
    float a1, b_real, sigma_abs;
  };
  // Block numbers follow from the symbol's place in kElementSymbols, less 2 after H, D and T: HE
  // is fourth and gives 2, CF is hundredth and gives 98. A b_real of 0 marks an element expected
  // to lack neutron data.
  const Case cases[] = {{"FE+3", 26, 11.1764f, 9.45f, 2.56f}, {"D", 1, 0.493002f, 6.671f, 0.0005f},
                        {"T", 1, 0.493002f, 4.792f, 0.0f},      {"GD", 64, 25.0709f, 6.5f, 49700.0f},
                        {"CF", 98, 36.9185f, 0, 0},              {"HE", 2, 0.8734f, 3.26f, 0.0075f}};
  for (const Case& c : cases) {
    con.str("");
    int status = -1;
    ElementData d;
    ATMDATA(store, 11, c.type, status, d, con);
    // Holds for CF too: the block is set from the symbol before any data are read.
    EXPECT_EQ(d.block, c.block) << c.type;
    if (c.b_real == 0) {
      // No neutron data for californium in the reference tables.
      EXPECT_EQ(status, 1) << c.type;
      EXPECT_NE(con.str().find("No neutron data"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 0) << c.type << con.str();
    EXPECT_NEAR(d.a[0], c.a1, 1e-5f) << c.type;
    EXPECT_NEAR(d.b_real, c.b_real, 1e-4f) << c.type;
    // Near 49700 neighbouring floats lie about 0.004 apart, so for GD this tolerance accepts only
    // the same float.
    EXPECT_NEAR(d.sigma_abs, c.sigma_abs, 1e-3f) << c.type;
  }
}

}  // namespace
}  // namespace vesk
