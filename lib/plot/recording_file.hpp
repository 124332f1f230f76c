// The recording file of a plot: its hardcopy commands, kept in "PLOTFL.TMP" from PLOTOPEN to PLOTCLOSE.
#pragma once
#include <fstream>
#include <ostream>

#include "files/units.hpp"

namespace vesk {

// The one name of the recording file, in the current directory.
inline constexpr const char* kRecordingFile = "PLOTFL.TMP";

// The recording of the current plot in the command language of its hardcopy
// format. The file exists only while a plot is open; an unfinished plot
// (a run stop in the middle) leaves nothing behind.
class RecordingFile {
 public:
  RecordingFile(std::ostream& console, UnitTable& units) : console_(console), units_(units) {}
  ~RecordingFile() { close(); }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Creates the file empty on a free unit from 11.
  void open();
  bool is_open() const { return file_.is_open(); }
  std::ostream& stream() { return file_; }
  // Flushes what was written; a failed write ends the run in the I/O layer.
  void finish();
  // Copies every recorded line, without its trailing blanks (at least one
  // character), to a hardcopy file.
  void copy_to(std::ostream& out);
  // Closes and deletes the file.
  void close();

 private:
  std::ostream& console_;
  UnitTable& units_;
  std::ofstream file_;
  int unit_ = 0;
};

}  // namespace vesk
