/*
 * Exercises qz_Vector, a view of equal-sized elements over a heap block, and the byte buffer and
 * cursor beside it. The block belongs to a holder variable; several vectors may watch one holder,
 * and a resize through one must show in the others. A test that owns a holder resizes to 0 at the
 * end, which frees the block. Misuse ends the process, so the fault tests run in a child and
 * compare the message in system.err.
 */
#include "qzlib/Qz_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qzlib/error.h"
#include "test_support.h"

namespace {

// A list of one-letter elements over its own holder.
struct Letters {
  // Must be declared before v, whose initializer takes its address and reads through it.
  HeapBlock holder = nullptr;
  qz_Vector v{&holder, 1};
  explicit Letters(const char* text) {
    // Append copies one element from the pointer, here a single character, so the terminating zero
    // is not stored.
    for (const char* c = text; *c; ++c) v.Append(c);
  }
  // Frees the block while the holder still exists; destroying the vector alone does not.
  ~Letters() { v.Resize(0); }
  // Data() is null for an empty vector, so no string is built from it.
  std::string Text() const { return v.Count() ? std::string(static_cast<const char*>(v.Data()), v.Count()) : ""; }
};

}  // namespace

TEST(QzVector, VectorsOnOneHolderSeeEveryResize) {
  HeapBlock holder = nullptr;
  qz_Vector a(&holder, 12);
  qz_Vector b(&holder, 12);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Data(), nullptr);

  char element[12] = "eleven char";
  a.Append(element);
  ASSERT_NE(holder, nullptr);
  int32_t bytes = 0;
  HeapBlockData(holder, &bytes);
  EXPECT_EQ(bytes, 12) << "no spare capacity: the block holds exactly the elements";
  EXPECT_EQ(b.Count(), 1u);
  EXPECT_EQ(b.Data(), a.Data());
  EXPECT_STREQ(static_cast<const char*>(b.At(0)), "eleven char");

  {
    // A vector constructed later over the same holder views the same block.
    qz_Vector c(&holder, 4);
    // Each vector counts in its own element size: 12 bytes are three elements of 4.
    EXPECT_EQ(c.Count(), 3u);
    c.Resize(6);  // 24 bytes: the 12-byte vectors now see two elements
  }
  EXPECT_EQ(a.Count(), 2u);
  EXPECT_EQ(b.Count(), 2u);

  b.Resize(0);
  EXPECT_EQ(holder, nullptr) << "resize to 0 frees the block and empties the holder";
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(QzVector, EditsKeepTheOrderOfTheOtherElements) {
  // Move takes the target index first and the source second: Move(2, 0) carries A from 0 to 2. Cut
  // takes the first index and a count. InsertAt accepts an index equal to the count, which
  // appends, and the fill element of Resize is used only for growth.
  struct Case {
    const char* before;
    void (*edit)(qz_Vector&);
    const char* after;
  } cases[] = {
      {"ABCD", [](qz_Vector& v) { v.Move(2, 0); }, "BCAD"},
      {"ABCD", [](qz_Vector& v) { v.Move(0, 2); }, "CABD"},
      {"ABCD", [](qz_Vector& v) { v.Move(1, 1); }, "ABCD"},
      {"ABCD", [](qz_Vector& v) { v.Swap(0, 3); }, "DBCA"},
      {"ABCD", [](qz_Vector& v) { v.InsertAt("x", 4); }, "ABCDx"},
      {"ABCD", [](qz_Vector& v) { v.InsertAt("x", 1); }, "AxBCD"},
      {"ABCD", [](qz_Vector& v) { v.RemoveAt(0); }, "BCD"},
      {"ABCD", [](qz_Vector& v) { v.RemoveAt(3); }, "ABC"},
      {"ABCD", [](qz_Vector& v) { v.Cut(1, 2); }, "AD"},
      {"ABCD", [](qz_Vector& v) { v.Cut(2, 2); }, "AB"},
      {"AB", [](qz_Vector& v) { v.AppendN("xyz", 3); }, "ABxyz"},
      {"AB", [](qz_Vector& v) { v.Resize(4, "-"); }, "AB--"},
      {"ABCD", [](qz_Vector& v) { v.Resize(2, "-"); }, "AB"},
  };
  for (const Case& c : cases) {
    Letters list(c.before);
    c.edit(list.v);
    EXPECT_EQ(list.Text(), c.after) << c.before << " -> " << c.after;
  }
}

TEST(QzVector, CuttingEverythingFreesTheBlock) {
  Letters list("ABC");
  list.v.Cut(0, 3);
  EXPECT_EQ(list.v.Count(), 0u);
  EXPECT_EQ(list.holder, nullptr);
}

TEST(QzVector, ElementsOfTheVectorItselfCanBeAddedAgain) {
  // The element handed in lies in the block that the growth moves.
  HeapBlock holder = nullptr;
  qz_Vector v(&holder, 64);
  char first[64];
  std::memset(first, 'q', sizeof first);
  v.Append(first);
  // Enough growth to make a moved block likely, so a source pointer that is not followed to the
  // new place would copy stale bytes.
  for (int i = 0; i < 200; ++i) v.Append(v.At(0));
  // Here the source is also shifted by the insertion itself, not only by the growth.
  v.InsertAt(v.At(5), 0);
  v.Resize(v.Count() + 50, v.At(1));
  for (uint32_t i = 0; i < v.Count(); ++i) ASSERT_EQ(std::memcmp(v.At(i), first, 64), 0) << i;
  v.Resize(0);
}

TEST(QzVector, ABlockWithoutAWholeElementIsGrownNotReplaced) {
  HeapBlock holder = HeapAllocBlock(3);
  std::memcpy(HeapBlockData(holder), "abc", 3);
  qz_Vector v(&holder, 8);
  // 3 / 8 gives no whole element, so the vector looks empty although its holder has a block.
  EXPECT_EQ(v.Count(), 0u);
  EXPECT_EQ(v.Data(), nullptr);
  v.Resize(1);
  // The old bytes survive, so the block was grown in place of a new one.
  EXPECT_EQ(std::memcmp(v.At(0), "abc", 3), 0);
  v.Resize(0);
  EXPECT_EQ(holder, nullptr);
}

TEST(QzVector, AttachedVectorsWorkInPlace) {
  int32_t values[4] = {40, 10, 30, 20};
  // An attached vector has no holder: it works on the caller's array, which must outlive it and
  // cannot be resized through it.
  qz_Vector v = qz_Vector::Attach(values, 4, sizeof(int32_t));
  v.Sort([](const void* a, const void* b) { return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b); });
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[3], 40);
  *static_cast<int32_t*>(v.At(1)) = 25;
  EXPECT_EQ(values[1], 25);
  qz_Vector empty = qz_Vector::Attach(values, 0, 4);
  EXPECT_EQ(empty.Data(), nullptr);
}

TEST(QzVector, Searches) {
#pragma pack(push, 1)
  // Packed, so the fields lie at 0, 1, 3 and 7 and the size is 10. The searches below pass these
  // offsets as numbers and depend on this layout.
  struct Row {
    uint8_t tag;
    uint16_t code;
    uint32_t id;
    char name[3];
  };
#pragma pack(pop)
  static_assert(sizeof(Row) == 10);
  Row rows[] = {{1, 500, 7, "ab"}, {2, 300, 9, "cd"}, {3, 100, 11, "ef"}, {4, 300, 13, "gh"}};
  qz_Vector v = qz_Vector::Attach(rows, 4, sizeof(Row));

  uint16_t code = 300;
  uint32_t id = 11;
  // The arguments are the value, its size in bytes and its offset in the element. Rows 1 and 3
  // both hold 300, and the first match is returned.
  EXPECT_EQ(v.FindValue(&code, 2, 1), 1);
  EXPECT_EQ(v.FindValue(&id, 4, 3), 2);
  // Three bytes take in the terminating zero of the name.
  EXPECT_EQ(v.FindValue("gh", 3, 7), 3);
  EXPECT_EQ(v.FindValue("zz", 3, 7), -1);

  // The key comes first and the element second; any result but zero means a match.
  auto tagIs = [](const void* key, const void* e) { return int(static_cast<const Row*>(e)->tag == *static_cast<const int*>(key)); };
  int tag = 4;
  EXPECT_EQ(v.FindIf(&tag, tagIs), 3);
  tag = 9;
  EXPECT_EQ(v.FindIf(&tag, tagIs), -1);

  EXPECT_EQ(v.IndexOfPointer(&rows[2]), 2);
  EXPECT_EQ(v.IndexOfPointer(&rows[2].code), 2) << "a pointer into an element names that element";
  // One past the last element does not belong to the vector.
  EXPECT_EQ(v.IndexOfPointer(rows + 4), -1);
  EXPECT_EQ(v.IndexOfPointer(nullptr), -1);

  // Sorting from index 1 leaves the first row in place.
  auto byCode = [](const void* a, const void* b) {
    return int(static_cast<const Row*>(a)->code) - int(static_cast<const Row*>(b)->code);
  };
  // The codes 500, 300, 100, 300 become 500, 100, 300, 300. BSearch needs this order, so it must
  // be given the same comparison and the same start index.
  v.Sort(byCode, 1);
  EXPECT_EQ(int(rows[0].code), 500);
  EXPECT_EQ(int(rows[1].code), 100);
  // The comparison reads the key as a Row, so a whole row is passed with only the code filled in.
  Row key{};
  key.code = 100;
  EXPECT_EQ(v.BSearch(&key, byCode, 1), &rows[1]);
  key.code = 500;
  EXPECT_EQ(v.BSearch(&key, byCode, 1), nullptr) << "the search starts at the given index";

  HeapBlock none = nullptr;
  qz_Vector empty(&none, 4);
  EXPECT_EQ(empty.BSearch(&key, byCode), nullptr);
}

// Runs an action that must end the process and checks the start of the message it leaves. The
// action is a plain function pointer, so each case builds its own vector and captures nothing.
class QzVectorFault : public ErrorFolderTest {
 protected:
  void ExpectFault(void (*act)(), const std::string& message) {
    SetErrorFolder(folder_.string());
    // Removed first, so a message from an earlier case cannot satisfy the check.
    std::filesystem::remove(folder_ / "system.err");
    EXPECT_EXIT(act(), ::testing::ExitedWithCode(1), "");
    std::string err = Read("system.err");
    EXPECT_EQ(err.rfind(message + "\nФайл дампа: ", 0), 0u) << FirstLine(err);
  }
  // Shortens the failure output; without a line end the whole text is returned.
  static std::string FirstLine(const std::string& err) { return err.substr(0, err.find('\n')); }
};

TEST_F(QzVectorFault, BadIndicesAndCountsStopTheProgram) {
  // For a list of four the valid indices are 0 to 3. Cut reports its range as first..last, so 2
  // with a count of 3 gives 2..4, and 1 with a count of 0 gives 1..0. The attached case reports
  // the size it would have needed, 2 + 1 = 3.
  struct Case {
    void (*act)();
    const char* message;
  } cases[] = {
      {[] { Letters l("ABCD"); l.v.At(4); }, "Сбой системы: qz_Vector/[] val=4 "},
      {[] { Letters l("ABCD"); l.v.InsertAt("x", 5); }, "Сбой системы: qz_Vector/[] val=5 "},
      {[] { Letters l("ABCD"); l.v.RemoveAt(4); }, "Сбой системы: qz_Vector/[] val=4 "},
      {[] { Letters l("ABCD"); l.v.Move(0, 7); }, "Сбой системы: qz_Vector/[] val=7 "},
      {[] { Letters l("ABCD"); l.v.Cut(1, 0); }, "Сбой системы: qz_Vector/cut 1..0 from 0..3 "},
      {[] { Letters l("ABCD"); l.v.Cut(2, 3); }, "Сбой системы: qz_Vector/cut 2..4 from 0..3 "},
      {[] { Letters l("ABCD"); l.v.AppendN("x", 0); }, "Сбой системы: qz_Vector/append 0 items "},
      {[] { Letters l("ABCD"); l.v.Sort([](const void*, const void*) { return 0; }, 4); },
       "Сбой системы: qz_Vector/[] val=4 "},
      {[] {
         int32_t buffer[2] = {};
         qz_Vector v = qz_Vector::Attach(buffer, 2, 4);
         v.Append(buffer);
       },
       "Сбой системы: qz_Vector/resize (attached) val=3 "},
  };
  for (const Case& c : cases) ExpectFault(c.act, c.message);
}

TEST_F(QzVectorFault, SizesBeyondAHeapBlockStopBeforeAnyAllocation) {
  // 65536 elements of 65536 bytes: 2^32 bytes, which wraps to 0 in 32 bits.
  ExpectFault(
      [] {
        HeapBlock holder = nullptr;
        qz_Vector v(&holder, 65536);
        v.Resize(65536);
      },
      "Сбой системы: qz_Vector/resize (size overflow) val=65536 ");
  // 2^20 * 2^11 = 2^31 bytes: this fits in 32 unsigned bits but is one more than a signed 32-bit
  // size can hold.
  ExpectFault(
      [] {
        HeapBlock holder = nullptr;
        qz_Vector v(&holder, 1 << 20);
        v.Resize(2048);
      },
      "Сбой системы: qz_Vector/resize (size overflow) val=2048 ");
}

TEST_F(QzVectorFault, TwoOwnersOfOneBlockAreLoggedOnce) {
  SetErrorFolder(folder_.string());
  // A failed expectation in the child would not reach the parent, so the count is passed on as the
  // exit code. The second holder is set again before the last Append, because the growth before it
  // may have moved the block.
  EXPECT_EXIT(
      {
        HeapBlock first = nullptr;
        qz_Vector a(&first, 4);
        a.Append("abc");
        HeapBlock second = first;  // a second owner of the same block
        qz_Vector b(&second, 4);
        a.Append("def");
        second = first;
        a.Append("ghi");
        std::exit(a.Count() == 3 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "Внутренняя (грубая) ошибка "), 1u) << "the same text is written once per run";
  EXPECT_NE(log.find("++++Stack"), std::string::npos);
  // The repeated fault adds no second dump either.
  EXPECT_EQ(CountDumps(), 1);
}

TEST(ByteBuffer, GrowsToTheUsedLengthPlusOne) {
  ByteBuffer buffer(HeapAllocBlock(4));
  // 2 of 4 bytes are used, so the block stays as it is.
  buffer.Append("ab", 2);
  EXPECT_EQ(buffer.Capacity(), 4u);
  buffer.Append("cd", 2);  // reaches the capacity
  EXPECT_EQ(buffer.Capacity(), 5u);
  // QZ_memcpy stops the program for a length of 0, so an empty append must end before it gets
  // there.
  buffer.Append("", 0);
  buffer.Append("efghij", 6);
  // 4 + 6 = 10 bytes are used and one more is kept, with no further reserve.
  EXPECT_EQ(buffer.Capacity(), 11u);
  EXPECT_EQ(buffer.Used(), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Data()), buffer.Used()), "abcdefghij");
  // Detach hands the block to the caller, who has to free it; the buffer is empty afterwards.
  HeapBlock block = buffer.Detach();
  EXPECT_EQ(buffer.Used(), 0u);
  HeapFreeBlock(block);
}

class ByteFault : public ErrorFolderTest {};

TEST_F(ByteFault, ABufferWithoutABlockAndAnOverrunCursorStop) {
  SetErrorFolder(folder_.string());
  // A buffer without a block has no target to copy to, and the null check of QZ_memcpy is what
  // stops it.
  EXPECT_EXIT({ ByteBuffer b; b.Append("x", 1); }, ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.err").rfind("Сбой системы:#\"QZ_memcpy\"=> ", 0), 0u);

  std::filesystem::remove(folder_ / "system.err");
  // Skipping exactly to the end is allowed; 5 of 4 bytes goes one too far.
  EXPECT_EXIT({ const char d[4] = {}; ByteCursor c(d, 4); c.Skip(5); }, ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.err").rfind("Сбой системы:#\"Выход за размер\"=> ", 0), 0u);
}

TEST(ByteCursor, SkipsAndExhausts) {
  const char data[6] = "abcde";
  ByteCursor c(data, 5);
  c.Skip(0);
  EXPECT_EQ(c.Remaining(), 5u);
  c.Skip(2);
  EXPECT_EQ(*c.Position(), 'c');
  EXPECT_EQ(c.Remaining(), 3u);
  c.Skip(3);
  EXPECT_TRUE(c.Exhausted());
  // At the end the position is null and not one past the data, so Exhausted has to be asked before
  // reading.
  EXPECT_EQ(c.Position(), nullptr);
  EXPECT_EQ(c.Remaining(), 0u);
}
