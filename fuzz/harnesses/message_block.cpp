// The rolling units' message blocks as a workstation receives them in their
// heap-block form (a size, then the block's data): what the bytes give reads
// inside them, and what it packs to reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "Net/MsgBlocks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view heap(reinterpret_cast<const char*>(data), size);
  const std::unique_ptr<CBaseMsgBlock> block = MsgBlockFromSized(heap);
  if (!block) return 0;
  uint32_t declared = 0;
  std::memcpy(&declared, data, 4);
  FUZZ_CHECK(declared <= size - 4);
  FUZZ_CHECK(block->text.size() <= declared);
  const std::vector<uint8_t> packed = block->Pack();
  if (packed.empty()) return 0;
  const std::unique_ptr<CBaseMsgBlock> again = MsgBlockFromPacked(packed.data(), packed.size());
  FUZZ_CHECK(again && again->kind == block->kind && again->text == block->text && again->caption == block->caption);
  return 0;
}
