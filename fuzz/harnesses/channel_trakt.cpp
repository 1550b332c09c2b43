// Any bytes as a Trakt channel's received line (the first byte: bit 0 a
// stream, bit 1 the command gate on), fed in pieces of up to 9 bytes: every
// frame handed to the model is whole by its own length field with a header
// its type allows, and on a stream its CRC is right.
#include <cstddef>
#include <cstdint>

#include "Uart/DcTrakt.h"
#include "Uart/IoManager.h"
#include "Uart/TraktFrame.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  MinskCommandsSetup((data[0] & 2) != 0, "вкл 1-10");
  ChannelDescription d;
  DC_Trakt c(d, false);
  c.streamFlag = data[0] & 1;
  for (size_t at = 1; at < size;) {
    const size_t n = size - at < 9 ? size - at : 9;
    c.Feed(static_cast<int>(n), data + at);
    at += n;
    if (IO_tstamp_buffer* frame = c.CurrentFrame()) FUZZ_CHECK(c.BytesMissing(*frame) >= 0);
    while (IO_tstamp_buffer* got = pool.TakeReceived()) {
      FUZZ_CHECK(got->kind == 9);
      FUZZ_CHECK(got->length >= 16 && got->length <= kIoBufferSize);
      FUZZ_CHECK(TraktFrameLength(got->data) == got->length);
      FUZZ_CHECK(TraktFrameLengthOk(got->data, static_cast<size_t>(got->length)));
      if (c.streamFlag) FUZZ_CHECK(TraktFrameCrcOk(got->data, static_cast<size_t>(got->length)));
      pool.Free(got);
    }
  }
  c.Abort();
  MinskCommandsSetup(false, nullptr);
  return 0;
}
