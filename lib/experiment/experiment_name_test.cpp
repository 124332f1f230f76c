// Tests of the experiment base name the map, DSN6, profile and hardcopy files are named from.
#include "experiment/experiment_name.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ExperimentBaseName, CutsTheFilesOwnName) {
  struct Case {
    const char* file;
    const char* first;  // the pattern plotter's cut
    const char* last;   // the map viewer's cut
  };
  for (const Case& c : {
           Case{"BENZENE.EXP", "BENZENE", "BENZENE"},
           Case{"/data/runs/BENZENE.EXP", "/data/runs/BENZENE", "/data/runs/BENZENE"},
           // A directory holding ".EXP" is kept whole.
           Case{"runs.EXP/BZ.EXP", "runs.EXP/BZ", "runs.EXP/BZ"},
           Case{"runs.EXPT/BZ.EXP", "runs.EXPT/BZ", "runs.EXPT/BZ"},
           Case{"old.EXP/bz.exp", "old.EXP/bz", "old.EXP/bz"},
           // A lower-case name, and ".EXP" taken before ".exp".
           Case{"benzene.exp", "benzene", "benzene"},
           Case{"A.exp.EXP", "A.exp", "A.exp"},
           // The file of an experiment named "A.EXP".
           Case{"A.EXP.EXP", "A", "A.EXP"},
           Case{"NOSUFFIX", "NOSUFFIX", "NOSUFFIX"},
           Case{"", "", ""},
       }) {
    EXPECT_EQ(experiment_base_name(c.file, ExpSuffixCut::kFirst), c.first) << c.file;
    EXPECT_EQ(experiment_base_name(c.file, ExpSuffixCut::kLast), c.last) << c.file;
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
