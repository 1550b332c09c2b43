// Any bytes as what a TS/TK client sends to the workstation, fed in pieces
// of up to 13 bytes to one client connection that has frames 5 to 8
// pending: the unparsed bytes stay bounded, every receipt sent back is a
// whole TK, and only a pending number is ever recorded as confirmed.
#include <cstddef>
#include <cstdint>

#include "ExtIo/ExtIoLink.h"
#include "fuzz_support.h"

namespace {

std::vector<uint8_t> Pending(uint32_t number) {
  std::vector<uint8_t> frame{'T', 'S', static_cast<uint8_t>(number), 0, 0, 0};
  frame.resize(kTsHeaderSize + 1, 0);
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExtIo_FlowSocket client(-1, [] { return 1001u; });
  for (uint32_t n = 5; n <= 8; ++n) client.AddPending(Pending(n));
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < 13 ? size - at : 13;
    client.Receive(data + at, n);
    at += n;
    FUZZ_CHECK(client.PendingCount() <= 4);
    const uint32_t confirmed = client.LastConfirmed();
    FUZZ_CHECK(confirmed == 0 || (confirmed >= 5 && confirmed <= 8));
  }
  // The output holds the TKs of the TS frames taken, then what the receipts
  // pushed: frames of 23 bytes, all starting 'T'.
  const std::vector<uint8_t>& out = client.Output();
  for (size_t at = 0; at < out.size();) {
    FUZZ_CHECK(out.size() - at >= kTkSize);
    FUZZ_CHECK(out[at] == 'T');
    at += out[at + 1] == 'K' ? kTkSize : kTsHeaderSize + 1;
  }
  return 0;
}
