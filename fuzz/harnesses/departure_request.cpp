// Any bytes as the departure request of the model interface's procedure 88
// (a peer's or the movement's): only exactly 21 bytes make a request, and
// it holds those bytes field by field.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Operator/DepartureNote.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto request = ReadDepartureRequest(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(request.has_value() == (size == sizeof(DepartureRequest)));
  if (request) {
    DepartureRequest copy;
    std::memcpy(&copy, data, sizeof copy);
    FUZZ_CHECK(request->unit == copy.unit && request->object == copy.object && request->task == copy.task);
  }
  return 0;
}
