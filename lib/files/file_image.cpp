// The bytes of a whole map or profile file for one read, and the guard over reads of a mapping.
#include "files/file_image.hpp"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vesk {

namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

bool FileImage::map(int fd, std::size_t size) {
  release();
  if (fd < 0 || size == 0) return false;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return false;
  ::madvise(p, size, MADV_SEQUENTIAL);
  data_ = static_cast<const unsigned char*>(p);
  size_ = size;
  mapped_ = true;
  return true;
}

bool FileImage::load(int fd, std::size_t size) {
  if (map(fd, size)) {
    bring_in(0, size);
    return true;
  }
  return read(fd, size);
}

bool FileImage::read(int fd, std::size_t size) {
  release();
  if (fd < 0) return false;
  copy_.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, copy_.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      release();
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  data_ = copy_.data();
  size_ = size;
  return true;
}

void FileImage::release() {
  if (mapped_) ::munmap(const_cast<unsigned char*>(data_), size_);
  BulkVector<unsigned char>().swap(copy_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

void FileImage::bring_in(std::size_t offset, std::size_t length) {
  if (!mapped_ || offset >= size_) return;
  const std::size_t first = offset / kPage * kPage;
  const std::size_t end = std::min(offset + length, size_);
  // Advice only: an older kernel without it brings the pages in on first read.
#ifdef MADV_POPULATE_READ
  ::madvise(const_cast<unsigned char*>(data_) + first, end - first, MADV_POPULATE_READ);
#else
  ::madvise(const_cast<unsigned char*>(data_) + first, end - first, MADV_WILLNEED);
#endif
}

void FileImage::done_with(std::size_t offset, std::size_t length) {
  if (!mapped_ || offset >= size_) return;
  // Whole pages inside the range only: the pages at its ends may still be read.
  const std::size_t first = (offset + kPage - 1) / kPage * kPage;
  const std::size_t end = std::min(offset + length, size_) / kPage * kPage;
  if (end > first) ::madvise(const_cast<unsigned char*>(data_) + first, end - first, MADV_DONTNEED);
}

namespace impl {

namespace {

// The guarded read in progress on this thread. A signal handler can reach
// nothing but process state; this pointer is set only while a guard's frame
// is live, and each guard restores the one it found.
struct BusGuard {
  sigjmp_buf resume;
  const unsigned char* first;
  const unsigned char* end;
  BusGuard* outer;
};
thread_local BusGuard* active_guard = nullptr;

void on_bus_error(int signal, siginfo_t* info, void*) {
  const auto* at = static_cast<const unsigned char*>(info->si_addr);
  for (BusGuard* g = active_guard; g != nullptr; g = g->outer)
    if (at >= g->first && at < g->end) siglongjmp(g->resume, 1);
  // Not a read of a guarded mapping: the fault takes its ordinary course
  // when the instruction is tried again.
  ::signal(signal, SIG_DFL);
}

// Sets the handler and the active guard for one guarded read and puts back
// what was there before, however the read ends.
class GuardScope {
 public:
  explicit GuardScope(BusGuard& guard) : guard_(guard) {
    struct sigaction sa {};
    sa.sa_sigaction = on_bus_error;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, &previous_);
    guard_.outer = active_guard;
    active_guard = &guard_;
  }
  ~GuardScope() {
    active_guard = guard_.outer;
    ::sigaction(SIGBUS, &previous_, nullptr);
  }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  BusGuard& guard_;
  struct sigaction previous_ {};
};

}  // namespace

bool run_bus_guarded(std::span<const unsigned char> range, void (*body)(void*), void* context) {
  BusGuard guard;
  guard.first = range.data();
  guard.end = range.data() + range.size();
  GuardScope scope(guard);
  // sigsetjmp keeps the signal mask, so SIGBUS is unblocked again after a jump back.
  if (sigsetjmp(guard.resume, 1) != 0) return false;
  body(context);
  return true;
}

}  // namespace impl

}  // namespace vesk
