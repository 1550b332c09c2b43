#pragma once
// The UDP side of the start-up transfer: the keywords of the datagrams
// between the teacher's server (receives on 9999, sends from 9998) and the
// pupils (receive on 9998), and the texts the server sends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint16_t kServerNotificationPort = 9999;  // the server receives here
inline constexpr uint16_t kPupilNotificationPort = 9998;   // the server sends from and to here
// A longer datagram is dropped unread.
inline constexpr size_t kMaxDatagram = 512;

// A datagram of a pupil, as the server takes it.
struct PupilDatagram {
  enum class Kind { Client, Refresh, PlayerExit };
  Kind kind = Kind::Client;
  // "CLIENT" alone (no id given).
  bool bare = false;
  // The id after the keyword (0 for a bare "CLIENT").
  int32_t id = 0;
};

// The keyword of a pupil's datagram: "CLIENT" alone or followed only by
// decimal digits, "TRN_REFRESH" alone, "PLAYER_EXIT" followed by decimal
// digits. The text ends at its first zero byte (pupils send one); anything
// else, an id beyond 2^31 − 1, or a datagram over kMaxDatagram bytes gives
// nothing.
std::optional<PupilDatagram> ReadPupilDatagram(std::string_view datagram);

// A datagram of the teacher's server, as a pupil takes it.
struct ServerDatagram {
  enum class Kind {
    TransferStart,    // "TRANSFER_START"
    Refresh,          // "TRN_REFRESH"
    RolesRefresh,     // "TRN_ROLES_REFRESH"
    Version,          // "VERSION" and the server's dotted version
    Authentication,   // "TRN_AUTENTIFICATION_START", a flag digit, a host, maybe "VERSION…"
    AssignmentStart,  // "TRN_ASSIGNMENT_START"
    ServerClosed,     // "SERVER_IS_CLOSED"
    YouAreClient,     // "YOU_ARE_CLIENT" and a database id
  };
  Kind kind = Kind::TransferStart;
  std::string version;          // Version: the text after the keyword
  int32_t registration = 0;     // Authentication: the flag digit's value
  uint32_t databaseHost = 0;    // Authentication: the host, host order
  std::string idText;           // YouAreClient: the digits after the keyword
  int32_t id = 0;               // YouAreClient: their value
};

// The keyword of a server's datagram, taken whole: the text ends at its
// first zero byte (or the datagram's end); the keywords without an argument
// must match exactly, "VERSION" takes any printable rest of at most 63
// characters, the authentication needs a decimal flag digit and a dotted IPv4
// host, "YOU_ARE_CLIENT" decimal digits of a positive id up to 2^31 − 1.
// Anything else, and any datagram over kMaxDatagram bytes, gives nothing.
std::optional<ServerDatagram> ReadServerDatagram(std::string_view datagram);

// The program version in dotted form: the first blank and the six
// characters after it become "."; a blank left cuts the rest.
std::string DottedVersion(std::string_view version);
// "5.2 build 1214" as sent: "5.2.1214".
std::string ProgramDottedVersion();

// The server's texts (sent without a terminating zero).
std::string VersionDatagram();
std::string AuthenticationStartDatagram(int32_t registrationEnabled, std::string_view databaseHost);
std::string YouAreClientDatagram(int32_t id);
inline constexpr const char* kTransferStartText = "TRANSFER_START";
inline constexpr const char* kServerClosedText = "SERVER_IS_CLOSED";
inline constexpr const char* kTrnRefreshText = "TRN_REFRESH";
inline constexpr const char* kAssignmentStartText = "TRN_ASSIGNMENT_START";
inline constexpr const char* kRolesRefreshText = "TRN_ROLES_REFRESH";

// The dotted text of a participant's address (host order, the most
// significant octet first).
std::string ParticipantAddressText(uint32_t hostOrder);
