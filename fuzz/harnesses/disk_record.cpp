// The DISK message files of the train-graph exchange.
#include <cstring>

#include "fuzz_support.h"
#include "qzlib/TextFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x7FFFFFFF) return 0;  // a message block is never empty
  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(size));
  FUZZ_CHECK(block != nullptr);
  std::memcpy(HeapBlockData(block), data, size);
  DiskMessageRecord record;
  if (ParseDiskRecord(block, record, "fuzz.dsk")) {
    FUZZ_CHECK(record.direction == 0 || record.direction == 1);
    FUZZ_CHECK(record.time >= 0);
    FUZZ_CHECK(std::strlen(record.meterId) <= 8);
  }
  HeapFreeBlock(block);
  return 0;
}
