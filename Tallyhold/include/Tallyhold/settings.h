#pragma once
// Settings of the reports database server that its host program supplies.
//
// The program reads them from its settings and hands them over once, before
// it links a reports object; every later IDBCommon::Link uses what was set
// last. The server's address and the password come with Link itself.
#include <cstdint>
#include <string>

namespace tallyhold {

struct ConnectionSettings {
  std::string database = "sim_db";
  unsigned port = 3180;
  std::string user = "ybrhccm";
};

void SetConnectionSettings(const ConnectionSettings& settings);
ConnectionSettings GetConnectionSettings();

// The account that writes the event log (the table "vel_log"). An empty user
// means the system's own account: ConnectionSettings::user with the password
// given to Link. The log is never written as the database administrator;
// a separate account, when one is set up, needs INSERT and CREATE on the
// database. The password stays in memory and is never logged.
struct LogAccount {
  std::string user;
  std::string password;
};

void SetLogAccount(const LogAccount& account);
LogAccount GetLogAccount();

// The marking interval (ms) that new reports objects start with: 10000. The
// presence check waits two intervals per pupil; tests shorten it.
void SetInitialMarkingInterval(int32_t msec);
int32_t GetInitialMarkingInterval();

}  // namespace tallyhold
