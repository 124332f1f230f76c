// Hardcopy text files on their I/O units.
#include "plot/hardcopy_text_file.hpp"

#include <cerrno>

#include "console/ioerr.hpp"

namespace vesk {

void HardcopyTextFile::open_stream(const std::string& path, const std::string& name, bool over) {
  int unit = 50;
  FREEUNIT(units_, unit);
  errno = 0;
  over_ = false;
  page_end_ = 0;
  if (over) {
    file_.open(path, std::ios::out | std::ios::in);
    over_ = file_.is_open();
    if (!over_) file_.clear();
  }
  if (!over_) file_.open(path, std::ios::out | std::ios::trunc);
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
  // Until the first hardcopy an older file stays as it was. It is then
  // written over rather than emptied first: emptying a file whose blocks are
  // on disk makes the file system free every block that is then written
  // again, which costs more than a long plot. It is cut to this run's pages
  // when it is closed, at the end of the run or at a run stop; a run killed
  // outright leaves the older file's tail behind them.
  open_stream(run_file_.name(), run_file_.name(), run_file_.held());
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
  page_end_ = static_cast<long long>(file_.tellp());
}

long long HardcopyTextFile::written_end() {
  const auto at = file_ ? static_cast<long long>(file_.tellp()) : -1;
  return at >= 0 ? at : page_end_;
}

void HardcopyTextFile::close() {
  file_.flush();
  bool ok = static_cast<bool>(file_);
  const int unit = unit_;
  const long long end = written_end();
  file_.close();
  ok = ok && !file_.fail();
  file_.clear();
  units_.release(unit_);
  unit_ = 0;
  int error = errno;
  if (over_ && !run_file_.cut(static_cast<unsigned long long>(end)) && ok) ok = false, error = errno;
  over_ = false;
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
    file_.flush();
    const long long end = written_end();
    file_.close();
    // Nothing is said here: the run is already ending on its own message.
    if (over_) run_file_.cut(static_cast<unsigned long long>(end));
    over_ = false;
    file_.clear();
    units_.release(unit_);
    unit_ = 0;
  }
  pending_.reset();
  run_file_.release();
}

}  // namespace vesk
