// Vectors for the large arrays of a run (the map store, the points of a histogram): grown without zero-filling, in blocks the kernel fills at once.
#pragma once
#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesk {

namespace impl {

// Blocks from this size are taken straight from the kernel, their pages
// supplied in one call rather than one fault at a time; from half a huge
// page they are made whole huge pages, aligned and advised for them: a huge
// page is zero-filled in about the time 256 small ones take to be supplied.
// Smaller ones come from the heap.
constexpr std::size_t kBulkBlock = 256 * 1024;
constexpr std::size_t kHugeBlock = 2 * 1024 * 1024;

void* bulk_allocate(std::size_t bytes);
void bulk_deallocate(void* p, std::size_t bytes) noexcept;

}  // namespace impl

// One block from the kernel shared by several arrays that are made and
// dropped together, such as the nine point arrays of a histogram. Apart,
// each array of 800 kB would be supplied page by page; together they fill
// whole huge pages, supplied and zero-filled in a few steps. The block is
// handed out front to back and given back whole when the last array that
// draws on it has gone.
class BulkArena {
 public:
  // A block of `bytes`, zeros throughout.
  static std::shared_ptr<BulkArena> make(std::size_t bytes) { return std::make_shared<BulkArena>(bytes); }
  // Room for n elements of T in an arena: each array starts on a cache line.
  template <class T>
  static std::size_t room_for(std::size_t n) {
    return (n * sizeof(T) + kAlign - 1) / kAlign * kAlign;
  }

  explicit BulkArena(std::size_t bytes);
  ~BulkArena();
  BulkArena(const BulkArena&) = delete;
  BulkArena& operator=(const BulkArena&) = delete;

  // The next `bytes` of the block, or nullptr when they do not fit.
  void* take(std::size_t bytes) noexcept;
  bool holds(const void* p) const noexcept { return p >= base_ && p < base_ + size_; }

 private:
  static constexpr std::size_t kAlign = 64;
  unsigned char* base_ = nullptr;
  std::size_t size_ = 0, used_ = 0;
};

// An allocator whose elements made without a value (resize, the count
// constructor) are default-initialised: numbers are left as the block holds
// them, because the readers overwrite every one. A map of 5,000,000 points
// would otherwise be zero-filled once before it is read. An allocator given
// an arena takes its blocks from there while they fit; the arena goes with
// the array when it is moved or swapped, and a copy of the array stands on
// its own.
template <class T>
struct BulkAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  BulkAllocator() = default;
  explicit BulkAllocator(std::shared_ptr<BulkArena> a) noexcept : arena(std::move(a)) {}
  template <class U>
  BulkAllocator(const BulkAllocator<U>& other) noexcept : arena(other.arena) {}

  BulkAllocator select_on_container_copy_construction() const { return {}; }

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (arena)
      if (void* p = arena->take(n * sizeof(T))) return static_cast<T*>(p);
    return static_cast<T*>(impl::bulk_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (arena && arena->holds(p)) return;  // given back with the arena
    impl::bulk_deallocate(p, n * sizeof(T));
  }

  template <class U>
  void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }

  // Blocks from one arena (or from none) can be given back by either.
  friend bool operator==(const BulkAllocator& a, const BulkAllocator& b) { return a.arena == b.arena; }

  std::shared_ptr<BulkArena> arena;
};

// A std::vector in every use but the two above.
template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

// n zeros, from `arena` while it has room. A block taken from the kernel or
// from an arena holds zeros already, so only one from the heap is written:
// the work arrays of a long histogram are not swept once more before the
// plot fills them.
template <class T>
BulkVector<T> zeroed_bulk(std::size_t n, std::shared_ptr<BulkArena> arena = {}) {
  BulkVector<T> v(n, BulkAllocator<T>(std::move(arena)));
  const auto& from = v.get_allocator().arena;
  const bool zeros = (from && from->holds(v.data())) || n * sizeof(T) >= impl::kBulkBlock;
  if (!zeros) std::fill(v.begin(), v.end(), T{});
  return v;
}

}  // namespace vesk
