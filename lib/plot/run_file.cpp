// The run's printer file, kept from other runs in the same directory.
#include "plot/run_file.hpp"

#include <cstdio>

#include "console/layout.hpp"

namespace vesk {

void RunFile::take(const std::string& file_name) {
  release();
  wanted_ = file_name;
  name_ = lock_free_name(file_name, lock_);
}

void RunFile::start_writing(std::ostream& console) {
  if (written_) return;
  written_ = true;
  if (name_ != wanted_)
    write_line(console, "(' ',A,' is being written by another run; this run writes its hardcopy to ',A)", wanted_,
               name_);
}

void RunFile::release() {
  // Removed while still held, so that no other run has taken it meanwhile.
  if (!written_ && lock_.created()) std::remove(name_.c_str());
  lock_.release();
  wanted_.clear();
  name_.clear();
  written_ = false;
}

}  // namespace vesk
