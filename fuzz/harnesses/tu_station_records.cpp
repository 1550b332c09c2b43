// The per-station telecontrol records of a station file: a run of file
// records read through the bounded reader and converted to memory records,
// then looked up and their texts copied as the telecontrol does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qzlib/TuCodeWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::ByteReader reader(data, size);
  uint32_t count = 0;
  HeapBlock block = nullptr;
  while (reader.Has(sizeof(TuStationFileRecord)) && count < 64) {
    const TuStationRecord r = TuStationRecordFromOem(ReadTuStationFileRecord(reader));
    if (r.stateImage || r.commandImage) std::abort();
    block = block ? HeapReallocBlock(block, (count + 1) * sizeof r) : HeapAllocBlock(sizeof r);
    if (!block) std::abort();
    std::memcpy(static_cast<uint8_t*>(HeapBlockData(block)) + count * sizeof r, &r, sizeof r);
    ++count;
  }
  if (count) {
    int16_t number;
    std::memcpy(&number, data + 21, sizeof number);
    const TuStationRecord found = FindTuStationRecord(block, number);
    if (found.number != number || HasTuStationImages(found)) std::abort();
    char text[8];
    if (TuStationText(block, 0, text, sizeof text, number)) std::abort();  // no images
  }
  HeapFreeBlock(block);
  return 0;
}
