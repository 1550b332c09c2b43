#pragma once
// Settings of the reports database server.
//
// The installation keeps them in the machine's registry under
// "Software\Ambrin\Tallyhold": "Database" and "User" (texts) and "Port" (a
// number); a value that is missing, empty or out of range keeps its
// default. A host program (or a test) may instead hand them over with the
// setters; from then on those are used. Every IDBCommon::Link reads them
// anew. The server's address and the password come with Link itself.
#include <cstdint>
#include <string>

namespace tallyhold {

struct ConnectionSettings {
  std::string database = "sim_db";
  unsigned port = 3180;
  std::string user = "ybrhccm";
};

inline constexpr const char* kSettingsKey = "Software\\Ambrin\\Tallyhold";

void SetConnectionSettings(const ConnectionSettings& settings);
ConnectionSettings GetConnectionSettings();
// What the registry says (the defaults where it says nothing).
ConnectionSettings ConnectionSettingsFromRegistry();

// The account that writes the event log (the table "vel_log"). An empty user
// means the system's own account: ConnectionSettings::user with the password
// given to Link. The log is never written as the database administrator;
// a separate account, when one is set up, needs INSERT and CREATE on the
// database. The password stays in memory and is never logged.
//
// In the registry: "LogUser" under kSettingsKey; its password is the first
// line of kLogPasswordFile in the user's configuration folder, never the
// registry. Without both, the system's own account writes the log.
struct LogAccount {
  std::string user;
  std::string password;
};
inline constexpr const char* kLogPasswordFile = "vel-log-db.pass";

void SetLogAccount(const LogAccount& account);
LogAccount GetLogAccount();
LogAccount LogAccountFromRegistry();

// The code page of the texts the program hands over and takes back (its
// interface's: 1257 when the interface language is Latvian, else 1251), and
// with it the session's character set, cp1257 or cp1251. The installation
// names the language as the DWORD "Language" under kSettingsKey, the
// program's primary language id (38 Latvian, 25 Russian); without it the
// system's language counts, as it does for the program's interface when its
// settings name none (the locale: LC_ALL, LC_MESSAGES or LANG beginning
// "lv"). Read at every Link; the object keeps it for its connection.
unsigned TextCodePageFromRegistry();
inline constexpr const char* kLanguageValue = "Language";
inline constexpr uint32_t kLatvianLanguage = 38;

// The marking interval (ms) that new reports objects start with: 10000. The
// presence check waits two intervals per pupil; tests shorten it.
void SetInitialMarkingInterval(int32_t msec);
int32_t GetInitialMarkingInterval();

}  // namespace tallyhold
