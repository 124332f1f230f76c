#include "plot/plot_recording.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk {
namespace {

// The hardcopy file gets every recorded line without its trailing blanks,
// an empty or blank line as one blank, and a last line without its line end
// ended; lines that need nothing of this pass unchanged.
TEST(PlotRecording, CopiesLinesWithoutTrailingBlanks) {
  PlotRecording recording;
  recording.open();
  recording.lines() = "n    70 2472 m\n  235  433 l  \n\n   \nst\n(a b ) s\nlast  ";
  std::ostringstream file;
  recording.copy_to(file);
  EXPECT_EQ(file.str(), "n    70 2472 m\n  235  433 l\n \n \nst\n(a b ) s\nlast\n");

  recording.close();
  recording.open();
  std::ostringstream empty;
  recording.copy_to(empty);
  EXPECT_EQ(empty.str(), "");
}

// A long recording is looked through many characters at a time: a line to
// trim is found wherever it lies, inside a stretch or across two.
TEST(PlotRecording, FindsLinesToTrimAnywhereInALongRecording) {
  std::string lines, expected;
  for (int k = 0; k < 20; ++k) lines += "  235  433 l\n";
  for (std::size_t first = 1; first <= 140; ++first) {
    PlotRecording recording;
    recording.open();
    recording.lines() = std::string(first, 'x') + "\nst \n\n" + lines + "last ";
    std::ostringstream file;
    recording.copy_to(file);
    EXPECT_EQ(file.str(), std::string(first, 'x') + "\nst\n \n" + lines + "last\n") << first;
  }
}

}  // namespace
}  // namespace vesk
