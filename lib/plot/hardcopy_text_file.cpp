// Hardcopy text files on their I/O units.
#include "plot/hardcopy_text_file.hpp"

#include <cerrno>

#include "console/ioerr.hpp"

namespace vesk {

HardcopyTextFile::~HardcopyTextFile() {
  if (!file_.is_open()) return;
  file_.close();
  units_.release(unit_);
}

void HardcopyTextFile::open(const std::string& file_name) {
  int unit = 50;
  FREEUNIT(units_, unit);
  errno = 0;
  file_.open(file_name, std::ios::out | std::ios::trunc);
  if (!file_) {
    file_.clear();
    IOERR(console_, errno != 0 ? errno : kIoReadError, unit);
  }
  unit_ = unit;
  units_.claim(unit, file_name);
}

void HardcopyTextFile::flush() {
  file_.flush();
  if (!file_) IOERR(console_, errno != 0 ? errno : kIoReadError, unit_);
}

void HardcopyTextFile::close() {
  file_.flush();
  const bool ok = static_cast<bool>(file_);
  const int unit = unit_;
  file_.close();
  file_.clear();
  units_.release(unit_);
  unit_ = 0;
  if (!ok) IOERR(console_, errno != 0 ? errno : kIoReadError, unit);
}

}  // namespace vesk
