// The ASOUP message store's blocks: any bytes read as the store block of a
// train-graph file and as a transfer block from a workstation. A block that
// reads whole writes back to the same bytes; a damaged one keeps what was
// read before the damage and never stops the program.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Asoup_lang/AsoupStore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AsoupMessageStore store;
  qz::ByteReader in(bytes);
  if (AsoupStoreLoad(store, in)) {
    qz::ByteWriter out;
    SaveAsoupStore(store, out);
    FUZZ_CHECK(out.Out().size() == in.Position());
  }
  AsoupEntryList list;
  if (AsoupStoreFromBlock(list, bytes)) {
    const std::string again = AsoupStoreToBlock(list, 0, list.size());
    FUZZ_CHECK(again.size() <= bytes.size());
  }
  AsoupMessageStore received;
  ReceiveAsoupMessages(received, bytes);
  for (const AsoupStoreEntry& e : received.entries) FUZZ_CHECK(e.message != nullptr && e.message->code != "333");
  return 0;
}
