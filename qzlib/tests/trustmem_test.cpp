/*
 * Tests the checked copy functions against the plain ones and the heap blocks that carry their own
 * size. A copy with a bad size or a null pointer ends the process, so those cases run in a child
 * process and are judged by the text in system.err. Block failures, by contrast, come back as null
 * and leave the decision to the caller.
 */
#include "qzlib/QZ_TrustMem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qzlib/error.h"
#include "test_support.h"

TEST(TrustMem, CopiesEqualPlainCopiesForEveryTailLength) {
  const char source[] = "abcdefghijklmnop";
  for (uint32_t n = 1; n <= 16; ++n) {
    char a[17] = {}, b[17] = {};
    QZ_memcpy(a, source, n);
    std::memcpy(b, source, n);
    // All 17 bytes are compared, so a write past n would also show, as the rest must still be
    // zero.
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << n;
  }
}

TEST(TrustMem, MoveHandlesOverlapBothWays) {
  char up[] = "0123456789";
  // Source and target share four bytes. Copying upwards from the front would overwrite "2345"
  // before it was read; the second move needs the opposite direction.
  QZ_memmove(up + 2, up, 6);
  EXPECT_STREQ(up, "0101234589");
  char down[] = "0123456789";
  QZ_memmove(down, down + 2, 6);
  EXPECT_STREQ(down, "2345676789");
}

class TrustMemFatal : public ErrorFolderTest {};

// Each bad copy ends the process with 1 and names the copy and the place of
// the check in system.err, with the dump line and both time lines.
TEST_F(TrustMemFatal, BadCopiesStopTheProgram) {
  SetErrorFolder(folder_.string());
  char buffer[8] = {};
  struct Case {
    const char* name;
    void (*run)(char*);
  } cases[] = {
      {"\"QZ_memcpy\"", [](char* b) { QZ_memcpy(b, b + 4, 0); }},
      {"\"QZ_memcpy\"", [](char* b) { QZ_memcpy(b, b + 4, 0x80000000u); }},
      {"\"QZ_memcpy\"", [](char* b) { QZ_memcpy(b, nullptr, 4); }},
      {"\"QZ_memmove\"", [](char* b) { QZ_memmove(nullptr, b, 4); }},
      {"\"QZ_memmove\"", [](char* b) { QZ_memmove(b, b + 1, 0xFFFFFFFFu); }},
  };
  for (const auto& c : cases) {
    // Removed for each case, so a message from the case before cannot pass for this one.
    std::filesystem::remove(folder_ / "system.err");
    EXPECT_EXIT({ InstallCrashHandlers(); c.run(buffer); }, ::testing::ExitedWithCode(1), "");
    std::string err = Read("system.err");
    std::string head = std::string("Сбой системы:#") + c.name + "=> ";
    ASSERT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find("QZ_TrustMem.cpp : "), std::string::npos) << err;
    EXPECT_NE(err.find("\nФайл дампа: " + folder_.string()), std::string::npos);
    EXPECT_NE(err.find("\n\n\nВремя системное   = "), std::string::npos);
    EXPECT_NE(err.find("Время программное = "), std::string::npos);
    EXPECT_EQ(CountOf(err, head), 2u) << "the message stands before and after the time lines";
  }
  // Nothing was moved before the checks failed: the parent's buffer is intact.
  for (char b : buffer) EXPECT_EQ(b, 0);
}

TEST(HeapBlock, AllocDataAndRealloc) {
  EXPECT_EQ(HeapAllocBlock(0), nullptr);
  int32_t size = -1;
  EXPECT_EQ(HeapBlockData(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0);

  HeapBlock b = HeapAllocBlock(6);
  ASSERT_NE(b, nullptr);
  char* data = static_cast<char*>(HeapBlockData(b, &size));
  EXPECT_EQ(size, 6);
  // The size lies in the 4 bytes before the data.
  EXPECT_EQ(data, reinterpret_cast<char*>(b) + 4);
  std::memcpy(data, "abcdef", 6);

  b = HeapReallocBlock(b, 100);
  ASSERT_NE(b, nullptr);
  // Enlarging may move the block, so the data pointer must be fetched again.
  data = static_cast<char*>(HeapBlockData(b, &size));
  EXPECT_EQ(size, 100);
  EXPECT_EQ(std::memcmp(data, "abcdef", 6), 0);

  // Unlike realloc in C, a null block is not a request for a new one.
  EXPECT_EQ(HeapReallocBlock(nullptr, 4), nullptr);
  EXPECT_EQ(HeapReallocBlock(b, 0), nullptr);  // frees
}

TEST(HeapBlock, FailedEnlargementKeepsTheOldBlock) {
  HeapBlock b = HeapAllocBlock(3);
  ASSERT_NE(b, nullptr);
  std::memcpy(HeapBlockData(b), "xyz", 3);
  // Null here means the old block still belongs to the caller. Assigning the result straight to b
  // would lose it.
  EXPECT_EQ(HeapReallocBlock(b, 0x80000000u), nullptr);
  int32_t size = 0;
  EXPECT_EQ(std::memcmp(HeapBlockData(b, &size), "xyz", 3), 0);
  EXPECT_EQ(size, 3);
  HeapFreeBlock(b);
}
