/*
 * Feeds typed lines from a string to a Dialogue and checks the answers, the console text and the
 * macro files written. Talk turns each question into a call that returns its answer, so a test
 * reads as a sequence of questions; their order matters, because words left on a line answer the
 * next one. Prompt counts show whether a question was answered from the pending line. NEXTTOKEN
 * and NUMPARSE are also tested on their own.
 */
#include "console/dialogue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"
#include "support/dialogue_test_support.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

struct Talk : testing::TypedDialogue {
  using TypedDialogue::TypedDialogue;
  // len is the declared length of the answer: a longer word is cut to it, a shorter one padded
  // with blanks.
  std::string text(std::string_view prompt, int mode, std::size_t len = 1) {
    std::string a(len, ' ');
    d.ASKTEXT(prompt, mode, a);
    return a;
  }
  float real(std::string_view prompt, int mode, float value) {
    d.ASKREAL(prompt, mode, value);
    return value;
  }
  int integer(std::string_view prompt, int mode, int value) {
    d.ASKINT(prompt, mode, value);
    return value;
  }
  // Counts the " >" that ends each prompt; other console text holding those two characters would
  // count as well.
  int prompts() const {
    int n = 0;
    for (std::size_t p = out.str().find(" >"); p != std::string::npos; p = out.str().find(" >", p + 1)) ++n;
    return n;
  }
};

TEST(Dialogue, CommandWithValuesOnOneLine) {
  Talk t("C 0.25 0.25 0.5\n");
  EXPECT_EQ(t.text("Enter command", 1), "C");
  EXPECT_EQ(t.real("X,Y,Z of map center", 1, 0), 0.25f);
  EXPECT_EQ(t.real("Y,Z of map center", 1, 0), 0.25f);
  EXPECT_EQ(t.real("Z of map center", 1, 0), 0.5f);
  EXPECT_EQ(t.prompts(), 1);
  EXPECT_EQ(t.out.str(), " Enter command >");
}

TEST(Dialogue, EmptyLines) {
  // Text: blank answer. Numbers in mode 0 and 1: asked again. Mode 2: default kept.
  Talk t("\n\n7\n");
  EXPECT_EQ(t.text("T", 1, 3), "   ");
  EXPECT_EQ(t.integer("N", 1, 3), 7);
  // One prompt for the text and two for the number, whose first line was blank.
  EXPECT_EQ(t.prompts(), 3);
  Talk u("\n");
  EXPECT_EQ(u.real("R", 2, 1.5f), 1.5f);
}

// Integer answers: a sign alone is 0 as a blank is; the answer must fit a
// default integer, so the most negative one is refused and asked again.
TEST(Dialogue, IntegerAnswers) {
  struct Case {
    const char* typed;
    int value;
    bool refused;
  };
  // In the refused cases the 5 on the second line answers the repeated question. 1-2 and +-1 fail
  // on the misplaced sign, -2147483648 on the range.
  for (const Case& c : {Case{"-\n", 0, false}, Case{"+\n", 0, false}, Case{"-12\n", -12, false},
                        Case{"2147483647\n", 2147483647, false}, Case{"-2147483648\n5\n", 5, true},
                        Case{"1-2\n5\n", 5, true}, Case{"+-1\n5\n", 5, true}}) {
    Talk t(c.typed);
    EXPECT_EQ(t.integer("N", 1, 9), c.value) << c.typed;
    EXPECT_EQ(t.out.str().find("Error in the string") != std::string::npos, c.refused) << c.typed;
  }
}

TEST(Dialogue, EmptyLineIsNotPendingAfterItIsUsed) {
  Talk t("\nX\n");
  EXPECT_EQ(t.text("first", 1), " ");
  EXPECT_EQ(t.text("second", 1), "X");
  EXPECT_EQ(t.prompts(), 2);
}

TEST(Dialogue, CommaFieldsKeepDefaults) {
  Talk t("1,,3\n");
  EXPECT_EQ(t.real("a", 1, 9), 1.0f);
  // The second comma directly follows the first, so b gets an empty word and keeps its 9.
  EXPECT_EQ(t.real("b", 1, 9), 9.0f);
  EXPECT_EQ(t.real("c", 1, 9), 3.0f);
}

TEST(Dialogue, SlashKeepsDefaultsForRestOfLine) {
  Talk t("/\n");
  EXPECT_EQ(t.real("a", 1, 4), 4.0f);
  // The slash read for a is still held, so b and c keep their values without reading on.
  EXPECT_EQ(t.real("b", 1, 5), 5.0f);
  EXPECT_EQ(t.integer("c", 1, 6), 6);
  EXPECT_EQ(t.prompts(), 1);
  // Mode -1 is not stopped by the slash.
  Talk u("/ 8\n");
  EXPECT_EQ(u.real("a", 1, 4), 4.0f);
  EXPECT_EQ(u.integer("b", -1, 6), 8);
}

TEST(Dialogue, TrailingSlashOfTextLeftForNextQuestion) {
  Talk t("Y/\n");
  EXPECT_EQ(t.text("save", 1), "Y");
  // Reads the slash that the text answer Y left behind, which keeps 2.5 without a new prompt.
  EXPECT_EQ(t.real("value", 1, 2.5f), 2.5f);
  EXPECT_EQ(t.prompts(), 1);
}

TEST(Dialogue, CommentRemovedButRecordedInMacro) {
  testing::TempDir dir;
  Talk t("@m\nmac.txt\nabc ! note  \n");
  EXPECT_EQ(t.text("q", 1, 4), "abc ");
  // Recording is still on here, so this relies on each line being flushed as it is written. The
  // blanks after note are gone.
  EXPECT_EQ(testing::file_bytes("mac.txt"), "abc ! note\n");
}

TEST(Dialogue, InvalidNumberIsReportedAndAskedAgain) {
  Talk t("1.5x\n2\n");
  EXPECT_EQ(t.real("v", 1, 7), 2.0f);
  EXPECT_NE(t.out.str().find(" Error in the string: \a\n 1.5x\n"), std::string::npos);
  Talk u("3.5\n4\n");
  EXPECT_EQ(u.integer("n", 1, 1), 4);
}

TEST(Dialogue, PromptLinesAndGraveAccent) {
  Talk t("x\n");
  t.text("A|B`C", 0);
  EXPECT_EQ(t.out.str(), " A\n B >");
}

TEST(Dialogue, EndOfInputTwiceEndsTheRun) {
  Talk t("");
  try {
    t.text("q", 0);
    FAIL();
  } catch (const RunStop& s) {
    EXPECT_EQ(s.text, "");
  }
  // I3 writes the unit in three columns, hence the two blanks before the 5.
  EXPECT_NE(t.out.str().find(" on unit  5"), std::string::npos) << t.out.str();
}

TEST(Dialogue, MacroRecordedThenReplayed) {
  testing::TempDir dir;
  {
    Talk t("@m\nmy.mac\nP 1 2  \nabc ! comment\n@q\nX\n");
    EXPECT_EQ(t.text("cmd", 1), "P");
    EXPECT_EQ(t.integer("n", 1, 0), 1);
    EXPECT_EQ(t.integer("n", 1, 0), 2);
    EXPECT_EQ(t.text("cmd", 1, 3), "abc");
    EXPECT_EQ(t.text("cmd", 1), "X");
    // Neither the @ commands nor the file name are recorded, and X comes after @q.
    EXPECT_EQ(testing::file_bytes("my.mac"), "P 1 2\nabc ! comment\n");
  }
  // none.mac does not exist, so the name is asked for again. Q waits at the keyboard until the
  // macro has run out.
  Talk t("@R\nnone.mac\nmy.mac\nQ\n");
  EXPECT_EQ(t.text("cmd", 1), "P");
  EXPECT_EQ(t.integer("n", 1, 0), 1);
  EXPECT_EQ(t.integer("n", 1, 0), 2);
  EXPECT_EQ(t.text("cmd", 1, 3), "abc");
  EXPECT_EQ(t.text("cmd", 1), "Q");  // macro ended: back to the keyboard
  const std::string out = t.out.str();
  EXPECT_NE(out.find(" File NOT found!!\a Enter \"QUIT\" to resume terminal input\n"), std::string::npos);
  EXPECT_NE(out.find(" The commands will be read from my.mac"), std::string::npos);
  EXPECT_NE(out.find(" cmd > P 1 2\n"), std::string::npos);  // replayed lines are echoed
  EXPECT_NE(out.find(" The macro file is empty, reading from the terminal is resumed.\n"), std::string::npos);
}

TEST(Dialogue, MacroCommandsAndHelp) {
  testing::TempDir dir;
  // A single question runs through all of these commands before ok answers it: @Q with nothing to
  // close, an unknown letter, a recording, a second @M, and an @R given up with QUIT.
  Talk t("@Q\n@x\n@M\na.mac\n@M\n@R\nQUIT\nok\n");
  EXPECT_EQ(t.text("c", 1, 2), "ok");
  const std::string out = t.out.str();
  EXPECT_NE(out.find(" You are NOT writing to a macro file!\a\n"), std::string::npos);
  const std::string rule(80, '-');
  EXPECT_NE(out.find("\n " + rule + "\n The commands for creating and reading a macro file are:\n"
                     "  @M - Create a macro file\n"
                     "       The name of a file to hold the macro will be requested\n"
                     "  @Q - Terminate the macro file\n"
                     "  @R - Open and read a Macro file\n"
                     "       The name of the file containing the macro will be requested\n " +
                     rule + "\n\n"),
            std::string::npos);
  // The name is padded to its 80 characters: 5 for a.mac and 75 blanks.
  EXPECT_NE(out.find(" You are already writing a macro to" + std::string("a.mac") + std::string(75, ' ') + "\n"),
            std::string::npos);
  EXPECT_NE(out.find(" Commands will be read from the terminal\n"), std::string::npos);
}

TEST(Dialogue, ExistingMacroFileIsNotOverwritten) {
  testing::TempDir dir;
  { std::ofstream("keep.mac") << "precious\n"; }
  // The refused @M leads back to the same question, which Y answers.
  Talk t("@M\nkeep.mac\nY\n");
  EXPECT_EQ(t.text("c", 1), "Y");
  EXPECT_EQ(testing::file_bytes("keep.mac"), "precious\n");
}

// Replaying the macro being recorded would read back each line it writes for ever.
TEST(Dialogue, MacroBeingRecordedCannotBeReplayed) {
  testing::TempDir dir;
  // The same file under another spelling, so comparing names alone would miss it.
  Talk t("@M\nloop.mac\nA 1\n@R\n./loop.mac\nQUIT\nB\n");
  EXPECT_EQ(t.text("c", 1), "A");
  EXPECT_EQ(t.integer("n", 1, 0), 1);
  EXPECT_EQ(t.text("c", 1), "B");
  EXPECT_NE(t.out.str().find(" *** Macro file \"./loop.mac\" is being written and cannot be read now\n"),
            std::string::npos)
      << t.out.str();
  EXPECT_EQ(testing::file_bytes("loop.mac"), "A 1\nB\n");
}

TEST(Dialogue, ReplayingMacroShowsHelpForNestedReplay) {
  testing::TempDir dir;
  { std::ofstream("m.mac") << "@R\nZ\n"; }
  // The @R inside m.mac arrives while a replay is active, so it shows the help and the next line,
  // Z, answers.
  Talk t("@R\nm.mac\n");
  EXPECT_EQ(t.text("c", 1), "Z");
  EXPECT_NE(t.out.str().find("  @R - Open and read a Macro file"), std::string::npos);
}

TEST(NextToken, WordsAndDelimiters) {
  std::string line = "  ab,\tcd ,";
  line.resize(20, ' ');
  std::size_t pos = 1, len = 0;
  std::string word(255, ' ');
  NEXTTOKEN(line, pos, word, len);
  EXPECT_EQ(word.substr(0, 3), "ab,");
  EXPECT_EQ(len, 2u);
  NEXTTOKEN(line, pos, word, len);
  EXPECT_EQ(word.substr(0, 3), "cd ");
  // The blank in position 9 already ended cd, so the comma in position 10 is an empty word of its
  // own.
  NEXTTOKEN(line, pos, word, len);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(word[0], ',');
  NEXTTOKEN(line, pos, word, len);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(word[0], ' ');
}

struct NumCase {
  const char* text;
  int implied;
  float expect;
  bool error;
  friend std::ostream& operator<<(std::ostream& o, const NumCase& c) {
    return o << ::testing::PrintToString(std::string(c.text));
  }
};

class NumParseCases : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumParseCases, Reads) {
  const NumCase& c = GetParam();
  // The default -99 shows which words gave no number, such as + and the empty one.
  NumParse r = NUMPARSE(c.text, c.implied, -99.0f);
  EXPECT_EQ(r.error, c.error) << c.text;
  if (!c.error) {
    // Division and the degree functions round, so a few units in the last place are allowed.
    EXPECT_FLOAT_EQ(r.value, c.expect) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, NumParseCases,
    ::testing::Values(NumCase{"2.5E-3", 0, 0.0025f, false}, NumCase{"1/3", 0, 1.0f / 3.0f, false},
                      NumCase{"-S30", 0, -0.5f, false}, NumCase{"C60", 0, 0.5f, false},
                      NumCase{"12", 0, 12.0f, false}, NumCase{"+", 0, -99.0f, false},
                      NumCase{"", 0, -99.0f, false}, NumCase{"1.5-3", 0, 0.0015f, false},
                      NumCase{"12345", 2, 123.45f, false}, NumCase{"t45", 0, 1.0f, false},
                      NumCase{"-.5e1", 0, -5.0f, false}, NumCase{"7 8", 0, 7.0f, false},
                      NumCase{"1.2.3", 0, 0, true}, NumCase{"E5", 0, 0, true}, NumCase{"1/0", 0, 0, true},
                      NumCase{"2/", 0, 0, true}, NumCase{"S", 0, 0, true}, NumCase{"1*2", 0, 0, true},
                      NumCase{"abc", 0, 0, true}, NumCase{"--1", 0, 0, true}, NumCase{"1E+-3", 0, 0, true},
                      NumCase{"12S", 0, 0, true}, NumCase{"SC1", 0, 0, true}, NumCase{"1.5/2", 0, 0, true}),
    testing::Printed{});

TEST(NumParse, PlainDecimalsAreTheNearestFloat) {
  // Compared exactly, unlike the cases above: one rounding step too many would show.
  EXPECT_EQ(NUMPARSE("0.875", 0, 0).value, 0.875f);
  EXPECT_EQ(NUMPARSE("0.1", 0, 0).value, 0.1f);
  EXPECT_EQ(NUMPARSE("0.3333333333", 0, 0).value, 0.3333333333f);
  EXPECT_EQ(NUMPARSE("-2.7e-5", 0, 0).value, -2.7e-5f);
  // 16777217 is 2^24 + 1, which a float cannot hold; the tie goes to the even neighbour 16777216.
  EXPECT_EQ(NUMPARSE("16777217", 0, 0).value, 16777216.0f);
}

}  // namespace
}  // namespace vesk
