// A hardcopy file written as text lines on its own unit: the HP-GL, PostScript and EPS files.
#pragma once
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "files/pending_file.hpp"
#include "files/units.hpp"
#include "plot/run_file.hpp"

namespace vesk {

// Opened on a free unit from 50, replacing a file of the same name; any
// failure to open or to write ends the run in the I/O layer.
class HardcopyTextFile {
 public:
  HardcopyTextFile(std::ostream& console, UnitTable& units) : console_(console), units_(units) {}
  // A run stop leaves a printer file as far as it was written and removes a
  // plot file that was not finished.
  ~HardcopyTextFile() { abandon(); }
  HardcopyTextFile(const HardcopyTextFile&) = delete;
  HardcopyTextFile& operator=(const HardcopyTextFile&) = delete;

  // The printer file of the run (NAME.PS, NAME.HGL), taken for this run when
  // the hardcopy option is answered (RunFile) ...
  void take_run_file(const std::string& file_name) { run_file_.take(file_name); }
  // ... and opened at the first hardcopy (taken then if not before). An
  // older file of that name is written over and cut, when the file is
  // closed, to what this run wrote.
  void open_run_file(const std::string& file_name);
  // A file of one plot (an EPS file): written under a name of its own and put
  // in place by close(), so that no reader ever sees half of it.
  void open_whole(const std::string& file_name);
  bool is_open() const { return file_.is_open(); }
  std::ostream& stream() { return file_; }
  // Flushes a finished page and checks that it was written.
  void flush();
  void close();
  // Closes without a word: a file of one plot is removed, not put in place.
  void abandon();

 private:
  void open_stream(const std::string& path, const std::string& name, bool over = false);
  // The end of what this run wrote to a file it writes over: tellp, or where
  // the last whole page ended when the stream has failed.
  long long written_end();

  std::ostream& console_;
  UnitTable& units_;
  std::ofstream file_;
  RunFile run_file_;
  std::optional<PendingFile> pending_;
  int unit_ = 0;
  bool over_ = false;          // the file is written over, to be cut when closed
  long long page_end_ = 0;     // where the last page flushed whole ended
};

}  // namespace vesk
