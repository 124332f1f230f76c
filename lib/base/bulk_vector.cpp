// Vectors for the large arrays of a run: the kernel blocks behind them.
#include "base/bulk_vector.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace vesk::impl {

namespace {

std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

bool in_huge_pages(std::size_t bytes) { return bytes >= kHugeBlock / 2; }

// The size of the kernel block behind a bulk allocation of `bytes`.
std::size_t block_size(std::size_t bytes) {
  return round_up(bytes, in_huge_pages(bytes) ? kHugeBlock : std::size_t{4096});
}

// An anonymous block of `size` bytes starting on a multiple of `align`: the
// mapping is made larger and its ends cut off.
void* aligned_block(std::size_t size, std::size_t align) {
  const std::size_t over = size + align;
  void* raw = ::mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, align);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + over, used = aligned + size;
  if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* bulk_allocate(std::size_t bytes) {
  if (bytes < kBulkBlock) return ::operator new(bytes);
  const std::size_t size = block_size(bytes);
  const bool huge = in_huge_pages(bytes);
  void* p = aligned_block(size, huge ? kHugeBlock : 4096);
  if (p == nullptr) throw std::bad_alloc();
  // Advice only: where the kernel has no huge pages or cannot supply the
  // pages at once, the block still works page by page.
#ifdef MADV_HUGEPAGE
  if (huge) ::madvise(p, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(p, size, MADV_POPULATE_WRITE);
#endif
  return p;
}

void bulk_deallocate(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kBulkBlock) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, block_size(bytes));
}

}  // namespace vesk::impl

namespace vesk {

BulkArena::BulkArena(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  base_ = static_cast<unsigned char*>(impl::bulk_allocate(bytes));
  // A block from the heap (a small arena) is not zero-filled by the kernel.
  if (bytes < impl::kBulkBlock) std::fill_n(base_, bytes, static_cast<unsigned char>(0));
}

BulkArena::~BulkArena() { impl::bulk_deallocate(base_, size_); }

void* BulkArena::take(std::size_t bytes) noexcept {
  const std::size_t start = (used_ + kAlign - 1) / kAlign * kAlign;
  if (start > size_ || bytes > size_ - start) return nullptr;
  used_ = start + bytes;
  return base_ + start;
}

}  // namespace vesk
