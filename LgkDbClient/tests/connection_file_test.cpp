// The connection-parameters file of the logic-fault database client: what
// it gives, what it refuses and why, and the password kept apart.
#include <gtest/gtest.h>

#include <string>

#include "LgkDbClient/ConnectionFile.h"
#include "platform/codepage.h"
#include "testsupport/support.h"

namespace {

// One row of the table below. The fields from host to user are compared for accepted rows, and the
// reason is searched for refused ones, so a refused row's other values are fillers.
struct Case {
  const char* what;
  // A std::string and not a plain pointer, because one row holds zero bytes, built with an
  // explicit length, and another is joined from 300 repeated letters.
  std::string bytes;
  bool ok;
  const char* host;
  unsigned port;
  const char* database;
  const char* user;
  const char* why;  // a part of the reason when refused
};

TEST(LgkDbConnectionFile, GivesItsSectionsValuesAndRefusesWhatNamesNoServer) {
  // The port rows sit on the borders of the range: 0 and 65536 are both refused, as is 33a, where
  // digits are followed by a letter.
  const Case cases[] = {
      {"all four values", "[common]\r\nКаталогЗвук=c:\\s\r\n[lgk_db]\r\nhost=db.local\r\nport=3310\r\ndatabase=lgk\r\nuser=vel\r\n",
       true, "db.local", 3310, "lgk", "vel", ""},
      {"defaults beside the user", "[lgk_db]\nuser=vel\n", true, "127.0.0.1", 3306, "lgk_db", "vel", ""},
      {"empty values keep the defaults", "[LGK_DB]\nhost=\nport=\nuser= vel \n", true, "127.0.0.1", 3306, "lgk_db",
       "vel", ""},
      {"no section of its own", "[common]\nuser=vel\n", false, "", 0, "", "", "no section [lgk_db]"},
      {"no user", "[lgk_db]\nhost=h\n", false, "", 0, "", "", "names no user"},
      {"a port of letters", "[lgk_db]\nuser=v\nport=33a\n", false, "", 0, "", "", "no TCP port"},
      {"port 0", "[lgk_db]\nuser=v\nport=0\n", false, "", 0, "", "", "no TCP port"},
      {"a port past 65535", "[lgk_db]\nuser=v\nport=65536\n", false, "", 0, "", "", "no TCP port"},
      {"an overlong value", "[lgk_db]\nuser=" + std::string(300, 'u') + "\n", false, "", 0, "", "", "longer than"},
      {"bytes of no text", std::string("\xFF\xFE[\0l\0", 6) + std::string(1, '\xD8'), false, "", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so the defaults seen in one row cannot be values left over from the row
    // before.
    lgkdb::ConnectionParameters p;
    std::string why;
    EXPECT_EQ(lgkdb::ParseConnectionParameters(c.bytes, p, why), c.ok) << c.what << ": " << why;
    if (c.ok) {
      EXPECT_EQ(p.host, c.host) << c.what;
      EXPECT_EQ(p.port, c.port) << c.what;
      EXPECT_EQ(p.database, c.database) << c.what;
      EXPECT_EQ(p.user, c.user) << c.what;
      // Parsing is given bytes alone, so even an accepted text leaves the password empty;
      // ReadConnectionParameters fills it in the test below.
      EXPECT_TRUE(p.password.empty()) << c.what;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
  }
}

// A password written into the file is not read from it; the one in the
// user's configuration folder is, its first line only, and it is in no
// reason given.
TEST(LgkDbConnectionFile, ThePasswordComesFromTheUsersOwnFileOnly) {
  testsupport::ScopedConfigFolder config;
  testsupport::TempFolder folder("lgk-conn");
  const std::string path = folder.Write("lgk_db.ini", "[lgk_db]\r\nuser=vel\r\npassword=in-the-file\r\n");
  lgkdb::ConnectionParameters p;
  std::string why;
  ASSERT_TRUE(lgkdb::ReadConnectionParameters(plat::FromUtf8(path), p, why)) << why;
  // The configuration folder has no password file yet, so the text in-the-file would show up here
  // if the parameters file were its source.
  EXPECT_EQ(p.password, "");

  testsupport::WriteFile(config.path() / lgkdb::kLgkDbPasswordFile, "s3cret pass\r\nsecond line\r\n");
  ASSERT_TRUE(lgkdb::ReadConnectionParameters(plat::FromUtf8(path), p, why)) << why;
  // The space inside the line belongs to the password, while the line end and what follows it do
  // not.
  EXPECT_EQ(p.password, "s3cret pass");

  // The password file is still in place during this refusal, so the search for s3cret is made
  // while there is a secret that could slip into the reason.
  const std::string refused = folder.Write("refused.ini", "[lgk_db]\r\nport=x\r\nuser=vel\r\n");
  EXPECT_FALSE(lgkdb::ReadConnectionParameters(plat::FromUtf8(refused), p, why));
  EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
  EXPECT_NE(why.find("refused.ini"), std::string::npos) << why;

  EXPECT_FALSE(lgkdb::ReadConnectionParameters(plat::FromUtf8((folder.path() / "missing.ini").string()), p, why));
  EXPECT_NE(why.find("missing.ini"), std::string::npos) << why;
  EXPECT_FALSE(lgkdb::ReadConnectionParameters("", p, why));
}

}  // namespace
