// A hardcopy file written as text lines on its own unit: the HP-GL, PostScript and EPS files.
#pragma once
#include <fstream>
#include <ostream>
#include <string>

#include "files/units.hpp"

namespace vesk {

// Opened on a free unit from 50, replacing a file of the same name; any
// failure to open or to write ends the run in the I/O layer.
class HardcopyTextFile {
 public:
  HardcopyTextFile(std::ostream& console, UnitTable& units) : console_(console), units_(units) {}
  // A run stop leaves the file as far as it was written.
  ~HardcopyTextFile();
  HardcopyTextFile(const HardcopyTextFile&) = delete;
  HardcopyTextFile& operator=(const HardcopyTextFile&) = delete;

  void open(const std::string& file_name);
  bool is_open() const { return file_.is_open(); }
  std::ostream& stream() { return file_; }
  // Flushes a finished page and checks that it was written.
  void flush();
  void close();

 private:
  std::ostream& console_;
  UnitTable& units_;
  std::ofstream file_;
  int unit_ = 0;
};

}  // namespace vesk
