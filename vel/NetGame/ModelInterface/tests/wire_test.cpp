// The interface's records on the wire, through the server's decoding of a
// call as the engine does it, without sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "Net/ModelInterface.h"
// The shell's wrappers of some procedures carry the same names with other
// signatures; the table's routines must stay apart from them.
#include "Net/NetShell.h"
#include "qzlib/Packed.h"

namespace {

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(ModelWire, AModuleTreeItemTakesFiftySixBytesWithItsLongAlignedToFour) {
  // Procedure 126: in-out count, in-out ModuleTreeItem[*p1], in string.
  std::string item(50, '\0');
  std::memcpy(item.data(), "Модуль", 6);
  item += std::string(2, '\0') + U32(0x01020304);
  ASSERT_EQ(item.size(), rpc::WireCodec<ModuleTreeItem>::kWireSize);
  const std::string payload = U32(1) + U32(1) + item + U32(2) + "x" + std::string(1, '\0');

  using Call = rpc::ServerCall<int32_t, modelif::LIO, modelif::RecsInOutRef<ModuleTreeItem, 1>, modelif::S>;
  Call call;
  qz::ByteReader in(payload);
  ASSERT_TRUE(call.Read(in));
  static ModuleTreeItem seen;
  call.Invoke([](int32_t* count, ModuleTreeItem* items, const char*) -> int32_t {
    seen = items[0];
    items[0].value = 7;
    return *count;
  });
  EXPECT_EQ(qz::Value(seen.value), 0x01020304);
  EXPECT_EQ(std::string(seen.name), "Модуль");

  qz::ByteWriter out;
  call.Write(out);
  std::string back = item;
  std::memcpy(back.data() + 52, "\x07\0\0\0", 4);
  EXPECT_EQ(out.Out(), U32(1) + U32(1) + back + U32(1));
}

}  // namespace
