// The control-panel extension records in their stored form: the tree's
// layout, texts, the round trip and the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "movement/InitialState.h"
#include "qzlib/ByteImage.h"

namespace {

PultExtNode Node(const std::string& name, int32_t first) {
  PultExtNode n;
  n.name = name;
  n.first = first;
  return n;
}

std::string Bytes(const PultExtEntry& e) {
  qz::ByteWriter out;
  WritePultExtEntry(out, e);
  return out.Take();
}

// Fields 1 to 15 of a node with empty texts: 4 texts of 5 bytes, 7 numbers
// of 4 bytes and 4 floats of 8.
constexpr size_t kFields = 4 * 5 + 7 * 4 + 4 * 8;

// A node with two children, the first of which has one child: the node's
// fields, 2, the first child's fields, 1, the grandchild's fields, 0, the
// second child's fields, 0.
TEST(PultExtRecords, TheTreeIsWrittenDepthFirstWithItsChildCounts) {
  PultExtEntry e;
  e.node = Node("", 10);
  PultExtNode first = Node("", 11);
  first.children.push_back(Node("", 12));
  e.node.children = {first, Node("", 13)};
  const std::string bytes = Bytes(e);
  ASSERT_EQ(bytes.size(), 5 + 4 * (kFields + 4));
  qz::ByteReader r(bytes);
  r.Skip(5);  // the empty header
  for (const auto& [first, count] : {std::pair{10, 2u}, {11, 1u}, {12, 0u}, {13, 0u}}) {
    r.Skip(10);  // name and second text
    EXPECT_EQ(r.I32(), first);
    r.Skip(kFields - 14);
    EXPECT_EQ(r.U32(), count) << first;
  }
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.Has(1));
}

TEST(PultExtRecords, AnEmptyTextIsLengthOneAndAZero) {
  PultExtEntry e;
  e.header = "";
  const std::string bytes = Bytes(e);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\x00\x00\x00\x00", 5));
  PultExtEntry named;
  named.header = "P1";
  EXPECT_EQ(Bytes(named).substr(0, 7), std::string("\x03\x00\x00\x00P1\x00", 7));
}

TEST(PultExtRecords, EveryFieldComesBackAndTheBufferIsNeverOverrun) {
  PultExtEntry e;
  e.header = "Пульт";
  e.node = Node("12(ДСП)", -7);
  e.node.second = "второй";
  SetPultExtRect(e.node, 10.5, 200, 110.5, 20);
  e.node.values8[0] = 1, e.node.values8[1] = -2;
  e.node.third = "третий";
  e.node.values11[0] = 3, e.node.values11[1] = 4;
  e.node.fourth = std::string("с\0нулём", sizeof("с\0нулём") - 1);
  e.node.values14[0] = INT32_MIN, e.node.values14[1] = INT32_MAX;
  e.node.children = {Node("12", 1)};
  const size_t size = Bytes(e).size();

  std::vector<uint8_t> buffer(size + 8, 0xEE);
  size_t capacity = size;
  EXPECT_FALSE(PultExtToBuffer(e, buffer.data(), capacity)) << "the capacity equal to the size is too small";
  EXPECT_EQ(capacity, size) << "the size needed";
  EXPECT_EQ(buffer[0], 0xEE) << "nothing written";
  capacity = size + 1;
  ASSERT_TRUE(PultExtToBuffer(e, buffer.data(), capacity));
  EXPECT_EQ(capacity, size);
  EXPECT_EQ(buffer[size], 0xEE) << "not a byte beyond the entry";

  PultExtEntry back;
  ASSERT_TRUE(PultExtFromBuffer(back, buffer.data(), size));
  EXPECT_EQ(back.header, e.header);
  EXPECT_EQ(back.node.name, e.node.name);
  EXPECT_EQ(back.node.second, e.node.second);
  EXPECT_EQ(back.node.first, -7);
  EXPECT_EQ(back.node.left, 10.5);
  EXPECT_EQ(back.node.top, 20);
  EXPECT_EQ(back.node.height, 180);
  EXPECT_EQ(back.node.width, 100);
  EXPECT_EQ(back.node.values8[1], -2);
  EXPECT_EQ(back.node.third, e.node.third);
  EXPECT_EQ(back.node.values11[1], 4);
  EXPECT_EQ(back.node.fourth, e.node.fourth) << "a zero inside a text is kept";
  EXPECT_EQ(back.node.values14[0], INT32_MIN);
  ASSERT_EQ(back.node.children.size(), 1u);
  EXPECT_EQ(back.node.children[0].name, "12");
  // Every cut of the bytes is refused.
  for (size_t cut = 0; cut < size; ++cut) EXPECT_FALSE(PultExtFromBuffer(back, buffer.data(), cut)) << cut;
}

TEST(PultExtRecords, ARectangleNeedsItsSidesInOrder) {
  struct Case {
    double left, bottom, right, top;
    bool set;
  };
  for (const Case c : {Case{0, 10, 10, 0, true}, Case{10, 10, 10, 0, false}, Case{0, 0, 10, 0, false},
                       Case{20, 10, 10, 0, false}, Case{0, 5, 10, 8, false}}) {
    PultExtNode n;
    n.left = n.top = n.height = n.width = -1;
    SetPultExtRect(n, c.left, c.bottom, c.right, c.top);
    EXPECT_EQ(n.width != -1, c.set) << c.left << " " << c.bottom << " " << c.right << " " << c.top;
  }
}

}  // namespace
