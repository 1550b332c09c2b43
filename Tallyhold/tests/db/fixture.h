#pragma once
// A reports object linked to a throw-away database of its own
// (sim_test_<pid>_<n>) with the project's schema, on the private test
// server. The object is created through the class registry, registered in a
// temporary config folder. Tests skip when the server is not there.
#include "Tallyhold/settings.h"
#include "com/Tallyhold.h"
#include "com/server.h"
#include "dbtest/ScratchDatabase.h"
#include "dbtest/TestDatabase.h"
#include "platform/files.h"
#include "testsupport/support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mysql++/mysql++.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tallyhold_test {

namespace fs = std::filesystem;
using com::ComPtr;

// A UTF-8 literal as the byte string the database holds.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class DbTest : public ::testing::Test {
 protected:
  // The marking interval the object starts with (ms).
  virtual int32_t MarkingInterval() const { return 10000; }
  // Registers the reports class in the temporary config folder (which
  // VEL_CONFIG_DIR names by then). Tests of other libraries that load
  // libTallyhold.so beside their own register every library with regsvr.
  virtual void RegisterServers() { ASSERT_EQ(DllRegisterServer(), S_OK); }

  void SetUp() override {
    const dbtest::ScratchDatabase::Made made = db_.Create("sim_test_", "utf8mb4");
    if (made == dbtest::ScratchDatabase::Made::Skip) GTEST_SKIP() << db_.why();
    ASSERT_EQ(made, dbtest::ScratchDatabase::Made::Yes) << db_.why();
    settings_ = db_.settings();
    database_ = db_.name();
    admin_ = &db_.connection();
    ApplySchema();

    tallyhold::SetConnectionSettings({database_, settings_.port, settings_.user});
    tallyhold::SetInitialMarkingInterval(MarkingInterval());

    configFolder_.emplace("vel-tallyhold-db");
    configDir_ = configFolder_->path();
    ::setenv("VEL_CONFIG_DIR", configDir_.c_str(), 1);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    comInitialised_ = true;
    RegisterServers();
    if (HasFatalFailure()) return;

    ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, common_), S_OK);
    ASSERT_EQ(common_.As(pupils_), S_OK);
    ASSERT_EQ(common_.As(polygons_), S_OK);
    ASSERT_EQ(common_.As(games_), S_OK);
    ASSERT_EQ(common_.As(files_), S_OK);
    ASSERT_EQ(common_.As(faults_), S_OK);
    ASSERT_EQ(Link(common_.Get(), settings_.password), S_OK);
  }

  void TearDown() override {
    pupils_.Reset();
    polygons_.Reset();
    games_.Reset();
    files_.Reset();
    faults_.Reset();
    common_.Reset();
    tallyhold::SetInitialMarkingInterval(10000);
    if (comInitialised_) CoUninitialize();
    if (!configDir_.empty()) ::unsetenv("VEL_CONFIG_DIR");
    configFolder_.reset();
  }

  // Links `object` to the test server with `password`.
  HRESULT Link(IDBCommon* object, const std::string& password) {
    in_addr addr{};
    if (::inet_pton(AF_INET, settings_.host.c_str(), &addr) != 1) return E_INVALIDARG;
    I4 address = 0;
    std::memcpy(&address, &addr.s_addr, 4);  // network order: the first number first in memory
    std::vector<UI1> pass(password.begin(), password.end());
    pass.push_back(0);
    return object->Link(&address, pass.data(), static_cast<I4>(password.size()));
  }

  ComPtr<IDBCommon> NewObject() {
    ComPtr<IDBCommon> object;
    EXPECT_EQ(com::CreateInstance(CLSID_ReportsDBManager, object), S_OK);
    return object;
  }

  // Statements on the test's own connection (utf8mb4).
  void Exec(const std::string& sql) {
    mysqlpp::Query q = admin_->query(sql);
    ASSERT_TRUE(q.exec()) << sql << ": " << q.error();
  }
  uint64_t Insert(const std::string& sql) {
    mysqlpp::Query q = admin_->query(sql);
    mysqlpp::SimpleResult r = q.execute();
    EXPECT_TRUE(r) << sql << ": " << q.error();
    return r.insert_id();
  }
  mysqlpp::StoreQueryResult Select(const std::string& sql) {
    mysqlpp::Query q = admin_->query(sql);
    mysqlpp::StoreQueryResult r = q.store();
    EXPECT_TRUE(r) << sql << ": " << q.error();
    return r;
  }
  int64_t SelectInt(const std::string& sql) {
    mysqlpp::StoreQueryResult r = Select(sql);
    if (r.num_rows() != 1 || r[0][0].is_null()) {
      ADD_FAILURE() << sql << ": not one value";
      return -1;
    }
    return std::stoll(std::string(r[0][0].data(), r[0][0].length()));
  }
  // The first value of a query as text; "NULL" for a NULL value.
  std::string SelectText(const std::string& sql) {
    mysqlpp::StoreQueryResult r = Select(sql);
    if (r.num_rows() < 1) {
      ADD_FAILURE() << sql << ": no row";
      return {};
    }
    if (r[0][0].is_null()) return "NULL";
    return std::string(r[0][0].data(), r[0][0].length());
  }
  std::string Quote(const std::string& text) {
    mysqlpp::Query q = admin_->query();
    q << mysqlpp::quote << text;
    return q.str();
  }

  dbtest::ScratchDatabase db_;
  dbtest::Settings settings_;
  // The test's own connection to its database.
  mysqlpp::Connection* admin_ = nullptr;
  std::string database_;
  ComPtr<IDBCommon> common_;
  ComPtr<IDBPupilManager> pupils_;
  ComPtr<IDBPolygonManager> polygons_;
  ComPtr<IDBGameManager> games_;
  ComPtr<IDBFileManager> files_;
  ComPtr<IDBFaultManager> faults_;

 private:
  void ApplySchema() {
    std::string script;
    ASSERT_TRUE(plat::ReadWholeFile(TALLYHOLD_SCHEMA_PATH, script)) << TALLYHOLD_SCHEMA_PATH;
    std::istringstream lines(script);
    std::string text;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("--", 0) != 0) text += line + "\n";
    size_t start = 0;
    for (size_t end; (end = text.find(';', start)) != std::string::npos; start = end + 1) {
      const std::string statement = text.substr(start, end - start);
      if (statement.find_first_not_of(" \n\t") != std::string::npos) Exec(statement);
    }
  }

  std::optional<testsupport::TempFolder> configFolder_;
  fs::path configDir_;
  bool comInitialised_ = false;
};

}  // namespace tallyhold_test
