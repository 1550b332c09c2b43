#include "Net/Transfer/TrnKeywords.h"

#include <limits>

namespace {

constexpr std::string_view kClient = "CLIENT";
constexpr std::string_view kRefresh = "TRN_REFRESH";
constexpr std::string_view kPlayerExit = "PLAYER_EXIT";

// Decimal digits only, at most INT32_MAX; empty gives 0 when allowed.
std::optional<int32_t> ReadId(std::string_view digits, bool emptyAllowed) {
  if (digits.empty()) return emptyAllowed ? std::optional<int32_t>(0) : std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<PupilDatagram> ReadPupilDatagram(std::string_view datagram) {
  if (datagram.size() > kMaxDatagram) return std::nullopt;
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  PupilDatagram d;
  if (text.substr(0, kClient.size()) == kClient) {
    const std::optional<int32_t> id = ReadId(text.substr(kClient.size()), true);
    if (!id) return std::nullopt;
    d.kind = PupilDatagram::Kind::Client;
    d.bare = text.size() == kClient.size();
    d.id = *id;
    return d;
  }
  if (text == kRefresh) {
    d.kind = PupilDatagram::Kind::Refresh;
    return d;
  }
  if (text.substr(0, kPlayerExit.size()) == kPlayerExit) {
    const std::optional<int32_t> id = ReadId(text.substr(kPlayerExit.size()), false);
    if (!id) return std::nullopt;
    d.kind = PupilDatagram::Kind::PlayerExit;
    d.id = *id;
    return d;
  }
  return std::nullopt;
}

std::string DottedVersion(std::string_view version) {
  std::string out(version);
  const size_t blank = out.find(' ');
  if (blank == std::string::npos) return out;
  out.replace(blank, std::min<size_t>(7, out.size() - blank), ".");
  const size_t rest = out.find(' ');
  if (rest != std::string::npos) out.erase(rest);
  return out;
}

std::string ProgramDottedVersion() { return DottedVersion("5.2 build 1214"); }

std::string VersionDatagram() { return "VERSION" + ProgramDottedVersion(); }

std::string AuthenticationStartDatagram(int32_t registrationEnabled, std::string_view databaseHost) {
  return "TRN_AUTENTIFICATION_START" + std::to_string(registrationEnabled) + std::string(databaseHost);
}

std::string YouAreClientDatagram(int32_t id) { return "YOU_ARE_CLIENT" + std::to_string(id); }

std::string ParticipantAddressText(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}
