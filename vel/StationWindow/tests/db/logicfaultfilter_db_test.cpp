// The logic-fault filter run by the real database server: the faults of an
// object are selected by its exact name, whatever characters it holds, and
// the name can never change what the condition does.
#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include <set>
#include <string>

#include "StationWindow/StationServices.h"
#include "dbtest/TestDatabase.h"

namespace {

class LogicFaultFilterDb : public ::testing::Test {
 protected:
  void SetUp() override {
    const dbtest::Settings s = dbtest::ReadSettings();
    if (!s.found) GTEST_SKIP() << "no test database: start one with scripts/mariadb and set VEL_TEST_DB_SETTINGS";
    if (!conn_.connect(s.database.c_str(), s.host.c_str(), s.user.c_str(), s.password.c_str(), s.port))
      GTEST_SKIP() << "test database at " << s.host << ":" << s.port << " is not up: " << conn_.error();
    // Session tables: they hide nothing of the database and go with the
    // connection.
    // The names are code page 1251, as the workstation keeps them.
    for (const char* sql : {
             "SET NAMES cp1251",
             "CREATE TEMPORARY TABLE Clients (ID_Client INT, MnsID INT)",
             "CREATE TEMPORARY TABLE Mns (ID INT)",
             "CREATE TEMPORARY TABLE Stations (ID INT, StationESR INT, MnsID INT)",
             "CREATE TEMPORARY TABLE Locations (ID INT, ObjName VARCHAR(64) CHARACTER SET cp1251, StationID INT)",
             "CREATE TEMPORARY TABLE Faults (FaultID INT, ClientID INT, LocationID INT)",
             // Client 7 has the list 1, client 8 the list 2; station 1001 is
             // in both lists.
             "INSERT INTO Clients VALUES (7, 1), (8, 2)",
             "INSERT INTO Mns VALUES (1), (2)",
             "INSERT INTO Stations VALUES (10, 1001, 1), (20, 1001, 2), (11, 1002, 1)",
         })
      ASSERT_TRUE(Run(sql)) << sql;
  }
  bool Run(const std::string& sql) {
    mysqlpp::Query q = conn_.query(sql);
    const bool ok = q.exec();
    EXPECT_TRUE(ok) << q.error();
    return ok;
  }
  // A location named `name` at station entry `station` with one fault.
  void AddFault(int fault, int client, int location, int station, const std::string& name) {
    mysqlpp::Query q = conn_.query();
    q << "INSERT INTO Locations VALUES (" << location << ", " << mysqlpp::quote << name << ", " << station << ")";
    ASSERT_TRUE(q.exec()) << q.error();
    ASSERT_TRUE(Run("INSERT INTO Faults VALUES (" + std::to_string(fault) + ", " + std::to_string(client) + ", " +
                    std::to_string(location) + ")"));
  }
  std::set<int> Selected(int client, const std::string& name, int code) {
    mysqlpp::Query q = conn_.query("SELECT FaultID FROM Faults WHERE " + LogicFaultFilter(client, name, code));
    const mysqlpp::StoreQueryResult r = q.store();
    EXPECT_TRUE(r) << q.error() << "\n" << LogicFaultFilter(client, name, code);
    std::set<int> ids;
    if (r)
      for (size_t i = 0; i < r.num_rows(); ++i) ids.insert(static_cast<int>(r[i]["FaultID"]));
    return ids;
  }
  mysqlpp::Connection conn_{false};
};

TEST_F(LogicFaultFilterDb, SelectsTheFaultsOfTheNamedObjectOnly) {
  const std::string nasty = "1'\\%_\" OR 1=1 -- \x1a\r\n;";
  AddFault(1, 7, 100, 10, nasty);
  AddFault(2, 7, 101, 10, "1");        // what the name begins with
  AddFault(3, 7, 102, 10, "1'a%b_c");  // a match for a wildcard reading
  AddFault(4, 8, 103, 20, nasty);      // the other client's list
  AddFault(5, 7, 104, 11, nasty);      // another station
  AddFault(6, 7, 105, 10, "Н1\\");     // a name ending in a backslash

  EXPECT_EQ(Selected(7, nasty, 1001), std::set<int>{1});
  EXPECT_EQ(Selected(8, nasty, 1001), std::set<int>{4});
  EXPECT_EQ(Selected(7, nasty, 1002), std::set<int>{5});
  EXPECT_EQ(Selected(7, "1", 1001), std::set<int>{2});
  EXPECT_EQ(Selected(7, "1'a%b_c", 1001), std::set<int>{3});
  EXPECT_EQ(Selected(7, "1'a_b%c", 1001), std::set<int>{}) << "% and _ match only themselves";
  EXPECT_EQ(Selected(7, "Н1\\", 1001), std::set<int>{6});
  EXPECT_EQ(Selected(7, "%", 1001), std::set<int>{});
}

}  // namespace
