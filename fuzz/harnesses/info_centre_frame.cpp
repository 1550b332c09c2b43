// The information centre's requests, train-operation frames and train
// lists: any bytes are read field by field; a request read has its four
// fields whole, a frame read has its fixed fields whole and in their kinds,
// a refused one names a field, and a list is read whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Spy/SpyInfoCentre.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  InfoCentreFrameNumber(text);
  InfoCentreRequest request;
  if (ReadInfoCentreRequest(text, request)) {
    FUZZ_CHECK(std::strlen(request.sender) == 2 && std::strlen(request.time) == 8);
    FUZZ_CHECK(std::strlen(request.keyA) == 5 && std::strlen(request.keyB) == 5);
    FUZZ_CHECK(InfoCentreFrameNumber(text) == "001");
  }
  InfoCentreTrainList list;
  if (ReadInfoCentreTrainList(text, list)) {
    for (const InfoCentreListEntry& e : list.entries) {
      FUZZ_CHECK(std::strlen(e.kind) == 4 && std::strlen(e.index) == 13 && e.category <= 99);
      FUZZ_CHECK(e.IsNumber() || std::string_view(e.kind).substr(0, 3) == "A00");
    }
  } else {
    FUZZ_CHECK(list.entries.empty());
  }
  InfoCentreOperation op;
  InfoCentreField failed = InfoCentreField::kFrame;
  if (!ReadInfoCentreOperation(text, op, failed)) {
    FUZZ_CHECK(failed <= InfoCentreField::kUnit);
    return 0;
  }
  FUZZ_CHECK(InfoCentreFrameNumber(text) == (op.frame333 ? "333" : "004"));
  FUZZ_CHECK(std::strlen(op.index) == 13 && std::strlen(op.mark) == 4 && std::strlen(op.time) == 8);
  for (char c : std::string_view(op.index)) FUZZ_CHECK(c == ' ' || (c >= '0' && c <= '9'));
  FUZZ_CHECK(op.number >= 0 && op.number <= 9999 && op.flag >= 0 && op.flag <= 99 && op.category <= 99);
  FUZZ_CHECK(op.PackedFlags() <= 15);
  return 0;
}
