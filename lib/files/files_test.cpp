// Files written whole and files written by one run at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/file_lock.hpp"
#include "files/pending_file.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::TempDir;

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(PendingFile, TargetAppearsOnlyWhenCommitted) {
  TempDir dir;
  std::ofstream("MAP.DN6") << "old";
  PendingFile pending("MAP.DN6");
  ASSERT_TRUE(pending.created());
  // Hidden, beside the target, with the target's extension at the end.
  const fs::path temp(pending.path());
  EXPECT_EQ(temp.extension(), ".DN6");
  EXPECT_EQ(temp.filename().string().rfind(".MAP_", 0), 0u) << temp;
  EXPECT_EQ(temp.parent_path(), fs::path());
  std::ofstream(pending.path()) << "new";
  EXPECT_EQ(file_bytes("MAP.DN6"), "old");
  ASSERT_TRUE(pending.commit());
  EXPECT_EQ(file_bytes("MAP.DN6"), "new");
  EXPECT_EQ(entries("."), 1u);
  // Readable by others as any new file of the run, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status("MAP.DN6").permissions()) & 0777, 0666 & ~mask);
}

TEST(PendingFile, UncommittedOrFailedLeavesTheTargetAsItWas) {
  TempDir dir;
  std::ofstream("A.EPS") << "old";
  { PendingFile("A.EPS"); }  // a run stop before the file was complete
  {
    PendingFile pending("A.EPS");
    std::ofstream(pending.path()) << "half";
    pending.discard();
  }
  EXPECT_EQ(entries("."), 1u);
  EXPECT_EQ(file_bytes("A.EPS"), "old");
  // The finished file cannot take its name: the temporary goes too.
  fs::create_directories("B.EPS/inside");
  PendingFile blocked("B.EPS");
  ASSERT_TRUE(blocked.created());
  EXPECT_FALSE(blocked.commit());
  EXPECT_EQ(entries("."), 2u);
  // Two writers of one target never share a temporary.
  PendingFile one("C.PNG"), two("C.PNG");
  EXPECT_NE(one.path(), two.path());
  EXPECT_FALSE(PendingFile("no/such/dir/D.PNG").created());
}

TEST(FileLock, SecondWriterGetsTheNextFreeName) {
  TempDir dir;
  std::ofstream("NACL.PS") << "first run's pages";
  FileLock first, second, third;
  EXPECT_EQ(lock_free_name("NACL.PS", first), "NACL.PS");
  EXPECT_EQ(file_bytes("NACL.PS"), "first run's pages") << "taking the lock empties nothing";
  EXPECT_EQ(lock_free_name("NACL.PS", second), "NACL_2.PS");
  EXPECT_EQ(lock_free_name("NACL.PS", third), "NACL_3.PS");
  second.release();
  FileLock fourth;
  EXPECT_EQ(lock_free_name("NACL.PS", fourth), "NACL_2.PS");
  EXPECT_EQ(numbered_name("maps/A.B.HGL", 12), "maps/A.B_12.HGL");
}

TEST(FileLock, ACrashedRunLeavesNoLock) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock held;
    const bool locked = held.try_lock("NACL.HGL") == FileLock::Result::kLocked;
    (void)!write(ready[1], locked ? "L" : "F", 1);
    pause();  // killed while it holds the file
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'L');
  FileLock mine;
  EXPECT_EQ(mine.try_lock("NACL.HGL"), FileLock::Result::kHeldElsewhere);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.try_lock("NACL.HGL"), FileLock::Result::kLocked);
  close(ready[0]);
  close(ready[1]);
  FileLock nowhere;
  EXPECT_EQ(nowhere.try_lock("no/such/dir/X.PS"), FileLock::Result::kFailed);
  EXPECT_EQ(lock_free_name("no/such/dir/X.PS", nowhere), "no/such/dir/X.PS");
  EXPECT_FALSE(nowhere.held());
}

}  // namespace
}  // namespace vesk
