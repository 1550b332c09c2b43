// A datagram of the teacher's server as a pupil reads it: a keyword taken
// is one of the server's, its arguments are of their exact forms, and
// nothing longer than a datagram may be is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Net/Transfer/TrnKeywords.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const std::optional<ServerDatagram> d = ReadServerDatagram(datagram);
  if (!d) return 0;
  FUZZ_CHECK(size <= kMaxDatagram);
  const std::string_view text = datagram.substr(0, datagram.find('\0'));
  using K = ServerDatagram::Kind;
  switch (d->kind) {
    case K::Version:
      FUZZ_CHECK(text == "VERSION" + d->version && d->version.size() <= 63);
      break;
    case K::Authentication:
      FUZZ_CHECK(d->registration >= 0 && d->registration <= 9);
      FUZZ_CHECK(text.find(ParticipantAddressText(d->databaseHost)) == 26 ||
                 text.substr(0, 26) == "TRN_AUTENTIFICATION_START" + std::to_string(d->registration));
      break;
    case K::YouAreClient:
      FUZZ_CHECK(d->id > 0 && text == "YOU_ARE_CLIENT" + d->idText);
      break;
    default:
      FUZZ_CHECK(text.size() >= 11 && text.size() <= 20);
      break;
  }
  return 0;
}
