#pragma once
// The connection-parameters file of the logic-fault database client: the
// INI file that the workstation's setting [dbLGK] "ПараметрыСоединенийБД"
// names. Its section "common" belongs to the logic-fault control (sound and
// comment folders); the client reads its own section "lgk_db":
//
//   [lgk_db]
//   host=127.0.0.1      the server (default 127.0.0.1)
//   port=3306           its TCP port (default 3306)
//   database=lgk_db     the database (default lgk_db)
//   user=vel            the account (no default: without it, no connection)
//
// The account's password is never in this file: it is the first line of
// kLgkDbPasswordFile in the user's configuration folder, which only that user
// reads, as the results database's log account keeps its password.
#include <string>
#include <string_view>

namespace lgkdb {

inline constexpr const char* kSection = "lgk_db";
inline constexpr const char* kLgkDbPasswordFile = "vel-lgk-db.pass";

struct ConnectionParameters {
  std::string host = "127.0.0.1";
  unsigned port = 3306;
  std::string database = "lgk_db";
  std::string user;
  std::string password;  // never logged, never shown
};

// The parameters of the file's bytes (1251 or UTF-8/16 with its mark, as the
// settings files are read). False, with the reason in `why` (which never
// holds the password), when the bytes are no settings text, the section is
// missing, it names no user, or a value is out of range.
bool ParseConnectionParameters(std::string_view bytes, ConnectionParameters& out, std::string& why);

// Reads the file at `path` (1251 text) and the password file beside the
// user's configuration. False with the reason as above, also when the file
// cannot be read or is larger than a settings file may be.
bool ReadConnectionParameters(const std::string& path, ConnectionParameters& out, std::string& why);

}  // namespace lgkdb
