// Advisory locks on the files two runs in one directory may both want to write.
#include "files/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vesk {

FileLock::Result FileLock::try_lock(const std::string& name) {
  release();
  // Not truncated here: the file may be another run's work in progress. A
  // new file is told apart from an existing one, which another run may
  // remove meanwhile: then the name is tried again.
  int fd = -1;
  bool created = false;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) break;
  }
  if (fd < 0) return Result::kFailed;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return saved == EWOULDBLOCK ? Result::kHeldElsewhere : Result::kFailed;
  }
  fd_ = fd;
  created_ = created;
  return Result::kLocked;
}

bool FileLock::cut(unsigned long long length) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // Only a regular file longer than that has anything to cut: a named pipe
  // or a device taking the hardcopy has no length to set.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) <= length) return true;
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the file ends its lock
  fd_ = -1;
  created_ = false;
}

std::string numbered_name(const std::string& name, int number) {
  const std::filesystem::path path(name);
  const std::string stem = (path.parent_path() / path.stem()).string();
  return stem + "_" + std::to_string(number) + path.extension().string();
}

std::string lock_free_name(const std::string& name, FileLock& lock) {
  // Each name held elsewhere is a live run; there are never many.
  std::string candidate = name;
  for (int number = 2;; ++number) {
    if (lock.try_lock(candidate) != FileLock::Result::kHeldElsewhere) return candidate;
    candidate = numbered_name(name, number);
  }
}

}  // namespace vesk
