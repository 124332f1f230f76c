/*
 * Drives STRTRN with command arguments and typed answers, and checks the returned Startup, the
 * console text, the stop text and the file's bytes. Session joins a scripted dialogue to a store
 * on the same units and output, so messages from both arrive in one string. The Summary tests skip
 * start-up: they open a file on unit 11 and call PHASESUM and HISTSUM on the store directly.
 */
#include "experiment/startup.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/run_stop.hpp"
#include "experiment/summary.hpp"
#include "support/case_names.hpp"
#include "support/dialogue_test_support.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using testing::file_bytes;
using testing::TempDir;
using testing::write_exp;

// The base class is constructed before the store member, so units and out exist when the store
// takes its references to them.
struct Session : testing::TypedDialogue {
  RecordStore store;
  explicit Session(const std::string& typed = "") : TypedDialogue(typed), store(units, out) {}
  Startup start(std::vector<std::string> args, std::string_view access = "READ") {
    return STRTRN("PATVIEW", access, "TERM", args, d, store);
  }
  std::string stop_text(std::vector<std::string> args, std::string_view access = "READ") {
    try {
      start(args, access);
    } catch (const RunStop& s) {
      return s.text;
    }
    // Differs from every expected stop text, including the empty one that an I/O error gives, so a
    // run that went on cannot pass for a stop.
    return "<no stop>";
  }
};

// A file needs both records to start without a message: the version right-aligned in five columns,
// and the closing record.
const std::pair<std::string, std::string> kVersion6{"     VERSION", "    6"};
const std::pair<std::string, std::string> kLast{"ZZZZZZZZZZZZ", "  Last EXP file record"};

TEST(Startup, CommandLineNameIsUpperCasedAndExtensionDropped) {
  TempDir dir;
  write_exp("TEST.EXP", {kVersion6, kLast});
  Session r;
  Startup st = r.start({"prog", "test.exp"});
  EXPECT_EQ(st.name, "TEST");
  EXPECT_EQ(st.file_name, "TEST.EXP");
  EXPECT_GE(st.exp_unit, 11);
  EXPECT_EQ(st.list_unit, 6);
  // A current and complete file must start silently.
  EXPECT_EQ(r.out.str(), "");
}

TEST(Startup, NameIsAskedUntilGiven) {
  TempDir dir;
  write_exp("ABC.EXP", {kVersion6, kLast});
  // The empty first line makes the question appear twice; the second answer loses its leading
  // blanks and is upper-cased to ABC.
  Session r("\n  abc\n");
  Startup st = r.start({"prog"});
  EXPECT_EQ(st.name, "ABC");
  EXPECT_EQ(r.out.str(), " Enter the experiment name for PATVIEW > Enter the experiment name for PATVIEW >");
}

struct StopCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> records;
  const char* access;
  const char* stop;
  const char* console;
  friend std::ostream& operator<<(std::ostream& o, const StopCase& c) { return o << c.what; }
};

class StartupStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(StartupStops, MessageStopAndFileUnchanged) {
  TempDir dir;
  const StopCase& c = GetParam();
  write_exp("X.EXP", c.records);
  std::string before = file_bytes("X.EXP");
  Session r;
  // The lower-case argument also relies on upper-casing to find X.EXP.
  EXPECT_EQ(r.stop_text({"prog", "x"}, c.access), c.stop);
  EXPECT_EQ(r.out.str(), c.console);
  EXPECT_EQ(file_bytes("X.EXP"), before);
}

// The newer file stops in OPNEXP, before the closing record is looked for. The older one passes
// the read-only open with a warning and stops at the second open for SHARED, which is why its
// warning appears twice and the refusal once.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupStops,
    ::testing::Values(
        StopCase{"incomplete", {kVersion6}, "READ", " Run terminated in STRTRN",
                 " *** ERROR - Experiment file is incomplete ***\n"},
        StopCase{"newer", {{"     VERSION", "    7"}, kLast}, "READ", "Program terminated in OPNEXP",
                 " ******\a  This file is from a later version of VESK than this one.\n"
                 " \a It cannot be processed with this version of VESK.\n"},
        StopCase{"older shared", {{"     VERSION", "    5"}, kLast}, "SHARED", "Program terminated in OPNEXP",
                 " **** WARNING *****   This is an old EXP file\n"
                 "  It is version   5 and current files are version   6\n"
                 " Use ALTERX to convert it.\n"
                 " **** WARNING *****   This is an old EXP file\n"
                 "  It is version   5 and current files are version   6\n"
                 " Use ALTERX to convert it.\n"
                 " This program cannot convert it; the file has not been changed.\n"}),
    [](const auto& info) { return testing::case_name(info.param.what); });

TEST(Startup, OlderFileIsReadWithWarningOnly) {
  TempDir dir;
  write_exp("OLD.EXP", {kLast});  // no VERSION record: version 0
  Session r;
  r.start({"prog", "old"});
  EXPECT_EQ(r.out.str(),
            " **** WARNING *****   This is an old EXP file\n"
            "  It is version   0 and current files are version   6\n"
            " Use ALTERX to convert it.\n");
}

TEST(Startup, SharedAccessReopensCurrentFileForWriting) {
  TempDir dir;
  write_exp("S.EXP", {kVersion6, kLast});
  Session r;
  Startup st = r.start({"prog", "s"}, "SHARED");
  r.store.WRITEXP(st.exp_unit, "NEW KEY", "data");
  // Two records were written beforehand, so 3 * 82 bytes show that the append reached a file
  // reopened for writing.
  EXPECT_EQ(file_bytes("S.EXP").size(), 3u * 82);
}

TEST(Startup, MissingFileReportsAndStops) {
  TempDir dir;
  Session r;
  // The stop comes from IOERR and has no text; the reason and the unit number are on the console.
  EXPECT_EQ(r.stop_text({"prog", "nothere"}), "");
  EXPECT_EQ(r.out.str().substr(0, 63), " ERROR - File NOTHERE.EXP does not exist - check your directory");
  EXPECT_NE(r.out.str().find(" on unit 11"), std::string::npos);
}

TEST(Summary, PhaseAndHistogramCodes) {
  TempDir dir;
  // Each HTYP record holds twelve codes of four characters, the first at offset 2 and the others
  // five apart, so the twelfth starts at 2 + 11 * 5 = 57. Thirteen histograms therefore need HTYP2
  // as well.
  write_exp("H.EXP", {{" EXPR NPHAS ", "  1  0  2"},
                      {" EXPR  NHST ", "   13"},
                      {" EXPR  HTYP1", "  PXC  PNT  PNT* PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PNTR"},
                      {" EXPR  HTYP2", "  PNTD"}});
  Session r;
  ASSERT_TRUE(r.store.open_file(11, "H.EXP", false));
  // Nine phases are always returned, with 0 for those the record leaves blank.
  EXPECT_EQ(PHASESUM(r.store, 11), (std::array<int, 9>{1, 0, 2, 0, 0, 0, 0, 0, 0}));
  int nhst = 0;
  std::vector<std::string> codes;
  HISTSUM(r.store, 11, nhst, codes);
  EXPECT_EQ(nhst, 13);
  // The list is filled by whole records, 2 * 12 = 24 codes, with blank ones after the thirteenth.
  ASSERT_EQ(codes.size(), 24u);
  EXPECT_EQ(codes[2], "PNT*");
  EXPECT_EQ(codes[11], "PNTR");
  EXPECT_EQ(codes[12], "PNTD");
  EXPECT_EQ(codes[23], "    ");
  EXPECT_EQ(PHASEKEY(1), "CRS1  ");
}

TEST(Summary, FiveColumnPhaseFieldsAndMissingCount) {
  TempDir dir;
  // Here the phase numbers are five columns wide. Read three columns at a time, the same text
  // would give 0, 1, 0, 0, 2, so the width has to be recognised.
  write_exp("H.EXP", {{" EXPR NPHAS ", "    1    0    2"}});
  Session r;
  ASSERT_TRUE(r.store.open_file(11, "H.EXP", false));
  EXPECT_EQ(PHASESUM(r.store, 11), (std::array<int, 9>{1, 0, 2, 0, 0, 0, 0, 0, 0}));
  // Starts at a non-zero value to show that HISTSUM sets the count to 0 itself when the NHST
  // record is missing.
  int nhst = 5;
  std::vector<std::string> codes;
  HISTSUM(r.store, 11, nhst, codes);
  EXPECT_EQ(nhst, 0);
}

}  // namespace
}  // namespace vesk
