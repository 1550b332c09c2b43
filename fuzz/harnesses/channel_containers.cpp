// Any bytes as a received channel buffer (the first byte chooses a tk or a
// Trakt buffer, the rest is its frame), unwrapped until nothing comes: each
// frame handed out is 1..3072 bytes taken from the input, a tk or Trakt
// frame has a sound checksum or CRC, and a word wrapped into a tk container
// unwraps to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Uart/IoManager.h"
#include "Uart/TraktFrame.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t kind = (data[0] & 1) ? 1 : 9;
  const size_t n = size - 1 > static_cast<size_t>(kIoBufferSize) ? kIoBufferSize : size - 1;
  static IO_tstamp_buffer container, out, wrapped, again;
  container = IO_tstamp_buffer();
  FUZZ_CHECK(container.fill(kind, data + 1, static_cast<int>(n), 5) == 1);
  for (int round = 0; round <= kIoBufferSize; ++round) {
    FUZZ_CHECK(round < kIoBufferSize);
    out = IO_tstamp_buffer();
    if (!UartNextContainedFrame(out, container)) break;
    FUZZ_CHECK(out.length >= 1 && out.length <= kIoBufferSize);
    FUZZ_CHECK(memmem(data + 1, n, out.data, static_cast<size_t>(out.length)) != nullptr);
    FUZZ_CHECK(container.length >= 0 && container.length <= kIoBufferSize);
    if (out.kind == 1) {
      FUZZ_CHECK(UartTkFrameSound(out.data, out.length));
    } else if (out.kind == 9) {
      FUZZ_CHECK(TraktFrameLength(out.data) == out.length);
      FUZZ_CHECK(TraktFrameCrcOk(out.data, static_cast<size_t>(out.length)));
    } else {
      FUZZ_CHECK((out.kind == 4 || out.kind == 5) && out.length == 4);
      wrapped = IO_tstamp_buffer();
      FUZZ_CHECK(UartWrapFrame(1, wrapped, out) == 1);
      again = IO_tstamp_buffer();
      FUZZ_CHECK(UartNextContainedFrame(again, wrapped) == 1);
      FUZZ_CHECK(again.kind == out.kind && again.length == 4 && std::memcmp(again.data, out.data, 4) == 0);
      FUZZ_CHECK(UartNextContainedFrame(again, wrapped) == 0);
    }
  }
  return 0;
}
