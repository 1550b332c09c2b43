// Any bytes as a channel's received line (the first byte chooses the
// converter: tk, TS_don, keyboard, Neva, Chdc, skps or Dialog; the second
// whether it is a stream), fed one piece at a time: every frame handed to
// the model is 1..3072 bytes of its converter's kind, and what a converter
// still lacks is never negative.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Uart/DcDialog.h"
#include "Uart/DcDon.h"
#include "Uart/DcNeva.h"
#include "Uart/DcTk.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

namespace {
std::unique_ptr<DC_base> Make(uint8_t choice, const ChannelDescription& d) {
  switch (choice % 7) {
    case 0: return std::make_unique<DC_tk>(d);
    case 1: return std::make_unique<DC_TS_don>(d);
    case 2: return std::make_unique<DC_KB_don>(d);
    case 3: return std::make_unique<DC_Neva>(d, false);
    case 4: return std::make_unique<DC_Chdc>(d);
    case 5: return std::make_unique<DC_skps>(d);
    default: return std::make_unique<DC_Dialog>(d);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  ChannelDescription d;
  std::unique_ptr<DC_base> c = Make(data[0], d);
  c->streamFlag = data[1] & 1;
  const uint8_t kind = c->ProtocolKind();
  // Pieces of up to 7 bytes, as reads of a port come.
  for (size_t at = 2; at < size;) {
    const size_t n = size - at < 7 ? size - at : 7;
    c->Feed(static_cast<int>(n), data + at);
    at += n;
    if (IO_tstamp_buffer* frame = c->CurrentFrame()) FUZZ_CHECK(c->BytesMissing(*frame) >= 0);
    while (IO_tstamp_buffer* got = pool.TakeReceived()) {
      FUZZ_CHECK(got->length >= 1 && got->length <= kIoBufferSize);
      FUZZ_CHECK(got->kind == kind);
      pool.Free(got);
    }
    // The answers a tk or skps converter owes.
    uint8_t out[64];
    c->ReadBytesToSend(sizeof out, out);
  }
  return 0;
}
