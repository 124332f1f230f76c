// Hardcopy text files on their I/O units.
#include "plot/hardcopy_text_file.hpp"

#include <cerrno>

#include "console/ioerr.hpp"

namespace vesk {

void HardcopyTextFile::open_stream(const std::string& path, const std::string& name) {
  int unit = 50;
  FREEUNIT(units_, unit);
  errno = 0;
  file_.open(path, std::ios::out | std::ios::trunc);
  if (!file_) {
    file_.clear();
    pending_.reset();
    IOERR(console_, errno != 0 ? errno : kIoReadError, unit);
  }
  unit_ = unit;
  units_.claim(unit, name);
}

void HardcopyTextFile::open_run_file(const std::string& file_name) {
  if (!run_file_.taken()) run_file_.take(file_name);
  run_file_.start_writing(console_);
  // Emptied only now: until the first hardcopy an older file stays as it was.
  open_stream(run_file_.name(), run_file_.name());
}

void HardcopyTextFile::open_whole(const std::string& file_name) {
  pending_.emplace(file_name);
  if (!pending_->created()) {
    const int error = errno != 0 ? errno : kIoReadError;
    pending_.reset();
    int unit = 50;
    FREEUNIT(units_, unit);
    IOERR(console_, error, unit);
  }
  open_stream(pending_->path(), file_name);
}

void HardcopyTextFile::flush() {
  file_.flush();
  if (!file_) IOERR(console_, errno != 0 ? errno : kIoReadError, unit_);
}

void HardcopyTextFile::close() {
  file_.flush();
  bool ok = static_cast<bool>(file_);
  const int unit = unit_;
  file_.close();
  ok = ok && !file_.fail();
  file_.clear();
  units_.release(unit_);
  unit_ = 0;
  int error = errno;
  if (pending_) {
    // A complete plot file replaces the target in one step; an incomplete one
    // is removed and the target is left as it was.
    if (ok && !pending_->commit()) ok = false, error = errno;
    pending_.reset();
  }
  run_file_.release();
  if (!ok) IOERR(console_, error != 0 ? error : kIoReadError, unit);
}

void HardcopyTextFile::abandon() {
  if (file_.is_open()) {
    file_.close();
    file_.clear();
    units_.release(unit_);
    unit_ = 0;
  }
  pending_.reset();
  run_file_.release();
}

}  // namespace vesk
