// The logic-fault database client on the private MariaDB server: registered
// with the real regsvr, created by its class id, writing into a throw-away
// database made from the client's own schema.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LgkDbClient/ConnectionFile.h"
#include "com/LogicFaultDb.h"
#include "com/com.h"
#include "dbtest/ScratchDatabase.h"
#include "dbtest/TestDatabase.h"
#include "platform/codepage.h"
#include "testsupport/support.h"

namespace {

// Holds a BSTR for the length of a scope. The UTF-8 text is widened to UTF-16 first, and the
// length is passed on explicitly, so the allocation does not depend on finding a terminator.
struct Bstr {
  explicit Bstr(const std::string& utf8) {
    const std::u16string wide = plat::Utf8ToUtf16(utf8);
    text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<uint32_t>(wide.size()));
  }
  ~Bstr() { SysFreeString(text); }
  BSTR text;
};

// Fills a fixed record field with 1251 text. N comes from the array itself, and at most N - 1
// bytes are copied over the zeroed field, so a terminator remains: in a field of 4, "abcdef"
// becomes "abc" and a zero.
template <size_t N>
void Put(char (&field)[N], const std::string& text1251) {
  std::memset(field, 0, N);
  std::memcpy(field, text1251.data(), std::min(N - 1, text1251.size()));
}

// Gives each test its own scratch database, configuration folder and client object. SetUp leaves
// the client created but not connected; a test connects through Connected() or calls Connect
// itself.
class LgkDbClientTest : public ::testing::Test {
 protected:
  // The steps build on each other: the schema and both files must exist before a test connects,
  // and the library must be registered before its class id can be created.
  void SetUp() override {
    const dbtest::ScratchDatabase::Made made = db_.Create("sim_test_lgk_", "cp1251");
    // A skip or a fatal failure here keeps the test body from running, but TearDown still runs, so
    // it has to cope with a SetUp that stopped halfway.
    if (made == dbtest::ScratchDatabase::Made::Skip) GTEST_SKIP() << db_.why();
    ASSERT_EQ(made, dbtest::ScratchDatabase::Made::Yes) << db_.why();
    settings_ = db_.settings();
    database_ = db_.name();
    // A failed statement ends Exec but not this loop; the fatal failure it records still prevents
    // the test body from running.
    for (const std::string& sql : dbtest::SchemaStatements(testsupport::ReadFile(VEL_LGK_DB_SCHEMA))) Exec(sql);

    // Carries the server, the database and the user, but no password; that goes to the
    // configuration folder in the next step.
    parameters_ = folder_.Write("lgk_db.ini", "[common]\r\nКаталогЗвук=\r\n[lgk_db]\r\nhost=" + settings_.host +
                                                  "\r\nport=" + std::to_string(settings_.port) + "\r\ndatabase=" +
                                                  database_ + "\r\nuser=" + settings_.user + "\r\n");
    testsupport::WriteFile(config_.path() / lgkdb::kLgkDbPasswordFile, settings_.password + "\n");
    std::string output;
    ASSERT_EQ(testsupport::RunRegsvr({VEL_LGK_DB_CLIENT}, output), 0) << output;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // Set after CoInitializeEx has succeeded, so TearDown calls CoUninitialize just when there is
    // an initialisation to balance.
    comInitialised_ = true;
    ASSERT_EQ(com::CreateInstance(CLSID_LogicFaultDbClient, client_), S_OK);
  }
  void TearDown() override {
    // The members are destroyed after TearDown. Without this Reset the client would be released
    // when COM is already shut down.
    client_.Reset();
    if (comInitialised_) CoUninitialize();
  }

  // Returns void because ASSERT_TRUE leaves the function with a bare return.
  void Exec(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(db_.Exec(sql, error)) << error;
  }
  // The rows of a query, each as its columns joined by '|' (1251 text).
  std::vector<std::string> Rows(const std::string& sql) {
    // The error is checked with EXPECT, so the function can still return a value, and the caller's
    // comparison then fails as well.
    std::string error;
    std::vector<std::string> rows = db_.Rows(sql, error);
    EXPECT_EQ(error, "");
    return rows;
  }
  // Connects and registers one composition with two stations. The checks are EXPECTs because a
  // value is returned; id starts at 0, so callers assert that it is at least 1 before they rely on
  // it.
  int32_t Connected() {
    Bstr path(parameters_);
    EXPECT_EQ(client_->Connect(path.text), S_OK);
    // Lines go in pairs, a station's code and then its name, and each line is ended by a newline;
    // RegisterAndSendLeaveTheClientsRecordsAsSent expects one Stations row per pair.
    const std::string list = std::string("12340\nБерезино\n12350\nОзёрная\n");
    LgkRegistrationRecord r;
    r.compositionName = "polygon.mnc";
    r.compositionCrc = 0xCAFEF00D;
    r.compositionSize = 4096;
    r.moduleName = "Тест";
    // The record points into list's own buffer, so list has to live until Register returns.
    r.stationList = list.c_str();
    r.stationListLength = static_cast<int32_t>(list.size());
    // The two halves form one 64-bit number: 1 * 4294967296 + 2 = 4294967298, the WriteTime the
    // first test expects.
    r.writeTimeHigh = 1;
    r.writeTimeLow = 2;
    int32_t id = 0;
    EXPECT_EQ(client_->Register(r, &id), S_OK);
    return id;
  }
  // Without an object name the station and object fields keep the record's initial values; the
  // test above the Clear test expects such events to have no location.
  static LgkEventRecord Event(int32_t kind, int32_t time, const std::string& object = "") {
    LgkEventRecord r;
    r.kind = kind;
    r.eventTime = time;
    if (!object.empty()) {
      Put(r.stationName, std::string("Березино"));
      r.stationCode = 12340;
      Put(r.objectName, object);
    }
    return r;
  }

  dbtest::Settings settings_;
  dbtest::ScratchDatabase db_;
  std::string database_;
  bool comInitialised_ = false;
  testsupport::ScopedConfigFolder config_;
  testsupport::TempFolder folder_{"lgk-db"};
  std::string parameters_;
  com::ComPtr<ILogicFaultDbClient> client_;
};

// A registration makes the composition's row, the client's and one per
// listed station; the events of kinds 2, 6, 7 and 3 are that client's rows
// in their order, with their fields as sent, whatever an object's name or a
// comment holds; the station window's join finds the alarm by its object
// and station.
TEST_F(LgkDbClientTest, RegisterAndSendLeaveTheClientsRecordsAsSent) {
  const int32_t id = Connected();
  ASSERT_GE(id, 1);
  EXPECT_EQ(Rows("SELECT Name, Crc, Size, WriteTime FROM Mns"),
            std::vector<std::string>{"polygon.mnc|3405705229|4096|4294967298"});
  EXPECT_EQ(Rows("SELECT ID_Client, ModuleName FROM Clients"),
            std::vector<std::string>{std::to_string(id) + "|" + std::string("Тест")});
  EXPECT_EQ(Rows("SELECT StationESR, Name FROM Stations ORDER BY StationESR"),
            (std::vector<std::string>{std::string("12340|Березино"), std::string("12350|Озёрная")}));

  // Mixes a quote, a backslash, a double quote, a semicolon, a comment mark and the LIKE
  // wildcards, so a name pasted unescaped into an SQL statement would break or change it.
  const std::string nasty = std::string("С1'\\\";--%_");
  LgkEventRecord alarm = Event(6, 30600, nasty);
  alarm.faultType = 1;
  alarm.alarmTime = 30630;
  Put(alarm.confirmedBy, std::string("предустановлен"));
  std::memset(alarm.presetComment, 'x', sizeof alarm.presetComment);  // fills its field, no terminator
  LgkEventRecord confirmed = Event(7, 30600, nasty);
  confirmed.confirmationTime = 30700;
  Put(confirmed.confirmedBy, std::string("Иванов И.И."));
  Put(confirmed.position, std::string("ДСП"));
  Put(confirmed.comment, std::string("стрелка 'в норме'; \\ проверено"));
  // The sending order matters: the query below sorts by FaultID and expects the kinds as 2, 6, 7,
  // 3.
  for (const LgkEventRecord& r : {Event(2, 30000), alarm, confirmed, Event(3, 31000)}) EXPECT_EQ(client_->Send(r), S_OK);

  // LocationID IS NULL reads 1 for the two events sent without an object and 0 for the alarm and
  // its confirmation.
  EXPECT_EQ(Rows("SELECT Kind, EventTime, ObjName, LocationID IS NULL, ConfirmedBy, Position, Comment FROM Faults "
                 "WHERE ClientID = " + std::to_string(id) + " ORDER BY FaultID"),
            (std::vector<std::string>{
                "2|30000||1|||",
                "6|30600|" + nasty + "|0|" + std::string("предустановлен") + "||",
                "7|30600|" + nasty + "|0|" + std::string("Иванов И.И.|ДСП|стрелка 'в норме'; \\ проверено"),
                "3|31000||1|||",
            }));
  // The comment has no terminator, so its length of 254 shows where the stored text was cut, and
  // the alarm time beside it shows that the neighbouring fields came through intact.
  EXPECT_EQ(Rows("SELECT LENGTH(PresetComment), AlarmTime, FaultType FROM Faults WHERE Kind = 6"),
            std::vector<std::string>{"254|30630|1"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Locations"), std::vector<std::string>{"1"}) << "one location per object";

  // The join by which the station window selects an object's faults.
  mysqlpp::Query q = db_.connection().query();
  // The object name goes through mysqlpp::quote, because its own quote and backslash would
  // otherwise end the literal of this query.
  q << "SELECT Kind FROM Faults WHERE ClientID = " << id
    << " AND LocationID IN (SELECT Locations.ID FROM Locations JOIN Stations ON Locations.StationID = Stations.ID"
       " JOIN Mns ON Stations.MnsID = Mns.ID JOIN Clients ON Clients.MnsID = Mns.ID WHERE Locations.ObjName = "
    << mysqlpp::quote << nasty << " AND Stations.StationESR = 12340 AND Clients.ID_Client = " << id
    << ") ORDER BY FaultID";
  const mysqlpp::StoreQueryResult found = q.store();
  ASSERT_TRUE(found) << q.error();
  // The alarm and the confirmation are found. The events of kinds 2 and 3 have a null LocationID,
  // which IN never matches.
  ASSERT_EQ(found.num_rows(), 2u);
  EXPECT_EQ(int(found[0][0]), 6);
}

TEST_F(LgkDbClientTest, ClearRemovesOnlyTheRecordsOlderThanItsSpan) {
  ASSERT_GE(Connected(), 1);
  const int32_t now = 200000;
  // With now at 200000 and a span of 86400 the border is 113600. The records at 100000 and 113599
  // go, while those at 113600 and 199990 stay, so a record exactly as old as the span is kept.
  for (int32_t t : {now - 100000, now - 86401, now - 86400, now - 10}) EXPECT_EQ(client_->Send(Event(6, t, "С1")), S_OK);
  EXPECT_EQ(client_->Clear(now, 86400, 1), S_OK);
  EXPECT_EQ(Rows("SELECT EventTime FROM Faults ORDER BY EventTime"),
            (std::vector<std::string>{std::to_string(now - 86400), std::to_string(now - 10)}));
  EXPECT_EQ(client_->Clear(now, -1, 1), E_INVALIDARG);
}

// Without a connection every operation answers failure and writes nothing;
// what the client says names the account, never its password.
TEST_F(LgkDbClientTest, AWrongPasswordOrAMissingFileConnectsNothingAndTheSecretIsNotSaid) {
  // Replaces the password SetUp wrote. It has to happen before Connect, and its text is
  // distinctive enough to be searched for in the captured output.
  testsupport::WriteFile(config_.path() / lgkdb::kLgkDbPasswordFile, "not-the-password-42\n");
  ::testing::internal::CaptureStderr();
  {
    Bstr path(parameters_);
    EXPECT_EQ(client_->Connect(path.text), E_FAIL);
    Bstr missing((folder_.path() / "missing.ini").string());
    EXPECT_EQ(client_->Connect(missing.text), E_FAIL);
    EXPECT_EQ(client_->Connect(nullptr), E_FAIL);
  }
  // Starts at -1 so that the 0 expected below proves Register wrote the output although it failed.
  int32_t id = -1;
  EXPECT_EQ(client_->Register(LgkRegistrationRecord{}, &id), E_FAIL);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(client_->Send(Event(2, 1)), E_FAIL);
  EXPECT_EQ(client_->Clear(1, 1, 1), E_FAIL);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("not-the-password-42"), std::string::npos) << said;
  EXPECT_NE(said.find(settings_.user), std::string::npos) << said;
  EXPECT_NE(said.find("missing.ini"), std::string::npos) << said;
  // The fixture's own connection still works with the right password, so it can look into the
  // database the client could not reach.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Mns"), std::vector<std::string>{"0"});
}

}  // namespace
