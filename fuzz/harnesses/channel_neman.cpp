// Any bytes as a Neman channel's received datagrams (the first byte: bit 0
// fed through the length-field framing instead), in pieces of up to 11
// bytes: every message handed to the model is 1..3072 bytes, the bytes
// waiting for an end byte stay bounded, and an abort leaves nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Uart/DcNeman.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  ChannelDescription d;
  DC_Neman c(d);
  c.streamFlag = 0;
  const bool byLength = data[0] & 1;
  for (size_t at = 1; at < size;) {
    const size_t n = size - at < 11 ? size - at : 11;
    if (byLength)
      for (size_t i = 0; i < n; ++i) c.PutByte(data[at + i]);
    else
      c.Feed(static_cast<int>(n), data + at);
    at += n;
    FUZZ_CHECK(c.Pending() <= 2 * kIoBufferSize + 11);
    if (IO_tstamp_buffer* frame = c.CurrentFrame()) FUZZ_CHECK(c.BytesMissing(*frame) >= 0);
    while (IO_tstamp_buffer* got = pool.TakeReceived()) {
      FUZZ_CHECK(got->kind == 12);
      FUZZ_CHECK(got->length >= 1 && got->length <= kIoBufferSize);
      const NemanCommandMessage m = NemanReadCommand(got->data, got->length);
      FUZZ_CHECK(strnlen(m.text, sizeof m.text) < sizeof m.text);
      FUZZ_CHECK(got->length >= 4 || m.type == 0);
      pool.Free(got);
    }
  }
  c.Abort();
  FUZZ_CHECK(c.Pending() == 0 && c.CurrentFrame() == nullptr);
  return 0;
}
