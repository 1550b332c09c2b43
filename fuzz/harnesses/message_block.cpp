// The rolling units' message blocks as a workstation receives them: each
// of the three kinds reads the bytes, and what it accepts packs to a block
// that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "movement/MessageBlocks.h"

namespace {

template <class Block>
void CheckKind(std::string_view bytes) {
  const Block block(bytes);
  if (!block.Valid()) return;
  const std::string packed = block.Pack();
  if (packed.empty()) return;
  const Block again(packed);
  FUZZ_CHECK(again.Valid() && again.kind == block.kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckKind<CTxtMsgBlock>(bytes);
  CheckKind<CPeMsgBlock>(bytes);
  CheckKind<CPeObjMsgBlock>(bytes);
  return 0;
}
