/*
 * Exercises the record store through real files: each test writes a small experiment file, opens
 * it on a unit, goes through READEXP, WRITEXP or CLOSISAM, then checks the returned data, the raw
 * bytes or the console text. Opening does not attach a file; the first read or write does, so
 * damage and a full attachment table show up at that call. Reads share a cursor per attached file,
 * which a keyed read moves and a blank-key read advances, so the order of reads within a test
 * matters.
 */
#include "experiment/record_store.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/run_stop.hpp"
#include "support/case_names.hpp"
#include "support/test_support.hpp"

namespace vesk {
namespace {

using testing::exp_record;
using testing::file_bytes;
using testing::TempDir;
using testing::write_exp;

// The store keeps references to units and con, so both must be declared before it: members are
// destroyed in reverse order, and these two then outlive the store.
struct StoreFixture : ::testing::Test {
  TempDir dir;
  UnitTable units;
  std::ostringstream con;
  RecordStore store{units, con};

  // A failed assertion here leaves only this helper, and the calling test still runs on.
  void open(const std::vector<std::pair<std::string, std::string>>& recs, int unit = 11) {
    write_exp("T.EXP", recs);
    ASSERT_TRUE(store.open_file(unit, "T.EXP", true));
  }
  // Key is a copy because this overload may store a key back into it. Twelve blanks would turn the
  // call into a sequential read. A hit also moves the cursor that walk() and later blank-key reads
  // use.
  std::string read(std::string key, int unit = 11) {
    std::string data(68, ' ');
    return store.READEXP(unit, key, data) == 0 ? data : "<missing>";
  }
  // Sequential reads from the start: the keys in order, until status 1.
  std::vector<std::string> walk(int unit = 11) {
    // The first loop runs the cursor to its one miss, so the second starts at the lowest key
    // wherever earlier reads left it. The key must be blanked for each read, since the store
    // writes the found key into it and a non-blank key would be a keyed read. The bound of 100
    // ends the loop if status 1 never comes, and also limits walk() to files of fewer than 100
    // live records.
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) {  // to the end of the key order first
      std::string key(12, ' '), data(68, ' ');
      if (store.READEXP(unit, key, data) != 0) break;
    }
    for (int i = 0; i < 100; ++i) {
      std::string key(12, ' '), data(68, ' ');
      if (store.READEXP(unit, key, data) != 0) break;
      keys.push_back(key);
    }
    return keys;
  }
};

TEST_F(StoreFixture, EmptyFileReadsNothingAndFirstWriteIsRecordOne) {
  open({});
  EXPECT_EQ(read("ANYTHING    "), "<missing>");
  EXPECT_TRUE(walk().empty());
  store.WRITEXP(11, "KEY1", "hello");
  EXPECT_EQ(file_bytes("T.EXP"), exp_record("KEY1", "hello"));
}

TEST_F(StoreFixture, ReplaceKeepsRecordAppendGoesAfterLastInKeyOrder) {
  open({{"BBB", "two"}, {"AAA", "one"}, {"DDD", "four"}});
  store.WRITEXP(11, "BBB", "TWO");
  // CCC sorts between BBB and DDD but becomes record 4 on disk. Key order comes from the index,
  // not from the position in the file, which is why walk() still returns it third.
  store.WRITEXP(11, "CCC", "three");
  EXPECT_EQ(file_bytes("T.EXP"), exp_record("BBB", "TWO") + exp_record("AAA", "one") + exp_record("DDD", "four") +
                                     exp_record("CCC", "three"));
  EXPECT_EQ(read("CCC         ").substr(0, 5), "three");
  std::vector<std::string> expect = {"AAA         ", "BBB         ", "CCC         ", "DDD         "};
  EXPECT_EQ(walk(), expect);
}

TEST_F(StoreFixture, PrefixReadReturnsFirstMatchWithRestOfKey) {
  open({{"CRS1  ABC   ", "1.0"}, {"CRS1  ANGLES", "90.0"}, {"CRS2  ABC   ", "2.0"}});
  std::string data(68, ' ');
  // The six-character prefix matches two records and ABC sorts before ANGLES. Data starts just
  // after the prefix, so the six remaining key characters "ABC   " come before "1.0".
  ASSERT_EQ(store.READEXP(11, std::string_view("CRS1  "), data), 0);
  EXPECT_EQ(data.substr(0, 9), "ABC   1.0");
  ASSERT_EQ(store.READEXP(11, std::string_view("CRS3"), data), 1);
  // The buffer still held the previous hit, so this shows that a miss blanks it.
  EXPECT_EQ(data, std::string(68, ' '));
  // A short data buffer is cut, a long one padded.
  std::string small(4, 'x');
  store.READEXP(11, std::string_view("CRS2  ABC   "), small);
  EXPECT_EQ(small, "2.0 ");
}

TEST_F(StoreFixture, SequentialReadsFollowKeyedReadAndWrapAfterOneMiss) {
  open({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  read("B           ");
  std::string key(12, ' '), data(68, ' ');
  ASSERT_EQ(store.READEXP(11, key, data), 0);
  EXPECT_EQ(key, "C           ");
  // The last read stored "C" in key, so without blanking it this would be a keyed read that finds
  // C again.
  key.assign(12, ' ');
  EXPECT_EQ(store.READEXP(11, key, data), 1);
  key.assign(12, ' ');
  ASSERT_EQ(store.READEXP(11, key, data), 0);
  EXPECT_EQ(key, "A           ");
  // A failed keyed read leaves the cursor at the end: one miss, then the start.
  read("ZZZ         ");
  key.assign(12, ' ');
  EXPECT_EQ(store.READEXP(11, key, data), 1);
  key.assign(12, ' ');
  EXPECT_EQ(store.READEXP(11, key, data), 0);
}

TEST_F(StoreFixture, DeleteKeepsRecordNumberAndIsSkipped) {
  open({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  // The size of exactly 6 is part of the request: the same word in a 68-character buffer would be
  // an ordinary read.
  std::string del = "DELETE";
  ASSERT_EQ(store.READEXP(11, std::string_view("B   "), del), 0);
  EXPECT_EQ(read("B           "), "<missing>");
  EXPECT_EQ(walk(), (std::vector<std::string>{"A           ", "C           "}));
  // The deleted record is overwritten in place with a key of twelve tildes and blank data, so C
  // stays record 3 and the file keeps its 246 bytes.
  EXPECT_EQ(file_bytes("T.EXP"), exp_record("A", "a") + exp_record("~~~~~~~~~~~~", "") + exp_record("C", "c"));
  // Deleting what is not there is status 1 and changes nothing.
  std::string del2 = "DELETE";
  EXPECT_EQ(store.READEXP(11, std::string_view("Q"), del2), 1);
}

TEST_F(StoreFixture, DeletedAndBlankKeysInFileAreNotSearchedButAppendGoesAfterThem) {
  open({{"A", "a"}, {"~~~~~~~~~~~~", ""}, {"", "blank key"}});
  EXPECT_EQ(walk(), std::vector<std::string>{"A           "});
  store.WRITEXP(11, "B", "b");
  std::string bytes = file_bytes("T.EXP");
  // The two unsearchable records still occupy their places, so B becomes record 4 at byte 3 * 82 =
  // 246.
  ASSERT_EQ(bytes.size(), 4u * 82);
  EXPECT_EQ(bytes.substr(3 * 82), exp_record("B", "b"));
  EXPECT_EQ(walk(), (std::vector<std::string>{"A           ", "B           "}));
}

TEST_F(StoreFixture, DataOfSixtyEightFitsSixtyNineStops) {
  open({});
  // Trailing blanks are trimmed before the length check, so these 71 characters count as 68.
  store.WRITEXP(11, "K", std::string(68, 'x') + "   ");
  EXPECT_EQ(read("K           "), std::string(68, 'x'));
  try {
    store.WRITEXP(11, "K", std::string(69, 'y'));
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.text, " ***** PROGRAMMER error detected in WRITEXP *****");
  }
  EXPECT_EQ(con.str(),
            " *****  PROGRAMMER ERROR ****  String length greater than 68 characters\n"
            "\n The string length is  69\n"
            " KEYVAL : K           \n"
            " String : " + std::string(69, 'y') + "\n\n");
}

TEST_F(StoreFixture, ThirdAttachStops) {
  open({{"A", "a"}}, 11);
  write_exp("U.EXP", {{"A", "a"}});
  write_exp("V.EXP", {{"A", "a"}});
  ASSERT_TRUE(store.open_file(12, "U.EXP", false));
  ASSERT_TRUE(store.open_file(13, "V.EXP", false));
  // These reads attach units 11 and 12 and so fill both slots; open_file alone took none.
  read("A", 11);
  read("A", 12);
  EXPECT_TRUE(store.ISAMOPEN(12));
  try {
    read("A", 13);
    FAIL();
  } catch (const RunStop& s) {
    EXPECT_EQ(s.text, "Halt in STARTISAM");
  }
  EXPECT_EQ(con.str(), " *** ERROR *** No more ISAM style files can be opened\n");
  // Closing unit 12 frees a slot. Unit 13 stayed open through the failed attach, so the next read
  // attaches it without another open_file.
  store.CLOSISAM(12, "KEEP");
  EXPECT_FALSE(store.ISAMOPEN(12));
  EXPECT_EQ(read("A           ", 13).substr(0, 1), "a");
}

// Damaged files stop the run at attach time, before anything is written.
struct DamagedCase {
  const char* what;
  std::string bytes;
  const char* message;
  // Lets a failing case print its short name instead of its raw bytes, which run to megabytes for
  // the largest one.
  friend std::ostream& operator<<(std::ostream& o, const DamagedCase& c) { return o << c.what; }
};

class DamagedFile : public StoreFixture, public ::testing::WithParamInterface<DamagedCase> {};

// The inner block closes the stream, so all bytes are on disk before the store opens the file.
// Opening succeeds even for a damaged file; the first read attaches it and throws.
TEST_P(DamagedFile, StopsCleanlyAndLeavesFileAlone) {
  {
    std::ofstream f("T.EXP", std::ios::binary);
    f << GetParam().bytes;
  }
  ASSERT_TRUE(store.open_file(11, "T.EXP", true));
  EXPECT_THROW(read("A"), RunStop);
  EXPECT_NE(con.str().find(GetParam().message), std::string::npos) << con.str();
  EXPECT_EQ(file_bytes("T.EXP"), GetParam().bytes);
}

std::string many_records(int n) {
  std::string s;
  char key[16];
  for (int i = 0; i < n; ++i) {
    // One letter and eleven zero-padded digits fill the 12-byte key exactly, and the padding makes
    // key order equal numeric order: 5 gives K00000000005.
    std::snprintf(key, sizeof key, "K%011d", i);
    s += exp_record(key, "");
  }
  return s;
}

// The first case has 82 + 10 bytes, not a multiple of 82. The next two have 164 bytes, so they
// pass the length check and fail on the line ends. The last is one record over kCapacity.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(DamagedCase{"short last record", exp_record("A", "a") + "B    short", "whole number"},
                      DamagedCase{"binary junk", std::string(164, '\x01'), "does not end with CR LF"},
                      DamagedCase{"lf only", std::string("A") + std::string(80, ' ') + "\n" +
                                                 std::string("B") + std::string(80, ' ') + "\n",
                                  "does not end with CR LF"},
                      DamagedCase{"too many", many_records(30001), "at most 30000"}),
    [](const auto& info) { return testing::case_name(info.param.what); });

TEST_F(StoreFixture, FullFileRefusesANewRecordWithoutWriting) {
  {
    std::ofstream f("T.EXP", std::ios::binary);
    f << many_records(30000);
  }
  ASSERT_TRUE(store.open_file(11, "T.EXP", true));
  std::string before = file_bytes("T.EXP");
  // Replacing needs no new record and works at full capacity, while the new key would be record
  // 30001. Only sizes are compared below because this write changes the contents.
  store.WRITEXP(11, "K00000000005", "replaced in place is fine");
  EXPECT_THROW(store.WRITEXP(11, "NEW", "x"), RunStop);
  EXPECT_EQ(file_bytes("T.EXP").size(), before.size());
}

}  // namespace
}  // namespace vesk
