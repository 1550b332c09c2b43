// Any bytes as a station's red-cap list received from the model: merged
// into a list that holds a few red caps already; afterwards every item is
// a name of 1 to 12 characters with its end zero, and no name twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "Se/composition/StationLoading.h"
#include "fuzz_support.h"
#include "interlocking/RedCaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StationTable().assign(1, StationRecord{});
  RedCapList& list = RedCapList::Instance();
  list.Clear();
  for (const char* name : {"1\x01", "2\x01", "ДЛИННОЕИМЯ1\x01"}) list.Append(1, name);
  list.Merge(1, reinterpret_cast<const char*>(data), size);
  std::set<std::string> seen;
  for (const RedCapItem& item : *list.Items(1)) {
    const size_t length = strnlen(item.Name, sizeof item.Name);
    FUZZ_CHECK(length > 0 && length <= kRedCapNameMax);
    FUZZ_CHECK(seen.insert(std::string(item.Name, length)).second);
  }
  return 0;
}
