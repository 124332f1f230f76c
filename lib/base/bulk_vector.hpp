// Vectors for the large arrays of a run (the map store, the points of a histogram): grown without zero-filling, in blocks the kernel fills at once.
#pragma once
#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace vesk {

namespace impl {

// Blocks from this size are taken straight from the kernel, their pages
// supplied in one call rather than one fault at a time; from kHugeBlock they
// are aligned and advised for huge pages. Smaller ones come from the heap.
constexpr std::size_t kBulkBlock = 256 * 1024;
constexpr std::size_t kHugeBlock = 2 * 1024 * 1024;

void* bulk_allocate(std::size_t bytes);
void bulk_deallocate(void* p, std::size_t bytes) noexcept;

}  // namespace impl

// An allocator whose elements made without a value (resize, the count
// constructor) are default-initialised: numbers are left as the block holds
// them, because the readers overwrite every one. A map of 5,000,000 points
// would otherwise be zero-filled once before it is read.
template <class T>
struct BulkAllocator {
  using value_type = T;

  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(impl::bulk_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { impl::bulk_deallocate(p, n * sizeof(T)); }

  template <class U>
  void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }

  friend bool operator==(const BulkAllocator&, const BulkAllocator&) { return true; }
};

// A std::vector in every use but the two above.
template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

// n zeros. A block taken from the kernel holds zeros already, so only one
// from the heap is written: the work arrays of a long histogram are not
// swept once more before the plot fills them.
template <class T>
BulkVector<T> zeroed_bulk(std::size_t n) {
  BulkVector<T> v(n);
  if (n * sizeof(T) < impl::kBulkBlock) std::fill(v.begin(), v.end(), T{});
  return v;
}

}  // namespace vesk
