/*
 * Connects with the settings from ReadSettings and lets the server compute a value, skipping when
 * settings or server are missing but failing when the query goes wrong.
 */
#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include "dbtest/TestDatabase.h"

TEST(Database, ConnectsAndAnswersAQuery) {
  dbtest::Settings s = dbtest::ReadSettings();
  if (!s.found) GTEST_SKIP() << "no test database: run the tests through scripts/test, which starts one";
  // False turns exceptions off, so a failed connect returns false and becomes a skip.
  mysqlpp::Connection conn(false);
  if (!conn.connect(s.database.c_str(), s.host.c_str(), s.user.c_str(), s.password.c_str(), s.port))
    GTEST_SKIP() << "test database at " << s.host << ":" << s.port << " is not up: " << conn.error();
  mysqlpp::Query q = conn.query("SELECT 6 * 7 AS answer, DATABASE() AS db");
  mysqlpp::StoreQueryResult r = q.store();
  ASSERT_TRUE(r) << q.error();
  ASSERT_EQ(r.num_rows(), 1u);
  EXPECT_EQ(static_cast<int>(r[0]["answer"]), 42);
  EXPECT_EQ(std::string(r[0]["db"].c_str()), s.database);
}
