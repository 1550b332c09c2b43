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

// The marking interval (ms) that new reports objects start with: 10000. The
// presence check waits two intervals per pupil; tests shorten it.
void SetInitialMarkingInterval(int32_t msec);
int32_t GetInitialMarkingInterval();

}  // namespace tallyhold
