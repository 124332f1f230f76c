// Tests of the shared text, integer-field and byte-order rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "base/bulk_vector.hpp"
#include "base/byte_order.hpp"
#include "base/fixed_text.hpp"
#include "base/integer_field.hpp"
#include "base/run_stop.hpp"

namespace vesk {
namespace {

TEST(FixedText, PadCutAndTrim) {
  EXPECT_EQ(fixed("AB", 4), "AB  ");
  EXPECT_EQ(fixed("ABCDEF", 4), "ABCD");
  std::string target(3, 'x');
  assign_fixed(target, "Q");
  EXPECT_EQ(target, "Q  ");
  EXPECT_EQ(trimmed("CRS1  SG    "), "CRS1  SG");
  EXPECT_EQ(trimmed("    "), "");
  // A typed line also loses the CR and NUL that macro files from elsewhere carry.
  EXPECT_EQ(rtrim(std::string_view("ab \r\0", 5), std::string_view(" \r\0", 3)), "ab");
  EXPECT_EQ(rtrim("ab \r"), "ab \r");
}

TEST(IntegerField, FortranIEditWithBlanksIgnored) {
  struct Case {
    const char* field;
    std::optional<long long> value;
  };
  for (const Case& c : {Case{"", 0}, Case{"   ", 0}, Case{"  42", 42}, Case{" - 4 2", -42}, Case{"+7", 7},
                        Case{"9223372036854775807", 9223372036854775807LL},
                        Case{"-9223372036854775808", -9223372036854775807LL - 1},
                        Case{"9223372036854775808", std::nullopt}, Case{"+", std::nullopt},
                        Case{"-", std::nullopt}, Case{"1-2", std::nullopt}, Case{"--1", std::nullopt},
                        Case{"1.0", std::nullopt}, Case{"\t1", std::nullopt}})
    EXPECT_EQ(read_integer_field(c.field), c.value) << '"' << c.field << '"';
}

TEST(ByteOrder, LittleEndianWords) {
  const unsigned char word[4] = {0x04, 0x03, 0x02, 0x01};
  const unsigned char minus_one[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(little_endian_word(word), 0x01020304u);
  EXPECT_EQ(little_endian_int(minus_one), -1);
  EXPECT_EQ(little_endian_float(one), 1.0f);
}

// Small blocks come from the heap, large ones from the kernel, the largest
// aligned for huge pages; all of them keep what is put in them, through
// growth and copies, and the elements given a value have it.
TEST(BulkVector, EveryBlockSizeKeepsItsValues) {
  for (const std::size_t n : {std::size_t{10}, impl::kBulkBlock / 4 + 3, impl::kHugeBlock / 4 + 5}) {
    BulkVector<float> v(n, 1.5f);
    EXPECT_EQ(v.front(), 1.5f);
    EXPECT_EQ(v.back(), 1.5f);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i);
    if (n * sizeof(float) >= impl::kHugeBlock) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % impl::kHugeBlock, 0u);
    }
    v.resize(2 * n, -2.0f);
    v.push_back(7.0f);
    const BulkVector<float> copy = v;
    ASSERT_EQ(copy.size(), 2 * n + 1);
    EXPECT_EQ(copy[n - 1], static_cast<float>(n - 1));
    EXPECT_EQ(copy[n], -2.0f);
    EXPECT_EQ(copy.back(), 7.0f);
  }
  BulkVector<std::int16_t> listed = {5, 6, 7};
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2], 7);
}

// Zeroed blocks of every kind read as zeros, also where the heap hands back
// a block that was just filled with something else.
TEST(BulkVector, ZeroedBlocksOfEverySizeHoldZeros) {
  for (const std::size_t n : {std::size_t{10}, impl::kBulkBlock / 4 - 1, impl::kBulkBlock / 4 + 3,
                              impl::kHugeBlock / 4 + 5}) {
    { BulkVector<float> dirty(n, 9.5f); }
    const BulkVector<float> v = zeroed_bulk<float>(n);
    ASSERT_EQ(v.size(), n);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; })) << n;
  }
}


// Arrays drawn from one arena: zeros in one block while it has room, the
// heap past it; a moved array keeps its block, a copy has its own, and the
// block outlives the arena's first owner.
TEST(BulkArena, ArraysShareTheBlockWhileItHasRoom) {
  for (const std::size_t n : {std::size_t{10}, impl::kHugeBlock / 8 + 5}) {
    auto arena = BulkArena::make(2 * BulkArena::room_for<float>(n));
    BulkVector<float> a = zeroed_bulk<float>(n, arena);
    BulkVector<int> b(n, BulkAllocator<int>(arena));
    BulkVector<float> c = zeroed_bulk<float>(n, arena);  // no room left
    EXPECT_TRUE(arena->holds(a.data()) && arena->holds(b.data())) << n;
    EXPECT_FALSE(arena->holds(c.data())) << n;
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(b.data()) - reinterpret_cast<std::uintptr_t>(a.data())) % 64, 0u);
    for (const auto* v : {&a, &c}) EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](float x) { return x == 0.0f; }));
    std::fill(b.begin(), b.end(), 7);
    const BulkVector<int> copy = b;
    EXPECT_FALSE(arena->holds(copy.data()));
    BulkVector<int> moved;
    moved = std::move(b);
    EXPECT_TRUE(arena->holds(moved.data()));
    arena.reset();
    moved.resize(2 * n, 3);  // grows off the arena, which stays while a.data() lies in it
    EXPECT_EQ(moved[n - 1], 7);
    EXPECT_EQ(moved.back(), 3);
    EXPECT_EQ(copy, BulkVector<int>(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(a.back(), 0.0f);
  }
}

// How a run ends as main sees it: its exit status, the stop line on standard
// error, and what the console is told.
TEST(RunToStop, EachEndGivesItsStatusAndStopLine) {
  struct Case {
    const char* name;
    std::function<void()> run;
    int status;
    const char* errors;
    const char* console;
  };
  const Case cases[] = {
      {"to the end", [] {}, 0, "STOP Done statement executed\n", ""},
      {"user's stop", [] { run_stop("", StopStatus::normal); }, 0, "", ""},
      {"failure", [] { run_stop("REDFMP"); }, 1, "STOP REDFMP statement executed\n", ""},
      {"out of memory", [] { throw std::bad_alloc(); }, 1, "STOP Out of memory statement executed\n",
       " *** ERROR - Not enough memory for this run ***\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    ::testing::internal::CaptureStderr();
    const int status = run_to_stop(c.run, "Done", console);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errors) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(console.str(), c.console) << c.name;
  }
}

}  // namespace
}  // namespace vesk
