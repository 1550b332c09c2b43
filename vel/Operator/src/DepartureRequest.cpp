// The departure request as procedure 88 carries it.
#include <cstring>

#include "Operator/DepartureNote.h"

std::optional<DepartureRequest> ReadDepartureRequest(const char* data, size_t size) {
  if (data == nullptr || size != sizeof(DepartureRequest)) return std::nullopt;
  DepartureRequest request;
  std::memcpy(&request, data, sizeof request);
  return request;
}
