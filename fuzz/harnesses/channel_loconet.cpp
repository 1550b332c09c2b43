// Any bytes as a LocoNet channel's received stream: every message handed
// to the model is 1..127 bytes and starts with an opcode; each one is then
// described and dispatched as the exchange step does, which reads only the
// bytes a message holds; an abort leaves nothing being received. The
// diagnostic log took every message handed on: its texts (filtered and
// not) read only the bytes an entry holds.
#include <cstddef>
#include <cstdint>

#include "Layout/LocoNet.h"
#include "Layout/LocoNetDiagnostics.h"
#include "Uart/DcLoconet.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  LocoNetLogCreate();
  ChannelDescription d;
  DC_loconet c(d);
  uint32_t handed = 0;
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
      ++handed;
    }
  }
  c.Abort();
  FUZZ_CHECK(c.CurrentFrame() == nullptr);
  // Messages handed on when the next opcode came are not entered.
  FUZZ_CHECK(LocoNetLogCount() <= handed);
  for (const char* filter : {"", "b2"}) {
    LocoNetLogSetFilter(filter);
    const int n = LocoNetLogRefresh();
    for (int i = 0; i <= n; ++i)
      for (int column = 0; column < kLocoNetLogColumns; ++column) (void)LocoNetLogText(i, column);
  }
  return 0;  // the converter's end ends the log
}
