// The recording file of a plot: created by PLOTOPEN, deleted by PLOTCLOSE.
#include "plot/recording_file.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/ioerr.hpp"
#include "console/layout.hpp"

namespace vesk {

// Keeps one plot's commands in a scratch file under a claimed unit until they are copied out and
// deleted. Copying reads through a second stream, so finish must come first or buffered lines are
// missed.
void RecordingFile::open() {
  close();
  int unit = 11;
  FREEUNIT(units_, unit);
  errno = 0;
  file_.open(kRecordingFile, std::ios::out | std::ios::trunc);
  if (!file_) IOERR(console_, errno != 0 ? errno : kIoReadError, unit);
  unit_ = unit;
  units_.claim(unit, kRecordingFile);
}

void RecordingFile::finish() {
  file_.flush();
  if (!file_) IOERR(console_, errno != 0 ? errno : kIoReadError, unit_);
}

void RecordingFile::copy_to(std::ostream& out) {
  std::ifstream recorded(kRecordingFile);
  if (!recorded) IOERR(console_, errno != 0 ? errno : kIoReadError, unit_);
  std::string line;
  while (std::getline(recorded, line)) {
    std::size_t n = line.find_last_not_of(' ');
    // An empty or all-blank line becomes one blank; "ab  " gives n = 1 and is cut to two
    // characters.
    line.resize(n == std::string::npos ? 1 : n + 1, ' ');
    write_line(out, "(A)", line);
  }
  // A read error also ends the loop; bad() tells it from end of file.
  if (recorded.bad()) IOERR(console_, kIoReadError, unit_);
}

void RecordingFile::close() {
  // Repeated calls, such as the destructor's after a close, do nothing.
  if (!file_.is_open()) return;
  file_.close();
  file_.clear();
  units_.release(unit_);
  unit_ = 0;
  std::remove(kRecordingFile);
}

}  // namespace vesk
