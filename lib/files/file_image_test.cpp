// Tests of whole-file images: mapped or read, and reads of a file cut short while it is mapped.
#include "files/file_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A scratch file of three pages and a bit, each byte its offset modulo 251,
// open read-write so that a test can cut it short.
class ScratchFile {
 public:
  ScratchFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesk-image-XXXXXX").string();
    fd_ = ::mkstemp(tmpl.data());
    path_ = tmpl;
    for (std::size_t i = 0; i < kSize; ++i) bytes_.push_back(static_cast<unsigned char>(i % 251));
    EXPECT_EQ(::write(fd_, bytes_.data(), kSize), static_cast<ssize_t>(kSize));
  }
  ~ScratchFile() {
    ::close(fd_);
    std::filesystem::remove(path_);
  }
  static constexpr std::size_t kSize = 3 * 4096 + 100;
  int fd() const { return fd_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::vector<unsigned char> bytes_;
};

std::vector<unsigned char> copy_of(const FileImage& image) {
  return {image.bytes().begin(), image.bytes().end()};
}

TEST(FileImage, MappedReadAndLoadedImagesHoldTheFilesBytes) {
  ScratchFile f;
  FileImage image;
  ASSERT_TRUE(image.map(f.fd(), ScratchFile::kSize));
  EXPECT_TRUE(image.mapped());
  EXPECT_EQ(copy_of(image), f.bytes());
  // Pages given back are read again from the file.
  image.done_with(0, ScratchFile::kSize);
  image.bring_in(4096, 4096);
  EXPECT_EQ(copy_of(image), f.bytes());

  ASSERT_TRUE(image.read(f.fd(), ScratchFile::kSize));
  EXPECT_FALSE(image.mapped());
  EXPECT_EQ(copy_of(image), f.bytes());

  ASSERT_TRUE(image.load(f.fd(), 5000));
  EXPECT_TRUE(image.mapped());
  EXPECT_EQ(copy_of(image), std::vector<unsigned char>(f.bytes().begin(), f.bytes().begin() + 5000));
  image.release();
  EXPECT_TRUE(image.bytes().empty());
}

TEST(FileImage, WhereAMappingIsRefusedTheFileIsRead) {
  ScratchFile f;
  FileImage image;
  // A file of no length cannot be mapped; it loads as no bytes.
  EXPECT_FALSE(image.map(f.fd(), 0));
  EXPECT_TRUE(image.load(f.fd(), 0));
  EXPECT_TRUE(image.bytes().empty());
  // A pipe can be neither mapped nor read at an offset; a file ending early is a failed read.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_FALSE(image.load(pipe_ends[0], 16));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_FALSE(image.read(f.fd(), ScratchFile::kSize + 1));
  EXPECT_TRUE(image.bytes().empty());
}

// The sum of the image's bytes from offset on: a read of every page there.
unsigned sum_from(const FileImage& image, std::size_t offset) {
  unsigned sum = 0;
  for (std::size_t i = offset; i < image.bytes().size(); ++i) sum += image.bytes()[i];
  return sum;
}

TEST(FileImage, FileCutShortWhileMappedEndsTheGuardedReadNotTheRun) {
  ScratchFile f;
  FileImage image;
  ASSERT_TRUE(image.map(f.fd(), ScratchFile::kSize));
  unsigned sum = 0;
  EXPECT_TRUE(read_guarded(image, [&] { sum = sum_from(image, 0); }));
  EXPECT_GT(sum, 0u);
  // Another program cuts the file to one page: reading the rest of the
  // mapping raises a bus error, which the guard turns into false.
  ASSERT_EQ(::ftruncate(f.fd(), 4096), 0);
  EXPECT_FALSE(read_guarded(image, [&] { sum = sum_from(image, 0); }));
  // The page still in the file reads as before, and the guard can be used again.
  EXPECT_TRUE(read_guarded(image, [&] { sum = image.bytes()[4095]; }));
  EXPECT_EQ(sum, 4095u % 251u);
  EXPECT_FALSE(read_guarded(image, [&] { sum = sum_from(image, 2 * 4096); }));
  // What the guarded read throws passes through it.
  EXPECT_THROW(read_guarded(image, [] { throw std::runtime_error("stop"); }), std::runtime_error);
  EXPECT_FALSE(read_guarded(image, [&] { sum = sum_from(image, 4096); }));
}

}  // namespace
}  // namespace vesk
