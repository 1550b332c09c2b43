// Any bytes as what a Yug client sends to the workstation, fed in pieces of
// up to 13 bytes to one client connection that has data messages 5 to 8
// pending: the unparsed bytes stay bounded, everything sent back is a whole
// receipt or a pending message, every message taken for the GUI thread is
// a whole 'D' or 'U' with a right sum, and only a pending number is ever
// recorded as confirmed.
#include <cstddef>
#include <cstdint>

#include "ExtIo/ExtYugLink.h"
#include "fuzz_support.h"

namespace {

std::vector<uint8_t> Pending(uint16_t number) {
  std::vector<uint8_t> m{'P', 'D', static_cast<uint8_t>(number), 0, 1, 0, 0, 0, 0, 0, 0};
  m.push_back(ExtIoSum(m.data(), m.size()));
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExtYug_FlowSocket client(-1, [] { return 1001u; });
  for (uint16_t n = 5; n <= 8; ++n) client.AddPending(Pending(n));
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < 13 ? size - at : 13;
    client.Receive(data + at, n);
    at += n;
    FUZZ_CHECK(client.PendingCount() <= 4);
    FUZZ_CHECK(client.InputSize() <= kExtIoMaxInput);
    const uint32_t confirmed = client.LastConfirmed();
    FUZZ_CHECK(confirmed == 0 || (confirmed >= 5 && confirmed <= 8));
    for (const ExtYugReceived& m : client.TakeInbound()) {
      FUZZ_CHECK(m.bytes.size() >= kYugCommandSize);
      FUZZ_CHECK(m.bytes[0] == 'P' && (m.bytes[1] == 'D' || m.bytes[1] == 'U'));
      FUZZ_CHECK(ExtIoSum(m.bytes.data(), m.bytes.size() - 1) == m.bytes.back());
      if (m.bytes[1] == 'D') FUZZ_CHECK(m.bytes.size() == ExtYugMessageLength(m.bytes.data(), m.bytes.size()));
    }
  }
  // The output holds receipts (5 bytes) and the pending messages (12).
  const std::vector<uint8_t>& out = client.Output();
  for (size_t at = 0; at < out.size();) {
    FUZZ_CHECK(out.size() - at >= kYugReceiptSize);
    FUZZ_CHECK(out[at] == 'P');
    const bool receipt = out[at + 1] == 'd' || out[at + 1] == 'u';
    FUZZ_CHECK(receipt || out[at + 1] == 'D');
    at += receipt ? kYugReceiptSize : 12;
  }
  return 0;
}
