#pragma once
// A throw-away database of one test on the test server: made anew under a
// name of the process and a serial, with the character set the schema
// wants, and dropped when the test ends. Its connection is the test's own,
// for preparing and reading back what the code under test wrote.
#include <mysql++/mysql++.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbtest/TestDatabase.h"

namespace dbtest {

class ScratchDatabase {
 public:
  enum class Made { Yes, Skip, Failed };

  ScratchDatabase() = default;
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;
  ~ScratchDatabase() {
    std::string ignored;
    if (created_) Exec("DROP DATABASE IF EXISTS " + name_, ignored);
  }

  // Reads the settings, connects and makes the database `prefix<pid>_<n>`.
  // Skip: no test database was set up or its server is not up (why() says
  // which, as a reason to skip); Failed: the server refused to make it.
  Made Create(const std::string& prefix, const std::string& charset) {
    settings_ = ReadSettings();
    if (!settings_.found) return Fail(Made::Skip, "no test database: run the tests through scripts/test, which starts one");
    connection_.set_option(new mysqlpp::SetCharsetNameOption(charset));
    if (!connection_.connect(nullptr, settings_.host.c_str(), settings_.user.c_str(), settings_.password.c_str(),
                             settings_.port))
      return Fail(Made::Skip, "test database at " + settings_.host + ":" + std::to_string(settings_.port) +
                                  " is not up: " + connection_.error());
    static int serial = 0;
    name_ = prefix + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    std::string error;
    if (!Exec("DROP DATABASE IF EXISTS " + name_, error)) return Fail(Made::Failed, error);
    if (!Exec("CREATE DATABASE " + name_ + " CHARACTER SET " + charset, error)) return Fail(Made::Failed, error);
    created_ = true;
    if (!connection_.select_db(name_)) return Fail(Made::Failed, connection_.error());
    return Made::Yes;
  }

  // One statement; false with the server's error.
  bool Exec(const std::string& sql, std::string& error) {
    mysqlpp::Query q = connection_.query(sql);
    if (q.exec()) return true;
    error = q.error() + std::string("\n") + sql;
    return false;
  }

  // The rows of a query, each its columns joined by '|' ("NULL" for a NULL
  // value); the server's error when it refused.
  std::vector<std::string> Rows(const std::string& sql, std::string& error) {
    mysqlpp::Query q = connection_.query(sql);
    const mysqlpp::StoreQueryResult r = q.store();
    if (!r) error = q.error() + std::string("\n") + sql;
    std::vector<std::string> rows;
    for (size_t i = 0; r && i < r.num_rows(); ++i) {
      std::string row;
      for (size_t c = 0; c < r.num_fields(); ++c)
        row += (c ? "|" : "") + std::string(r[i][c].is_null() ? "NULL" : r[i][c].c_str());
      rows.push_back(row);
    }
    return rows;
  }

  const Settings& settings() const { return settings_; }
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }
  mysqlpp::Connection& connection() { return connection_; }

 private:
  Made Fail(Made made, const std::string& why) {
    why_ = why;
    return made;
  }

  Settings settings_;
  mysqlpp::Connection connection_{false};
  std::string name_;
  std::string why_;
  bool created_ = false;
};

}  // namespace dbtest
