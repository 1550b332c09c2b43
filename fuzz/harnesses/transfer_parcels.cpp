// The bytes a peer of the start-up transfer sends, cut into reads at the
// places the input's first byte chooses: every parcel the receive buffer
// gives is intact (its sums and length hold), the buffer stays within its
// bounds, and the receipts found in the same bytes are whole ones. With
// the numbers of the peer's parcels followed (the input's bit 0x40), each
// parcel given is the next one or the last one again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Net/Transfer/TrnTransfer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = data[0] % 64 + 1;
  const size_t maxData = (data[0] & 0x80) ? kMaxPathParcel : kMaxDataParcel;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool numbered = (data[0] & 0x40) != 0;
  ParcelBuffer buffer;
  ReceiptScanner receipts;
  ParcelBuffer::Next next;
  for (size_t at = 0; at < bytes.size(); at += step) {
    const std::string_view piece = bytes.substr(at, step);
    if (!buffer.Append(piece)) break;
    FUZZ_CHECK(buffer.Size() <= kReceiveBufferSize);
    while (std::optional<ParcelBuffer::Parcel> p =
               buffer.Take(maxData, numbered ? std::optional<ParcelBuffer::Next>(next) : std::nullopt)) {
      FUZZ_CHECK(p->data.size() <= maxData);
      if (numbered) {
        FUZZ_CHECK(next.Fits(p->number));
        next.lastDelivered = p->number;
      }
      // What was delivered frames back into a parcel found whole again.
      ParcelBuffer again;
      FUZZ_CHECK(again.Append(ConvertPacketToParcel(p->data, p->number)));
      std::optional<ParcelBuffer::Parcel> q = again.Take(maxData);
      FUZZ_CHECK(q && q->data == p->data && q->number == p->number && again.Size() == 0);
    }
    for (uint32_t number : receipts.Scan(piece)) {
      ReceiptScanner one;
      FUZZ_CHECK(one.Scan(MakeReceipt(number)).size() == 1);
    }
  }
  return 0;
}
