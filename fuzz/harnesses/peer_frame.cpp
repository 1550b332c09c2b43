// The bytes a peer sends on an exchange connection: split into frames as
// the receive path does, each identify record checked, and the game-time
// datagram read from the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Net/NxFrame.h"
#include "Net/TimeSync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buffer(data, data + size);
  size_t at = 0;
  while (at < buffer.size()) {
    const NxSplit s = NxFrameSplit(buffer.data() + at, buffer.size() - at);
    if (s.kind == NxSplit::Incomplete) break;
    if (s.count == 0 || s.count > buffer.size() - at) __builtin_trap();
    if (s.kind == NxSplit::Whole) {
      const NxFrameHeader h = NxReadHeader(buffer.data() + at);
      if (NxFrameLength(h.length) != s.count) __builtin_trap();
      if (h.kind == kNxKindControl && h.length > 0) {
        NxIdentify id;
        NxCheckIdentify(buffer.data() + at + kNxHeaderSize + kNxDataCrcSize, h.length, id);
      }
      NxMessageTypeName(h.kind);
    }
    at += s.count;
  }
  NxIdentify id;
  NxCheckIdentify(data, size, id);
  TimeSyncDatagram d;
  ReadTimeSyncDatagram(data, size, d);
  return 0;
}
