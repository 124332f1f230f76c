// The map viewer's command loop, driven through typed lines as a user would.
#include "mapview/rhoview.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/test_support.hpp"
#include "support/map_file_test_support.hpp"

namespace vesk {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempDir;
using testing::TestMap;
namespace fs = std::filesystem;

// The prompt ends in " >" with no newline, so text after it would start on the same line. The
// first-pass test relies on this: its exact comparison ends with this string, which proves that Q
// prints nothing more.
constexpr const char* kPrompt = " Enter RHOVIEW command (<?>,A,C,D,G,F,H,I,L,M,N,O,P,Q,R,S,T,V,W,U,E) >";

// Resumes the search one character past each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2. An absent text gives 0, which the command cases use to prove a question was not asked.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Experiment TEST with the given maps in a temporary folder.
class RhoviewTest : public ::testing::Test {
 protected:
  // Map files and experiment must agree on the record length, so both take it from m.words(); a
  // default map has 16 values per section, giving max(35, 18) = 35 words. The experiment keeps the
  // full four-letter type while the file extension takes three letters: FOBS becomes TEST.FOB. A
  // second call overwrites TEST.EXP and maps of the same type, but leaves a map of another type in
  // place.
  void write(const std::vector<TestMap>& maps) {
    std::vector<std::pair<std::string, int>> lengths;
    for (const TestMap& m : maps) {
      lengths.push_back({m.type, m.words()});
      testing::write_map_file("TEST." + m.type.substr(0, 3), m);
    }
    testing::write_exp("TEST.EXP", testing::map_experiment("P 1", lengths));
  }

  // Runs the viewer on the typed lines (after the screen option: no screen,
  // PostScript hardcopy unless other options are given) and returns what
  // follows the first map listing.
  std::string run(const std::string& typed, const std::string& options = "Z B") {
    // The options get a line of their own, ahead of the typed text, because the screen and
    // hardcopy questions come before the map choice and the commands.
    std::istringstream keyboard(options + "\n" + typed);
    std::ostringstream console;
    // Some tests call run several times; without the reset, a stop from an earlier run would still
    // be seen after a later one that ended normally.
    stop_.reset();
    try {
      // Only RunStop is caught here. Another exception type leaves run and fails the test instead
      // of passing as an ordinary end.
      rhoview_main({"rhoview", "TEST"}, keyboard, console, ScreenDevices{"/null", "/null"});
    } catch (const RunStop& s) {
      stop_ = s.text;
    }
    // Taken after the catch, so the output up to a stop is kept as well.
    full_ = console.str();
    // The marker is 20 characters long with its newline, hence the 20 below. Only its first
    // occurrence is cut away, so the listing of a map read later by F stays in the result. If the
    // run ends before a map is stored, the whole console text is returned.
    const std::size_t at = full_.find("map elements stored\n");
    return at == std::string::npos ? full_ : full_.substr(at + 20);
  }

  TempDir dir_;
  // Console text of the latest run, including the start-up part that run leaves out of its result.
  std::string full_;
  // Text of the stop that ended the latest run; empty when rhoview_main returned normally, as it
  // does after Q at the command prompt.
  std::optional<std::string> stop_;
};

// The whole settings listing, as the first pass prints it before any prompt.
TEST_F(RhoviewTest, FirstPassReadsTheMapAndListsBeforeAnyPrompt) {
  write({TestMap{}});
  const std::string after = run("Q\n");
  // Dereferencing stop_ in the message is fine: gtest evaluates the streamed part only when the
  // check fails, and then stop_ holds a text.
  EXPECT_FALSE(stop_) << *stop_;
  EXPECT_EQ(count_of(full_, kPrompt), 1);
  EXPECT_LT(full_.find(" A FOBS file has been opened"), full_.find(kPrompt));
  EXPECT_EQ(after,
            " Selected maptype is FOBS\n"
            " The map values range from   -1.00 to   6.00 with a scaling factor of  1.E+00\n"
            "   5 contours will be drawn between rho =   0.00 and   6.00\n"
            " with an interval of   1.00\n"
            " Contours will be drawn at:\n"
            "   1.00  2.00  3.00  4.00  5.00\n"
            " The map center is at    0.00000   0.00000   0.00000\n"
            " The map orientation vectors are:\n"
            " U =    1.00000   0.00000   0.00000\n"
            " V =    0.00000   1.00000   0.00000\n"
            " Plot axes to crystal transformation matrix:\n"
            "    0.100000    0.000000    0.000000\n"
            "    0.000000    0.100000    0.000000\n"
            "    0.000000    0.000000    0.100000\n"
            "\n"
            " Height of section above center is   0.000 A\n"
            " The map size - center to edge is   5.00 A\n"
            " The map grid interval is 0.300 A\n" +
                std::string(kPrompt));
}

// Commands typed after the first listing: what the console must then show,
// and how often a question is asked.
struct CommandCase {
  // Becomes the gtest case name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* label;
  const char* typed;
  // Each text must occur somewhere after the first listing; their order is not checked.
  std::vector<std::string> shown;
  std::vector<std::pair<std::string, int>> asked;  // prompt text and times shown
  // The empty default lets a case leave this field out.
  std::vector<std::string> not_shown = {};
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.label; }
};

class Commands : public RhoviewTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, AnswerAsTyped) {
  const CommandCase& c = GetParam();
  write({TestMap{}});
  const std::string after = run(c.typed);
  EXPECT_FALSE(stop_) << *stop_ << "\n" << full_;
  for (const std::string& s : c.shown) EXPECT_THAT(after, HasSubstr(s));
  // The blank put before the prompt keeps shorter questions from matching inside longer ones: in
  // "X,Y,Z of map center" a comma, not a blank, stands before "Y,Z of map center". A count of 0
  // shows that the answer was taken from the line already typed.
  for (const auto& [prompt, times] : c.asked) EXPECT_EQ(count_of(after, " " + prompt + " >"), times) << prompt;
  for (const std::string& s : c.not_shown) EXPECT_THAT(after, Not(HasSubstr(s)));
}

// The lower limit -0.50 is no multiple of 0.20, so the levels start at -0.40. Sixteen levels end
// at -0.40 + 15 * 0.20 = 2.60, although 2.80 and 3.00 would still fit below the maximum. The third
// level must print as 0.00, without a minus sign.
const std::string kLevels16 =
    " Contours will be drawn at:\n"
    "  -0.40 -0.20  0.00  0.20  0.40  0.60  0.80  1.00\n"
    "   1.20  1.40  1.60  1.80  2.00  2.20  2.40  2.60\n";

// The counts follow from how each line is used up. In CenterAskedThrice, C alone asks for X,Y,Z;
// the comma leaves X at 0 and Y,Z is asked; the blank line answers nothing, so Y,Z is asked again;
// 0.5 leaves only Z to ask. In LevelPromptsShowTheNextEntry, 0 and 17 are refused, giving two
// questions for the number; after 3, the value 2 fills entry 1, and "0.5 1" fills entries 2 and 3
// together, so "3 to 3" is not asked.
INSTANTIATE_TEST_SUITE_P(
    Rhoview, Commands,
    ::testing::Values(
        CommandCase{"CenterOnOneLine", "C 0.1 0.2 0.3 L\nQ\n",
                    {" The map center is at    0.10000   0.20000   0.30000\n"},
                    {{"X,Y,Z of map center", 0}}},
        CommandCase{"CenterAskedThrice", "C\n,\n\n0.5\n0.7\nL\nQ\n",
                    {" The map center is at    0.00000   0.50000   0.70000\n"},
                    {{"X,Y,Z of map center", 1}, {"Y,Z of map center", 2}, {"Z of map center", 1}}},
        CommandCase{"GridAskedUntilInRange", "G 1.5\n0\n0.25\nL\nQ\n",
                    {" The map grid interval is 0.250 A\n"},
                    {{"Grid size for map in A (>0.0 and <=1.0)", 2}}},
        CommandCase{"GridCommaAsksAgain", "G ,\n0.5 L Q\n",
                    {" The map grid interval is 0.500 A\n"},
                    {{"Grid size for map in A (>0.0 and <=1.0)", 1}}},
        CommandCase{"SizeAskedUntilPositive", "S -1\n2.5 L Q\n",
                    {" The map size - center to edge is   2.50 A\n"},
                    {{"Map size - center to edge in A (>0.0)", 1}}},
        CommandCase{"LowestRhoOutOfRangeBecomesMinimum", "M 100 L Q\n",
                    {"   5 contours will be drawn between rho =  -1.00 and   6.00\n"}, {}},
        CommandCase{"LevelsFromInterval", "M -0.5 I 0.5 Q\n",
                    {" Contours will be drawn at:\n   0.00  0.50  1.00  1.50  2.00  2.50  3.00  3.50\n"
                     "   4.00  4.50  5.00  5.50  6.00\n"},
                    {}},
        CommandCase{"IntervalAskedUntilPositive", "I 0\n-1\n7 L Q\n",
                    {" Contours will be drawn at:\n   3.00\n",
                     "   1 contours will be drawn between rho =   0.00 and   6.00\n with an interval of   7.00\n"},
                    {{"Enter contour interval desired (>0)", 2}}},
        CommandCase{"LevelsTypedAreSorted", "N 3 2 0.5 1 Q\n",
                    {" Contours will be drawn at:\n   0.50  1.00  2.00\n"}, {}},
        CommandCase{"LevelPromptsShowTheNextEntry", "N 0\n17\n3\n2\n0.5 1\nQ\n",
                    {" Contours will be drawn at:\n   0.50  1.00  2.00\n"},
                    {{"Enter number of contour levels desired (0<n<17)", 2},
                     {"Enter values for contours  1 to  3", 1},
                     {"Enter values for contours  2 to  3", 1},
                     {"Enter values for contours  3 to  3", 0}}},
        CommandCase{"UnknownRotationAxis", "R W 30 L Q\n",
                    {" Unknown rotation axis W - ERROR\n", "    0.100000    0.000000    0.000000\n"},
                    {},
                    {"New grid"}},
        CommandCase{"RotationByZeroChangesNothing", "r x 0 Q\n", {}, {}, {"New grid", "ERROR"}},
        // Turned by 180 degrees in single precision: the zeros keep their signs.
        CommandCase{"RotationListsTheMatrix", "R X 180 Q\n",
                    {" New grid to crystal transformation matrix:\n"
                     "    0.10000  -0.00000  -0.00000\n"
                     "    0.00000  -0.10000  -0.00000\n"
                     "    0.00000   0.00000  -0.10000\n"},
                    {}},
        CommandCase{"IllegalOption", "J\nQ\n",
                    {" *** Illegal option - J - try again ***\n RHOVIEW commands:\n  <?>   - Type this help listing\n"},
                    {}},
        CommandCase{"HelpDiscardsTheRestOfTheLine", "? Q\nL\nQ\n",
                    {" RHOVIEW commands:\n", "          Map horizontal is u and normal is uxv\n",
                     " Selected maptype is FOBS\n"},
                    {{"Enter RHOVIEW command (<?>,A,C,D,G,F,H,I,L,M,N,O,P,Q,R,S,T,V,W,U,E)", 3}}},
        CommandCase{"BlankCommandGivesHelp", "\nQ\n", {" RHOVIEW commands:\n"}, {}, {"Illegal"}},
        CommandCase{"TestPointOnAndOffTheMap", "T 0 0 0\nT 0.5 0.5 0.5\nQ\n",
                    {" Density at test point   0.0000  0.0000  0.0000 =  -1.0000    \n",
                     " **** Test point not on map ****\n"},
                    {}},
        CommandCase{"HeightResetAfterPlot", "H 0.5 P Q\n", {" Section height reset to zero\n"}, {}},
        CommandCase{"PlotAtZeroHeightSaysNothing", "P Q\n", {}, {}, {"reset"}},
        CommandCase{"InterpolationOrderAskedUntilOneOrThree", "U 2\n0\n3 L Q\n",
                    {" The map grid interval is 0.300 A\n The map is interpolated tricubically (order 3)\n"},
                    {{"Enter interpolation order (1 or 3)", 2}}},
        CommandCase{"TrilinearIsNotNamedInTheListing", "U 3 U 1 L Q\n", {" The map grid interval is 0.300 A\n"},
                    {{"Enter interpolation order (1 or 3)", 0}}, {"tricubic"}},
        CommandCase{"OrientationVectors", "V 1 0 0 0 0 1 Q\n", {" New grid to crystal transformation matrix:\n"}, {}},
        CommandCase{"PlotStyleShadedIsNamedInTheListing", "E S L Q\n",
                    {" The map grid interval is 0.300 A\n The map is drawn shaded, without contours\n"},
                    {{"Enter plot style (C=contours, S=shaded, B=both) (default=C)", 0}}},
        CommandCase{"PlotStyleAskedUntilCSOrB", "E X\nb L Q\n",
                    {" The map grid interval is 0.300 A\n The map is drawn shaded with contours on top\n"},
                    {{"Enter plot style (C=contours, S=shaded, B=both) (default=C)", 1}}},
        CommandCase{"PlotStyleCommaGivesContours", "E S E\n,\nL Q\n", {" The map grid interval is 0.300 A\n"},
                    {{"Enter plot style (C=contours, S=shaded, B=both) (default=C)", 1}}, {"drawn shaded"}},
        CommandCase{"PlotStyleInTheHelp", "?\nQ\n",
                    {"  D     - Set atom labeling limit\n"
                     "  E     - Select plot style: contours, shaded or both\n"
                     "  F     - Read a different Fourier map\n"},
                    {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The T command reads the map at the order in use: on a map rising as x*x a
// point halfway between x divisions 1 and 2 reads (1 + 4)/2 trilinearly and
// the true 2.25 by Catmull-Rom; U is in the help listing.
TEST_F(RhoviewTest, TestPointAtTheInterpolationOrderInUse) {
  TestMap m;
  m.rhomin = 0.0f;
  m.rhomax = 9.0f;
  // The first axis runs fastest and has four points, so e % 4 is the x division and each row reads
  // 0, 1, 4, 9. The 64 values fill the default 4 x 4 x 4 block.
  for (int e = 0; e < 64; ++e) m.values.push_back(static_cast<float>((e % 4) * (e % 4)));
  write({m});
  // With 20 divisions per cell edge, 0.075 is division 1.5 in x, while 0.05 is exactly division 1
  // in y and z, so only x is interpolated. Catmull-Rom gives (-0 + 9*1 + 9*4 - 9)/16 = 2.25. The
  // first T runs before U, at the default order 1.
  const std::string after = run("T 0.075 0.05 0.05 U 3 T 0.075 0.05 0.05 ?\nQ\n");
  EXPECT_FALSE(stop_);
  const std::string at = " Density at test point   0.0750  0.0500  0.0500 = ";
  const std::size_t linear = after.find(at + "  2.500"), cubic = after.find(at + "  2.250");
  ASSERT_NE(linear, std::string::npos) << after;
  ASSERT_NE(cubic, std::string::npos) << after;
  EXPECT_LT(linear, cubic);
  EXPECT_THAT(after, HasSubstr("  T x y z  - Display rho at \"x,y,z\"\n"
                               "  U n   - Use linear (1) or cubic (3) interpolation of the map (default = 1)\n"
                               "  V u v - Set map orientation vectors"));
}

// HP-GL cannot hold an image: a shaded plot says so once and its hardcopy
// keeps every contour line the contour plot has; PostScript says nothing.
TEST_F(RhoviewTest, HpglKeepsTheContoursOfAShadedMap) {
  write({TestMap{}});
  // The stored block spans divisions 0 to 3, or 0 to 1.5 A in the 10 A cell. A centre at 0.75 A
  // with 0.6 A to the edge keeps the section inside it. The trailing blank lets further commands
  // be appended.
  const std::string section = "C 0.075 0.075 0.075 S 0.6 G 0.05 ";
  const std::string message = " HP-GL hardcopy cannot hold a shaded map: this plot keeps its contours\n";
  auto pen_downs = [] {
    // A multiset, because the same stroke may be drawn more than once and repeats must count; its
    // sorted order is also what std::includes requires.
    std::multiset<std::string> lines;
    std::ifstream in("TEST.HGL");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(" PD", 0) == 0) lines.insert(line);
    return lines;
  };
  EXPECT_THAT(run(section + "E C P Q\n", "Z A"), Not(HasSubstr(message)));
  // Read before the loop, whose runs write TEST.HGL again.
  const std::multiset<std::string> contours = pen_downs();
  // An empty set is included in every set, so without this check a plot with no contours would let
  // the comparison below pass.
  ASSERT_GT(contours.size(), 20u);
  for (const char* style : {"S", "B"}) {
    SCOPED_TRACE(style);
    // P is typed twice to show that the message comes with each plot, not once per run.
    EXPECT_EQ(count_of(run(section + "E " + style + " P P Q\n", "Z A"), message), 2);
    EXPECT_FALSE(stop_);
    const std::multiset<std::string> shaded = pen_downs();
    EXPECT_TRUE(std::includes(shaded.begin(), shaded.end(), contours.begin(), contours.end()));
  }
  EXPECT_THAT(run(section + "E S P Q\n"), Not(HasSubstr("HP-GL")));
}

TEST_F(RhoviewTest, LevelsFromIntervalBelowZero) {
  TestMap m;
  m.rhomax = 3.0f;
  write({m});
  const std::string after = run("M -0.5 I 0.2 L Q\n");
  EXPECT_THAT(after, HasSubstr(kLevels16));
  // The listing still names the limits -0.50 and 3.00, even though the last level drawn is 2.60.
  EXPECT_THAT(after, HasSubstr("  16 contours will be drawn between rho =  -0.50 and   3.00\n"));
}

TEST_F(RhoviewTest, Dsn6OnlyForZSections) {
  TestMap z;
  write({z});
  run("O Q\n");
  EXPECT_FALSE(stop_);
  // One 512-byte header record and one brick: a DSN6 brick holds 8 x 8 x 8 points in 512 bytes,
  // enough for this 4 x 4 x 4 map.
  EXPECT_EQ(fs::file_size("TEST_FOBS.DN6"), 2u * 512u);
  // Removed so that the final check can tell whether the second run made a file.
  fs::remove("TEST_FOBS.DN6");

  TestMap x;
  x.axis_code = 1;
  write({x});
  const std::string after = run("O Q\n");
  EXPECT_THAT(after, HasSubstr(" DSN6 files can only be made for z-sectioned maps\n"));
  EXPECT_FALSE(fs::exists("TEST_FOBS.DN6"));
}

// A later map replaces the map store but keeps the levels of the first.
TEST_F(RhoviewTest, AnotherMapKeepsTheLevels) {
  TestMap fobs, fclc;
  fclc.type = "FCLC";
  fclc.rhomax = 12.0f;
  write({fobs, fclc});
  // With two maps present, the viewer asks which to read, and FOBS answers that. I 2 then sets 2,
  // 4 and 6 from the FOBS limits 0 to 6. After F FCLC the range reaches 12.00, yet no level at 8,
  // 10 or 12 may appear.
  const std::string after = run("FOBS\nI 2 F FCLC\nQ\n");
  EXPECT_FALSE(stop_);
  EXPECT_THAT(after, HasSubstr(" Selected maptype is FCLC\n"
                               " The map values range from   -1.00 to  12.00 with a scaling factor of  1.E+00\n"
                               "   3 contours will be drawn between rho =   0.00 and   6.00\n"
                               " with an interval of   2.00\n"
                               " Contours will be drawn at:\n"
                               "   2.00  4.00  6.00\n"));
}

TEST_F(RhoviewTest, QuitAtTheMapChoiceStops) {
  TestMap fobs, fclc;
  fclc.type = "FCLC";
  write({fobs, fclc});
  run("QUIT\n");
  // Comparing the optional with a text also fails when it is empty, so this checks both that the
  // run was stopped and where.
  EXPECT_EQ(stop_, "Run terminated in OPNFMP");
}

}  // namespace
}  // namespace vesk
