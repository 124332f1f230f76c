// The recording of a plot: its hardcopy commands, held in memory from PLOTOPEN to PLOTCLOSE.
#pragma once
#include <ostream>
#include <string>

namespace vesk {

// The recording of the current plot in the command language of its hardcopy
// format. It is the run's own: held in memory, no other run in the same
// directory can read, truncate or delete it, and an unfinished plot (a run
// stop in the middle) leaves nothing behind.
class PlotRecording {
 public:
  // Starts an empty recording.
  void open();
  bool is_open() const { return open_; }
  // The recorded lines, each ended by a line end, which the hardcopy format
  // appends to.
  std::string& lines() { return lines_; }
  // Copies every recorded line, without its trailing blanks (at least one
  // character), to a hardcopy file.
  void copy_to(std::ostream& out) const;
  // Ends the recording and forgets its lines (their room is kept).
  void close();

 private:
  std::string lines_;
  bool open_ = false;
};

}  // namespace vesk
