#pragma once
// Connection settings of the test database, read from the file that
// scripts/test writes (VEL_TEST_DB_SETTINGS). Tests that need the server skip
// with a clear message when the file or the server is missing.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace dbtest {

struct Settings {
  std::string host = "127.0.0.1";
  unsigned port = 3180;
  std::string database = "sim_db";
  std::string user;
  std::string password;  // never printed
  bool found = false;
};

// The file holds key=value lines: host, port, database, user, password.
inline Settings ReadSettings() {
  Settings s;
  const char* path = std::getenv("VEL_TEST_DB_SETTINGS");
  if (!path || !*path) return s;
  std::ifstream in(path);
  if (!in) return s;
  std::map<std::string, std::string> kv;
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (kv.count("host")) s.host = kv["host"];
  if (kv.count("port")) s.port = static_cast<unsigned>(std::stoul(kv["port"]));
  if (kv.count("database")) s.database = kv["database"];
  s.user = kv["user"];
  s.password = kv["password"];
  s.found = !s.user.empty();
  return s;
}

}  // namespace dbtest
