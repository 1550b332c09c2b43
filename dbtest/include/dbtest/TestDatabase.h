#pragma once
// Connection settings of the test database, read from the file that
// scripts/test writes (VEL_TEST_DB_SETTINGS). Tests that need the server skip
// with a clear message when the file or the server is missing.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The statements of a schema file's text: its comment lines ("--") left
// out, each statement up to its ';' (without it).
inline std::vector<std::string> SchemaStatements(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("--")) continue;
    current += line + "\n";
    if (line.find(';') != std::string::npos) {
      out.push_back(current.substr(0, current.rfind(';')));
      current.clear();
    }
  }
  return out;
}

}  // namespace dbtest
