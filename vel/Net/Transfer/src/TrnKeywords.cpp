/*
 * Turns notification datagrams of server and pupil into typed records, and builds the texts of
 * some of them. Both readers refuse an oversized datagram, cut the text at its first NUL and match
 * a keyword; what follows the keyword goes through ReadId, ReadDotted or Printable, and a bad
 * value gives nullopt. The builders at the end spell their keywords as literals, so a changed
 * keyword has to change in both places.
 */
#include "Net/Transfer/TrnKeywords.h"

#include <limits>
#include <utility>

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
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483647 passes, 2147483648 is refused.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// A dotted IPv4 address of four decimal octets (host order).
std::optional<uint32_t> ReadDotted(std::string_view text) {
  uint32_t address = 0;
  int octets = 0;
  size_t at = 0;
  while (octets < 4) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // An octet needs one to three digits, so 1..2.3 and 0001.2.3.4 are both refused.
    if (end == at || end - at > 3) return std::nullopt;
    const std::optional<int32_t> v = ReadId(text.substr(at, end - at), false);
    if (!v || *v > 255) return std::nullopt;
    address = (address << 8) | static_cast<uint32_t>(*v);
    ++octets;
    if (octets < 4) {
      if (end >= text.size() || text[end] != '.') return std::nullopt;
      at = end + 1;
    } else if (end != text.size()) {
      return std::nullopt;
    }
  }
  return address;
}

bool Printable(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

constexpr std::string_view kTransferStart = "TRANSFER_START";
constexpr std::string_view kRolesRefresh = "TRN_ROLES_REFRESH";
constexpr std::string_view kVersion = "VERSION";
constexpr std::string_view kAuthentication = "TRN_AUTENTIFICATION_START";
constexpr std::string_view kAssignmentStart = "TRN_ASSIGNMENT_START";
constexpr std::string_view kServerClosed = "SERVER_IS_CLOSED";
constexpr std::string_view kYouAreClient = "YOU_ARE_CLIENT";
constexpr size_t kMaxVersion = 63;

}  // namespace

std::optional<ServerDatagram> ReadServerDatagram(std::string_view datagram) {
  if (datagram.size() > kMaxDatagram) return std::nullopt;
  const std::string_view text = datagram.substr(0, datagram.find('\0'));
  ServerDatagram d;
  using K = ServerDatagram::Kind;
  // These words have to match in full; the ones below are prefixes with a value after them.
  for (auto [word, kind] : {std::pair{kTransferStart, K::TransferStart}, std::pair{kRefresh, K::Refresh},
                            std::pair{kRolesRefresh, K::RolesRefresh}, std::pair{kAssignmentStart, K::AssignmentStart},
                            std::pair{kServerClosed, K::ServerClosed}})
    if (text == word) {
      d.kind = kind;
      return d;
    }
  if (text.substr(0, kVersion.size()) == kVersion) {
    const std::string_view rest = text.substr(kVersion.size());
    // An empty version passes; more than 63 characters or a control character does not.
    if (rest.size() > kMaxVersion || !Printable(rest)) return std::nullopt;
    d.kind = K::Version;
    d.version = std::string(rest);
    return d;
  }
  if (text.substr(0, kAuthentication.size()) == kAuthentication) {
    const std::string_view rest = text.substr(kAuthentication.size());
    if (rest.empty() || rest[0] < '0' || rest[0] > '9') return std::nullopt;
    // A VERSION tail after the address is cut off and ignored. In 1192.168.0.7VERSION5.2 the first
    // 1 is the registration digit, find gives 12, and 11 characters of host remain. Without a
    // tail, npos - 1 is still longer than the text, so substr takes the rest.
    const std::string_view host = rest.substr(1, rest.find(kVersion, 1) - 1);
    const std::optional<uint32_t> address = ReadDotted(host);
    if (!address) return std::nullopt;
    d.kind = K::Authentication;
    d.registration = rest[0] - '0';
    d.databaseHost = *address;
    return d;
  }
  if (text.substr(0, kYouAreClient.size()) == kYouAreClient) {
    const std::string_view digits = text.substr(kYouAreClient.size());
    const std::optional<int32_t> id = ReadId(digits, false);
    if (!id || *id <= 0) return std::nullopt;
    d.kind = K::YouAreClient;
    // Keeps the digits as received: 007 gives id 7 and idText 007.
    d.idText = std::string(digits);
    d.id = *id;
    return d;
  }
  return std::nullopt;
}

std::optional<PupilDatagram> ReadPupilDatagram(std::string_view datagram) {
  if (datagram.size() > kMaxDatagram) return std::nullopt;
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  PupilDatagram d;
  if (text.substr(0, kClient.size()) == kClient) {
    const std::optional<int32_t> id = ReadId(text.substr(kClient.size()), true);
    if (!id) return std::nullopt;
    d.kind = PupilDatagram::Kind::Client;
    // Tells CLIENT from CLIENT0, since both give id 0.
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

// Puts one dot in place of up to seven characters from the first blank, the length of the word
// build with its two blanks, then cuts at the next blank: 5.2 build 1214 becomes 5.2.1214. A text
// without a blank comes back unchanged.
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

// ReadServerDatagram takes a single digit for registrationEnabled, so the value has to lie in 0 to
// 9.
std::string AuthenticationStartDatagram(int32_t registrationEnabled, std::string_view databaseHost) {
  return "TRN_AUTENTIFICATION_START" + std::to_string(registrationEnabled) + std::string(databaseHost);
}

std::string YouAreClientDatagram(int32_t id) { return "YOU_ARE_CLIENT" + std::to_string(id); }

// Takes host order, as ReadDotted returns it: 0xC0A80007 gives 192.168.0.7.
std::string ParticipantAddressText(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}
