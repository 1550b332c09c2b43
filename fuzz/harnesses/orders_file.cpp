// Any bytes as the dispatcher's orders file: a file that opens reads its
// records, takes one more order that reads back as the newest, and a file
// refused by the open is refused by every operation and keeps its bytes.
#include <cstring>

#include "Dspr/DsprOrders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kDsprFullFileSize + 16) return 0;
  const std::filesystem::path dir = fuzz_support::FreshFolder("orders");
  const std::filesystem::path file = dir / kOrdersFileName;
  fuzz_support::WriteInput(file, data, size);

  auto opened = OpenOrdersFile(file, false);
  const auto all = QueryOrders(file, 1, 0, 0, 0, "");
  const auto last = ReadLastOrder(file);
  if (!opened) {
    FUZZ_CHECK(all.empty() && !last);
    FUZZ_CHECK(!AppendOrder(file, 5, "09:05", 1, "fuzz", "text"));
    std::string after;
    FUZZ_CHECK(plat::ReadWholeFile(file, after));
    FUZZ_CHECK(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
    return 0;
  }
  const int32_t records = opened->records();
  const int32_t nextSlot = opened->nextSlot();
  FUZZ_CHECK(records >= 0 && records <= kDsprRingSlots && nextSlot >= 0 && nextSlot <= kDsprRingSlots);
  FUZZ_CHECK(records == kDsprRingSlots || nextSlot == records);
  opened.reset();
  FUZZ_CHECK(!last == (records == 0));

  FUZZ_CHECK(AppendOrder(file, 5, "09:05", 1, "fuzz", "text"));
  auto again = OpenOrdersFile(file, false);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->records() == (records == kDsprRingSlots ? records : records + 1));
  again.reset();
  auto newest = ReadLastOrder(file);
  FUZZ_CHECK(newest && newest->time == 5 && OrderText(*newest) == "text" && OrderAuthor(*newest) == "fuzz");
  return 0;
}
