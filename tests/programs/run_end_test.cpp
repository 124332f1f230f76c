// How runs of the built programs end: the exit status of each kind of stop, and answers typed ahead on the experiment name line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/program_run_support.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct RunEnd {
  const char* name;
  const char* program;
  const char* experiment;  // the command-line argument
  const char* typed;
  std::function<void(const fs::path&)> damage;  // done to the example's files first
  int status;
  const char* errors;   // the whole standard error stream
  const char* console;  // a line the console must show
  friend void PrintTo(const RunEnd& c, std::ostream* os) { *os << c.name; }
};

void nothing(const fs::path&) {}

const RunEnd kRunEnds[] = {
    // The user ends the run.
    {"RhoviewQuit", "rhoview", "BENZENE", "Z B\nDELF\nQ\n", nothing, 0, "", " A DELF file has been opened"},
    {"RhoviewQuitAtTheMapQuestion", "rhoview", "BENZENE", "Z B\nQUIT\n", nothing, 0,
     "STOP Run terminated in OPNFMP statement executed\n", "Enter map type wanted (FOBS,FCLC,DELF,QUIT)"},
    {"PatviewExit", "patview", "BENZENE", "Z B\nX\n", nothing, 0,
     "STOP PATVIEW terminated successfully statement executed\n",
     "Enter command (<?>,B,C,D,H,I,L,M,N,O,P,R,S,T,X,Y,F)"},
    // Missing and damaged files, the end of the typed input.
    {"RhoviewNoSuchExperiment", "rhoview", "NOSUCH", "", nothing, 1, "",
     " ERROR - File NOSUCH.EXP does not exist - check your directory"},
    {"PatviewNoSuchExperiment", "patview", "NOSUCH", "", nothing, 1, "",
     " ERROR - File NOSUCH.EXP does not exist - check your directory"},
    {"RhoviewIncompleteExperiment", "rhoview", "BENZENE", "Z B\nDELF\nQ\n",
     [](const fs::path& d) { fs::resize_file(d / "BENZENE.EXP", fs::file_size(d / "BENZENE.EXP") - 82); }, 1,
     "STOP  Run terminated in STRTRN statement executed\n", " *** ERROR - Experiment file is incomplete ***"},
    {"RhoviewNoMapFile", "rhoview", "BENZENE", "Z B\nQ\n",
     [](const fs::path& d) {
       for (const char* m : {"BENZENE.FOB", "BENZENE.FCL", "BENZENE.DEL"}) fs::remove(d / m);
     },
     1, "STOP Run terminated in OPNFMP statement executed\n", "No Fourier map file was found"},
    {"RhoviewDamagedMap", "rhoview", "BENZENE", "Z B\nFOBS\nQ\n",
     [](const fs::path& d) { fs::resize_file(d / "BENZENE.FOB", 1000); }, 1, "STOP REDFMP statement executed\n",
     "BENZENE.FOB"},
    {"PatviewNoProfileFile", "patview", "BENZENE", "Z B\nH 1\nX\n",
     [](const fs::path& d) { fs::remove(d / "BENZENE.P01"); }, 1, "",
     " ERROR - Profile file BENZENE.P01 cannot be opened"},
    {"PatviewDamagedProfileFile", "patview", "BENZENE", "Z B\nH 1\nX\n",
     [](const fs::path& d) { fs::resize_file(d / "BENZENE.P01", 5000); }, 1, "", " **** Profile read error on record"},
    {"RhoviewEndOfInput", "rhoview", "BENZENE", "Z B\nDELF\n", nothing, 1, "",
     " **** Input/output error number  -1 on unit  5"},
    {"PatviewEndOfInput", "patview", "BENZENE", "Z B\n", nothing, 1, "",
     " **** Input/output error number  -1 on unit  5"},
};

class RunEndTest : public ::testing::TestWithParam<RunEnd> {};

TEST_P(RunEndTest, ExitStatusTellsHowTheRunEnded) {
  const RunEnd& c = GetParam();
  if (test::ExampleExperiment::folder().empty()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is needed";
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());
  c.damage(dir.path());
  const test::FinishedRun run = test::run_program(c.program, {c.experiment}, c.typed, dir.path());
  EXPECT_EQ(run.status, c.status) << run.console;
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_NE(run.console.find(c.console), std::string::npos) << run.console;
}

INSTANTIATE_TEST_SUITE_P(Stops, RunEndTest, ::testing::ValuesIn(kRunEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// The name asked at start-up leaves the rest of its line for the questions
// that follow: screen option, hardcopy option and map type are not asked.
TEST(RhoviewNameLine, AnswersTypedAfterTheNameAreTaken) {
  if (test::ExampleExperiment::folder().empty()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is needed";
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());
  const test::FinishedRun run = test::run_program("rhoview", {}, "benzene Z B DELF\nQ\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test::count_of(run.console, " Enter the experiment name for RHOVIEW >"), 1u);
  for (const char* question : {"Enter graphic screen option", "Enter hardcopy option", "Enter map type wanted"})
    EXPECT_EQ(run.console.find(question), std::string::npos) << question << "\n" << run.console;
  EXPECT_NE(run.console.find(" A DELF file has been opened"), std::string::npos) << run.console;
}

// The name asked at start-up leaves the rest of its line for the questions
// that follow: the screen and hardcopy options are not asked, X ends the run.
TEST(PatviewNameLine, AnswersTypedAfterTheNameAreTaken) {
  if (test::ExampleExperiment::folder().empty()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is needed";
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());
  const test::FinishedRun run = test::run_program("patview", {}, "benzene Z B X\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "STOP PATVIEW terminated successfully statement executed\n");
  EXPECT_EQ(test::count_of(run.console, " Enter the experiment name for PATVIEW >"), 1u);
  for (const char* question : {"Enter graphic screen option", "Enter hardcopy option", "Enter command"})
    EXPECT_EQ(run.console.find(question), std::string::npos) << question << "\n" << run.console;
}

// Without a display a screen option is refused as soon as it is answered,
// and Z, answered next, runs the session on hardcopy alone.
TEST(RhoviewScreenOption, WithoutADisplayAskedAgain) {
  if (test::ExampleExperiment::folder().empty()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is needed";
  test::ScratchDir dir;
  test::ExampleExperiment::copy_to(dir.path());
  const test::FinishedRun run =
      test::run_program("rhoview", {"BENZENE"}, "A N\nZ\nB\nDELF\nQ\n", dir.path(), /*display=*/false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test::count_of(run.console, " Enter graphic screen option (<?>,A,B,C,D,Z) >"), 2u);
  EXPECT_EQ(test::count_of(run.console,
                           " *** ERROR - No screen window can be opened here; Z plots to hardcopy only ***\n"),
            1u);
  EXPECT_NE(run.console.find(" A DELF file has been opened"), std::string::npos) << run.console;
}

}  // namespace
}  // namespace vesk
