// A file one run writes at a time: an advisory lock held while the run has it open.
#pragma once
#include <string>

namespace vesk {

// The lock (flock) belongs to the open file, so it ends with the run however
// the run ends: a crashed run leaves no stale lock behind. Runs that do not
// take the lock are not kept out; both programs take it for the files they
// share (the printer files of an experiment).
class FileLock {
 public:
  enum class Result { kLocked, kHeldElsewhere, kFailed };

  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens `name` for writing (created when absent, its content kept) and
  // takes its lock without waiting. kFailed (errno set) when the file cannot
  // be opened at all.
  Result try_lock(const std::string& name);
  bool held() const { return fd_ >= 0; }
  // True when taking the lock created the file (it did not exist before).
  bool created() const { return created_; }
  // Cuts the locked file to `length` bytes when it is a regular file longer
  // than that; false (errno set) when it cannot.
  bool cut(unsigned long long length);
  void release();

 private:
  int fd_ = -1;
  bool created_ = false;
};

// "NACL.PS" with number 2 is "NACL_2.PS": the name of a second file beside it.
std::string numbered_name(const std::string& name, int number);

// The first of `name`, numbered_name(name, 2), numbered_name(name, 3), ...
// whose lock no other run holds; `lock` holds it on return. When a name
// cannot be opened at all, that name is returned without a lock, for its
// writer to report the failure.
std::string lock_free_name(const std::string& name, FileLock& lock);

}  // namespace vesk
