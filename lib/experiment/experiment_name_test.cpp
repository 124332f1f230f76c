// Tests of the experiment base name the map, DSN6, profile and hardcopy files are named from.
#include "experiment/experiment_name.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ExperimentBaseName, CutsTheFilesOwnName) {
  struct Case {
    const char* file;
    const char* base;
  };
  for (const Case& c : {
           Case{"BENZENE.EXP", "BENZENE"},
           Case{"/data/runs/BENZENE.EXP", "/data/runs/BENZENE"},
           // A directory holding ".EXP" is kept whole.
           Case{"runs.EXP/BZ.EXP", "runs.EXP/BZ"},
           Case{"runs.EXPT/BZ.EXP", "runs.EXPT/BZ"},
           Case{"old.EXP/bz.exp", "old.EXP/bz"},
           // A lower-case name, and ".EXP" taken before ".exp".
           Case{"benzene.exp", "benzene"},
           Case{"A.exp.EXP", "A.exp"},
           // The file of an experiment named "A.EXP": its maps are A.EXP.FOB, its profiles A.EXP.P01.
           Case{"A.EXP.EXP", "A.EXP"},
           Case{"NOSUFFIX", "NOSUFFIX"},
           Case{"", ""},
       }) {
    EXPECT_EQ(experiment_base_name(c.file), c.base) << c.file;
  }
}

TEST(ExperimentBaseName, FromTheUnitTheExperimentIsOpenOn) {
  UnitTable units;
  units.claim(11, "sub.EXP/BZ.EXP");
  EXPECT_EQ(experiment_base_name(units, 11), "sub.EXP/BZ");
  EXPECT_EQ(experiment_base_name(units, 12), "");
}

}  // namespace
}  // namespace vesk
