// Files put in place by one rename when they are complete.
#include "files/pending_file.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace vesk {

namespace {

// The permissions a newly created file gets in this process: mkstemp gives
// 0600, and a map or picture is meant to be read by others as any file is.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
  const std::filesystem::path path(target_);
  const std::string extension = path.extension().string();
  std::string pattern = (path.parent_path() / ("." + path.stem().string())).string() + "_XXXXXX" + extension;
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
  if (fd < 0) return;
  temp_ = pattern;
  pending_ = true;
  const bool ready = ::fchmod(fd, new_file_mode()) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ready) {
    discard();
    errno = saved;
  }
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::commit() {
  if (!pending_) return false;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int saved = errno;
    discard();
    errno = saved;
    return false;
  }
  pending_ = false;
  return true;
}

void PendingFile::discard() {
  if (!pending_) return;
  std::remove(temp_.c_str());
  pending_ = false;
}

}  // namespace vesk
