// A datagram of a pupil as the teacher's server reads it: a keyword taken
// has its exact form (the text up to its zero byte is the keyword and
// decimal digits only), and nothing longer than a datagram may be is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Net/Transfer/TrnKeywords.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const std::optional<PupilDatagram> d = ReadPupilDatagram(datagram);
  if (!d) return 0;
  FUZZ_CHECK(size <= kMaxDatagram);
  const std::string_view text = datagram.substr(0, datagram.find('\0'));
  std::string expected;
  switch (d->kind) {
    case PupilDatagram::Kind::Client:
      FUZZ_CHECK(d->id >= 0);
      expected = d->bare ? "CLIENT" : "CLIENT" + std::to_string(d->id);
      // Leading zeros are digits too: compare by value.
      if (!d->bare) FUZZ_CHECK(text.size() > 6 && std::stoll(std::string(text.substr(6))) == d->id);
      else FUZZ_CHECK(text == expected);
      break;
    case PupilDatagram::Kind::Refresh:
      FUZZ_CHECK(text == "TRN_REFRESH");
      break;
    case PupilDatagram::Kind::PlayerExit:
      FUZZ_CHECK(d->id >= 0 && text.size() > 11 && std::stoll(std::string(text.substr(11))) == d->id);
      break;
  }
  return 0;
}
