// The file that holds the hardcopy of a whole run (NAME.PS, NAME.HGL, NAME.PDF), held for the run from the hardcopy option on.
#pragma once
#include <ostream>
#include <string>

#include "files/file_lock.hpp"

namespace vesk {

// Two runs in one directory (the map and the pattern of one experiment, or
// two windows of one program) must not write one printer file together. A
// run takes its file when the hardcopy option is answered and keeps it to its
// end: the first run takes the experiment's name, a run started meanwhile the
// first free name beside it (NAME_2.PS, ...). Nothing is written to the file
// before the run's first hardcopy.
class RunFile {
 public:
  RunFile() = default;
  // A file this run created and never wrote is removed; the lock ends.
  ~RunFile() { release(); }
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  void take(const std::string& file_name);
  bool taken() const { return !name_.empty(); }
  // The file's name: the experiment's, or the free one beside it.
  const std::string& name() const { return name_; }
  // At the first hardcopy: the file is about to be written. When it is not
  // the name the run asked for, says so in one line on the console.
  void start_writing(std::ostream& console);
  // Whether this run holds the file's lock, and the file cut to `length`
  // bytes through it; false (errno set) when it cannot be cut.
  bool held() const { return lock_.held(); }
  bool cut(unsigned long long length) { return lock_.cut(length); }
  void release();

 private:
  std::string wanted_, name_;
  FileLock lock_;
  bool written_ = false;
};

}  // namespace vesk
