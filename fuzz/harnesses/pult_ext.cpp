// Any bytes as one control-panel extension entry: what reads is written
// back and reads again the same, through a buffer of exactly its size plus
// one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "movement/InitialState.h"
#include "qzlib/ByteImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PultExtEntry entry;
  if (!PultExtFromBuffer(entry, data, size)) return 0;
  size_t capacity = 0;
  if (PultExtToBuffer(entry, nullptr, capacity)) std::abort();
  std::vector<uint8_t> buffer(capacity + 1);
  size_t room = buffer.size();
  if (!PultExtToBuffer(entry, buffer.data(), room) || room != capacity) std::abort();
  PultExtEntry again;
  if (!PultExtFromBuffer(again, buffer.data(), room) || again.header != entry.header ||
      again.node.children.size() != entry.node.children.size())
    std::abort();
  return 0;
}
