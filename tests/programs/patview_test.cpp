/*
 * Runs the pattern plotter on a small made-up experiment with typed commands and checks what it
 * prints. experiment() builds the records; run() writes them and the profile files under relative
 * names, feeds the keyboard text to patview_main and gathers the console and any stop text.
 * replies() then strips the start-up text and the prompts, so that a test can compare the rest
 * with expected text, partly built by loaded(). Each test, and each case of a looped test, makes a
 * TempDir before run(), so the files of one do not reach another.
 */
#include "patplot/patview.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using testing::right_justified;
using testing::TempDir;
using testing::write_exp;
using Records = std::vector<std::pair<std::string, std::string>>;

// Both prompts must match the program's byte for byte: replies() removes them by exact search, and
// a changed prompt would stay in the compared text.
const std::string kCommand = " Enter command (<?>,B,C,D,H,I,L,M,N,O,P,R,S,T,X,Y,F) >";
const std::string kAskHist = "  Enter histogram number >";

// Histograms 1 to 7: Cu X-ray, time of flight, single crystal, energy
// dispersive, not yet processed, processed elsewhere ("D"), left out of the fit.
const std::vector<std::string> kCodes = {"PXC ", "PNT ", "SNT ", "PXE ", "PNTR", "PNTD", "PNT*"};

// Each code takes four characters and a blank after the two leading blanks, so code n starts at
// column 2 + 5 * (n - 1), counted from 0. The blanks that fill up the entries of kCodes keep this
// spacing.
std::string code_record(const std::vector<std::string>& codes) {
  std::string data = "  ";
  for (const std::string& c : codes) data += c + " ";
  return data;
}

// The records of a loadable histogram n of `npts` points.
void add_histogram(Records& recs, int n, char kind, int npts) {
  // A key has 12 characters: "HST ", the number in two columns and a six-character name. For n = 1
  // the prefix is "HST  1"; a number above 99 would not fit.
  const std::string pre = "HST " + right_justified(n, 2);
  recs.push_back({pre + "  HNAM", "  Histogram " + std::to_string(n)});
  recs.push_back({pre + " BANK ", "    1"});
  if (kind == 'T') recs.push_back({pre + "BNKPAR", "    1500.0      90.0"});
  // Kind 'T' has its angle in BNKPAR (90.0), kind 'E' has it here (30.00) and kind 'C' has two
  // wavelengths. kLoad1 to kLoad6 repeat these numbers, so they must change together.
  recs.push_back({pre + " ICONS", kind == 'T'   ? "    6000.0       0.0       0.0"
                                  : kind == 'C' ? "   1.54056   1.54439       0.0"
                                                : "     30.00"});
  recs.push_back({pre + " CHANS", right_justified(npts, 30)});
}

// npts points rising in x with a calculated profile under the observed one.
void write_profile(const std::string& path, int npts) {
  // Rounds up to whole records: 10 points need one record, 15 and 20 need two. The unused end of
  // the last record stays zero.
  std::string bytes(static_cast<std::size_t>((npts + 13) / 14) * 512, '\0');
  auto put = [&](std::size_t at, std::uint32_t w) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((w >> (8 * b)) & 0xFF);
  };
  for (int i = 0; i < npts; ++i) {
    const std::size_t at = static_cast<std::size_t>(i / 14) * 512 + static_cast<std::size_t>(i % 14) * 36;
    // The observed value runs from 10 to 14 and repeats every five points; the calculated one is 1
    // less throughout, so the two curves differ by a constant.
    const float v[] = {1000.0f + 100.0f * i, 10.0f + i % 5, 9.0f + i % 5, 1.0f, 0.5f, 1.0f};
    put(at, i % 7 == 3 ? 4 : 0);
    for (int w = 0; w < 6; ++w) put(at + 4 + 4 * w, std::bit_cast<std::uint32_t>(v[w]));
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The count and the codes vary, but the records of histograms 1, 2, 4 and 6 are added whatever
// they say. experiment(0, {}) therefore still holds four full histograms, and only the count of 0
// tells the program that there are none.
Records experiment(int nhst = 7, const std::vector<std::string>& codes = kCodes) {
  Records recs = {{"     VERSION", "    6"},
                  {"    HSTRY001", "MAKEXMPL  test experiment"},
                  {"      DESCR ", "  Test experiment for the pattern plotter"},
                  {" EXPR  NHST ", right_justified(nhst, 5)},
                  {" EXPR  HTYP1", code_record(codes)},
                  {"ZZZZZZZZZZZZ", "  Last EXP file record"}};
  add_histogram(recs, 1, 'C', 20);
  add_histogram(recs, 2, 'T', 15);
  add_histogram(recs, 4, 'E', 10);
  add_histogram(recs, 6, 'T', 15);
  return recs;
}

struct Result {
  std::string console;
  // Tells a normal return from a stop with an empty text.
  std::string stop = "<none>";  // the run stop's text when the run did not return
};

// Runs PATVIEW on experiment ABC with screen option C (the "/null" device) and
// no hardcopy, then the typed commands.
Result run(const std::string& commands, const Records& recs = experiment(), const std::string& options = "C N\n") {
  write_exp("ABC.EXP", recs);
  // The point counts must agree with the CHANS records of experiment(): 20, 15, 10 and 15 for
  // histograms 1, 2, 4 and 6.
  for (int n : {1, 2, 4, 6}) write_profile("ABC.P0" + std::to_string(n), n == 1 ? 20 : n == 4 ? 10 : 15);
  std::istringstream keyboard(options + commands);
  std::ostringstream out;
  Result r;
  try {
    patview_main({"patview", "ABC"}, keyboard, out, {"/null", "/null"});
  } catch (const RunStop& s) {
    r.stop = s.text;
  }
  r.console = out.str();
  return r;
}

// What the commands printed: the console after the experiment title, without
// the command and histogram prompts.
std::string replies(const std::string& console) {
  const std::string title = " Experiment title:\n";
  std::size_t p = console.find(title);
  if (p == std::string::npos) return "<no title>";
  // The search starts at the title text itself, so the replies begin on the line after it.
  // Whatever was printed before the title is lost here, such as the warning about too many
  // histograms.
  std::string text = console.substr(console.find('\n', p + title.size()) + 1);
  // Each search starts again from the front because erasing moves the text. What is left is the
  // replies in the order of the commands, with no gaps where the prompts were.
  for (const std::string& prompt : {kCommand, kAskHist})
    for (std::size_t q; (q = text.find(prompt)) != std::string::npos;) text.erase(q, prompt.size());
  return text;
}

const std::string kHelp =
    " PATVIEW Commands:\n"
    "  <?> - Type this help listing\n"
    "  B   - Toggle background subtraction control\n"
    "  C   - Toggle cursor control\n"
    "  D   - Difference curve toggle\n"
    "  F   - Fit statistics and legend on plot toggle\n"
    "  H n - Read powder histogram \"n\"\n"
    "  I   - I/Io or I on Y-axis toggle\n"
    "  L   - List histogram titles & plot options\n"
    "  M   - Mark reflection positions toggle\n"
    "  N   - Read next powder histogram\n"
    "  O   - Toggle the observed point plotting mode\n"
    "  P   - Plot histogram\n"
    "  R   - Plot radial distribution functions\n"
    "  S   - Set initial plot ranges toggle\n"
    "  T   - D-spacing or TOF/2-theta on X-axis toggle\n"
    "  X   - Exit from PATVIEW\n"
    "  Y   - Square-root intensity scale toggle\n";

// What loading histogram n prints after " New histogram selected".
std::string loaded(int n, const std::string& description,
                   const std::string& status = " **** Histogram will be used in least-squares") {
  // The title line is filled to 60 columns: "Histogram " is 10, the number 1 adds one and 49
  // blanks follow. The line " New histogram selected" is left out because H prints it and N does
  // not.
  return " The selected histogram is:\n Histogram no. " + right_justified(n, 3) + description + "\n Title: " +
         ("Histogram " + std::to_string(n)).append(60 - 10 - std::to_string(n).size(), ' ') + "\n" + status +
         "\n Reading histogram - please wait\n";
}
const std::string kLoad1 = loaded(1, " Bank no.  1 Lambda1,lambda2 =  1.54056 1.54439");
const std::string kLoad2 = loaded(2, " Bank no.  1 Two-theta =    90.00");
const std::string kLoad4 = loaded(4, " Bank no.  1 Two-theta =    30.00");
// Code "PNTD" changes only the status line: the histogram is reported as not ready for least
// squares, yet its profile is still read.
const std::string kLoad6 =
    loaded(6, " Bank no.  1 Two-theta =    90.00", " Histogram is not ready to be used in least-squares");

struct CommandCase {
  const char* name;
  // Without the X the input would run out at the next question and the run would end in a stop,
  // which RepliesAsTyped does not accept.
  std::string typed;  // ends with X
  std::string replies;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class PatviewCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PatviewCommands, RepliesAsTyped) {
  TempDir dir;
  const Result r = run(GetParam().typed);
  EXPECT_EQ(r.stop, "<none>") << r.console;
  EXPECT_EQ(replies(r.console), GetParam().replies);
}

// Typing a toggle twice shows both texts and that the second returns to the starting state. The
// cases also mix small and capital letters and put several commands on one line. T starts from
// D-spacing, so the first T names the histogram's own unit, or prints nothing when there is no
// histogram.
INSTANTIATE_TEST_SUITE_P(
    Toggles, PatviewCommands,
    ::testing::Values(
        CommandCase{"Background", "B b\nX\n",
                    " Background will be subtracted\n Background will not be subtracted\n"},
        CommandCase{"Cursor", "C C X\n", " Cursor will be active\n Cursor will not be active\n"},
        CommandCase{"Difference", "D D X\n",
                    " Difference curves will be plotted\n Difference curves will not be plotted\n"},
        CommandCase{"Incident", "I I X\n",
                    " Intensities will be divided by incident spectrum\n"
                    " Intensities will not be divided by incident spectrum\n"},
        CommandCase{"Markers", "M M X\n",
                    " Reflection positions will be marked\n Reflection positions will not be marked\n"},
        CommandCase{"PointMarks", "O O X\n",  // plus marks are on at start
                    " Points will be plotted as \".\"\n Points will be plotted as \"+\"\n"},
        CommandCase{"AskScale", "S S X\n",
                    " Plot scale will be requested before plot\n Full scale plot will be displayed\n"},
        CommandCase{"SquareRootScale", "Y y X\n",
                    " Intensities will be plotted on a square-root scale\n"
                    " Intensities will be plotted on a linear scale\n"},
        CommandCase{"FitStatistics", "F F X\n",
                    " Fit statistics and legend will be shown on plots\n"
                    " Fit statistics and legend will not be shown on plots\n"},
        // With no histogram the histogram's own unit has no name.
        CommandCase{"DspacingWithoutHistogram", "T T X\n", " Plot will use D-spacing in angstroms \n"},
        CommandCase{"DspacingTimeOfFlight", "H 2 T T X\n",
                    " New histogram selected\n" + kLoad2 +
                        " Plot will use TOF in msec\n Plot will use D-spacing in angstroms \n"},
        CommandCase{"DspacingTwoTheta", "H 1 T X\n", " New histogram selected\n" + kLoad1 + " Plot will use 2-theta in deg\n"},
        CommandCase{"DspacingEnergy", "H 4 T X\n", " New histogram selected\n" + kLoad4 + " Plot will use energy in keV\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// None of these errors ends the run: the X that follows is still taken, on the same line after P
// and R. An empty line counts as a request for help, and the illegal letter is shown as a capital
// although it was typed small.
INSTANTIATE_TEST_SUITE_P(
    HelpAndErrors, PatviewCommands,
    ::testing::Values(
        CommandCase{"Question", "?\nX\n", kHelp},
        CommandCase{"EmptyLine", "\nX\n", kHelp},
        // The rest of a line with an illegal letter is dropped: B is not taken.
        CommandCase{"IllegalOption", "q B\nB X\n",
                    " *** Illegal option - Q - try again ***\n" + kHelp + " Background will be subtracted\n"},
        CommandCase{"PlotWithoutHistogram", "P X\n", " No histogram selected for plotting - ERROR\n"},
        CommandCase{"RadialWithoutCalculation", "R X\n",
                    " Radial distributions will not be plotted\n No calculated intensities available\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused number is asked for again until one will do: 8 is above the count of 7, 3 is single
// crystal, 1 is taken. Histogram 5 (code "PNTR") is refused in another way: the question is not
// repeated, and histogram 2, loaded before it, is dropped too, so P finds nothing to plot.
INSTANTIATE_TEST_SUITE_P(
    Histograms, PatviewCommands,
    ::testing::Values(
        // The histogram number on the command line answers the question.
        CommandCase{"NumberOnTheLine", "H 2 X\n", " New histogram selected\n" + kLoad2},
        CommandCase{"OutOfRangeThenNotPowder", "H\n8\n3\n1 X\n",
                    " Histogram number out of range\n New histogram selected\n Not a powder histogram - try again\n"
                    " New histogram selected\n" + kLoad1},
        CommandCase{"NotReadyLeavesNoneCurrent", "H 2 H 5 P X\n",
                    " New histogram selected\n" + kLoad2 + " New histogram selected\n"
                    " Requested histogram not ready for plotting\n No histogram selected for plotting - ERROR\n"},
        CommandCase{"StatusDIsLoaded", "H 6 X\n", " New histogram selected\n" + kLoad6},
        // The single crystal histogram 3 is passed over.
        CommandCase{"NextSkipsOtherKinds", "N N N X\n", kLoad1 + kLoad2 + kLoad4},
        // Histogram 7 is not used in least squares: from 6 on to the first.
        CommandCase{"NextFromTheLast", "H 6 N X\n",
                    " New histogram selected\n" + kLoad6 + " **** No more histograms available ****\n" + kLoad1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatviewListing, HistoryHistogramsAndOptions) {
  // `before` is typed ahead of L on the same line, so it must end with a blank when it is not
  // empty. `options` is the full end of the listing, which makes a missing or an extra line fail.
  struct {
    std::string before;
    std::string options;
  } cases[] = {
      {"",
       " Background will not be subtracted\n Difference curves will not be plotted\n"
       " Reflection positions will not be marked\n Intensities will not be divided by incident spectrum\n"
       " Plot will use D-spacing in angstroms \n Full scale plot will be displayed\n"
       " Observed points will be plotted as\"+\"\n Cursor will not be active\n"},
      {"H 2 B C D I M O S T ",
       " Background will be subtracted\n Difference curves will be plotted\n"
       " Reflection positions will be marked\n Intensities will be divided by incident spectrum\n"
       " Plot will use TOF in msec\n Plot scale will be requested before plot\n"
       " Observed points will be plotted as \".\"\n Cursor will be active\n"},
      {"T ",  // d-spacing off and no histogram: no line for the x axis
       " Background will not be subtracted\n Difference curves will not be plotted\n"
       " Reflection positions will not be marked\n Intensities will not be divided by incident spectrum\n"
       " Full scale plot will be displayed\n Observed points will be plotted as\"+\"\n"
       " Cursor will not be active\n"},
      // The square-root scale and the fit statistics are listed only while on.
      {"Y F F ",
       " Background will not be subtracted\n Difference curves will not be plotted\n"
       " Reflection positions will not be marked\n Intensities will not be divided by incident spectrum\n"
       " Plot will use D-spacing in angstroms \n Full scale plot will be displayed\n"
       " Observed points will be plotted as\"+\"\n Cursor will not be active\n"
       " Intensities will be plotted on a square-root scale\n"},
      {"F ",
       " Background will not be subtracted\n Difference curves will not be plotted\n"
       " Reflection positions will not be marked\n Intensities will not be divided by incident spectrum\n"
       " Plot will use D-spacing in angstroms \n Full scale plot will be displayed\n"
       " Observed points will be plotted as\"+\"\n Cursor will not be active\n"
       " Fit statistics and legend will be shown on plots\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    TempDir dir;
    const Result r = run(c.before + "L X\n");
    // The checks that must hold before the text can be cut up are ASSERTs: the first one to fail
    // ends the test, with the remaining cases not run.
    ASSERT_EQ(r.stop, "<none>") << r.console;
    const std::string text = replies(r.console);
    // The whole 80-column record is expected: a key of 12, a text of 25 and 43 blanks.
    const std::string history = "    HSTRY001MAKEXMPL  test experiment" + std::string(43, ' ') + "\n";
    const std::size_t list = text.rfind(history);
    ASSERT_NE(list, std::string::npos) << text;
    // Starting after the history drops the replies to the commands in `before`, which would
    // otherwise be taken for part of the listing.
    const std::string listing = text.substr(list + history.size());
    std::string histograms;
    for (int n = 1; n <= 7; ++n) histograms += " Histogram no. " + right_justified(n, 3);
    std::string found;
    // The label has 15 characters and the number 3, so each piece is 18 long. Joining the pieces
    // checks that histograms 1 to 7 are listed once each and in order, the ones that cannot be
    // plotted included, without fixing their titles.
    for (std::size_t p = 0; (p = listing.find(" Histogram no. ", p)) != std::string::npos; p += 18)
      found += listing.substr(p, 18);
    EXPECT_EQ(found, histograms);
    // The first blank line ends the histogram list. Adding 2 steps over both newlines, and the
    // comparison runs to the end of the text because X prints nothing.
    const std::size_t blank = listing.find("\n\n");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(listing.substr(blank + 2), c.options);
  }
}

TEST(PatviewRun, ExperimentsWithoutUsableHistograms) {
  // An experiment with a count of 0 leaves the run going until X. One with two single crystal
  // histograms ends it at N, so its input needs no X.
  struct {
    Records recs;
    std::string typed;
    std::string replies;
    std::string stop;
  } cases[] = {
      // Nothing to choose from: back to the command question without asking.
      {experiment(0, {}), "H 1\nX\n", " No histograms in this experiment\n", "<none>"},
      {experiment(2, {"SNT ", "SXC "}), "N\n", "", "No powder histograms found. PATVIEW terminated."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Result r = run(c.typed, c.recs);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(replies(r.console), c.replies);
  }
}

// Histogram keys and profile names have two digits: more cannot be reached.
TEST(PatviewRun, AtMost99Histograms) {
  TempDir dir;
  // The 100 is below the listed count of 120 but above the limit of 99, so it is refused and the
  // question takes the 1 from the next line.
  const Result r = run("H 100\n1\nX\n", experiment(120));
  EXPECT_EQ(r.stop, "<none>") << r.console;
  // Looked for in the full console because the warning comes before the title and replies() cuts
  // it off. The count stands in five columns after a blank, hence three blanks before 120.
  EXPECT_NE(r.console.find(" **** The experiment lists   120 histograms; only the first 99 can be used ****\n"),
            std::string::npos);
  EXPECT_EQ(replies(r.console), " Histogram number out of range\n New histogram selected\n" + kLoad1);
}

// P draws through the plot layer and offers the error analysis; X ends the
// plots (PLOTEND closes the PostScript file) and the run returns normally.
TEST(PatviewRun, PlotThenExit) {
  TempDir dir;
  // The other tests keep the default "C N"; this one needs different screen options so that the
  // run leaves ABC.PS behind.
  const Result r = run("H 2 P\n\nN\nX\n", experiment(), "Z B\n");
  EXPECT_EQ(r.stop, "<none>") << r.console;
  EXPECT_NE(r.console.find("Do you wish to see error analysis (Y/<N>)?"), std::string::npos) << r.console;
  std::ifstream ps("ABC.PS");
  std::string text((std::istreambuf_iterator<char>(ps)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("showpage"), std::string::npos);
  // Taking the text from the last trailer mark to the end of the file checks both the count of one
  // page and that nothing follows %%EOF. If the mark is missing, substr throws and the test fails
  // as well.
  EXPECT_EQ(text.substr(text.rfind("%%Trailer")), "%%Trailer\n%%Pages: 1\n%%EOF\n");
}

}  // namespace
}  // namespace vesk
