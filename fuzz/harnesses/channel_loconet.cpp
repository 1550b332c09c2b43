// Any bytes as a LocoNet channel's received stream: every message handed
// to the model is 1..127 bytes and starts with an opcode; each one is then
// described and dispatched as the exchange step does, which reads only the
// bytes a message holds; an abort leaves nothing being received.
#include <cstddef>
#include <cstdint>

#include "Layout/LocoNet.h"
#include "Uart/DcLoconet.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  ChannelDescription d;
  DC_loconet c(d);
  for (size_t i = 0; i < size; ++i) {
    c.PutByte(data[i]);
    if (IO_tstamp_buffer* frame = c.CurrentFrame()) FUZZ_CHECK(frame->length >= 1 && frame->length <= 127);
    while (IO_tstamp_buffer* got = pool.TakeReceived()) {
      FUZZ_CHECK(got->kind == kLocoNetProtocol);
      FUZZ_CHECK(got->length >= 1 && got->length <= 127 && LocoNetIsOpcode(got->data[0]));
      const LocoNetMessage m = LocoNetMessage::FromBuffer(*got);
      (void)LocoNetDescribe(m);
      FUZZ_CHECK(LocoNetDispatch(m) == m.IsValid());
      pool.Free(got);
    }
  }
  c.Abort();
  FUZZ_CHECK(c.CurrentFrame() == nullptr);
  return 0;
}
