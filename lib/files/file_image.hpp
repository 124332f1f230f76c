// The bytes of a whole map or profile file for one read: mapped read-only where the system allows, else read.
#pragma once
#include <cstddef>
#include <span>
#include <type_traits>

#include "base/bulk_vector.hpp"

namespace vesk {

// The mapping (or the copy) lives as long as the image; readers keep it for
// one read of the file, so that a file another program changes afterwards
// is never looked at through an old mapping.
class FileImage {
 public:
  FileImage() = default;
  ~FileImage() { release(); }
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  // Maps the first `size` bytes of the open file fd read-only; false where
  // the system refuses (a pipe, a file system without mappings, a size of
  // 0), the image then empty. Pages come in as they are read, or ahead
  // through bring_in.
  bool map(int fd, std::size_t size);
  // Reads the first `size` bytes of fd; false when the file ends before them
  // or a read fails, the image then empty.
  bool read(int fd, std::size_t size);
  // Maps with every page brought in, or where a mapping is refused reads, the first `size` bytes.
  bool load(int fd, std::size_t size);

  // Drops the mapping or the copy.
  void release();

  std::span<const unsigned char> bytes() const { return {data_, size_}; }
  bool mapped() const { return mapped_; }

  // Brings the pages of [offset, offset + length) into the mapping in one
  // call instead of one fault each.
  void bring_in(std::size_t offset, std::size_t length);
  // Lets the pages of [offset, offset + length) go from this process; the
  // file's pages stay cached for the next reader. A long file read front to
  // back so keeps only its unread part resident.
  void done_with(std::size_t offset, std::size_t length);

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  BulkVector<unsigned char> copy_;
};

namespace impl {
bool run_bus_guarded(std::span<const unsigned char> range, void (*body)(void*), void* context);
}

// Runs body(), a read of the image, and returns true; a read past the end of
// a file cut short by another program while it was mapped (the kernel's bus
// error) ends body at once and returns false. body may throw (the guard is
// released on the way out), but between reads of the image it holds no
// object that needs destroying: a bus error skips the rest of body's frames.
template <class Body>
bool read_guarded(const FileImage& image, Body&& body) {
  if (!image.mapped()) {
    body();
    return true;
  }
  return impl::run_bus_guarded(
      image.bytes(), [](void* b) { (*static_cast<std::remove_reference_t<Body>*>(b))(); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace vesk
