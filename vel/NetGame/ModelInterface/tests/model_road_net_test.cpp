// The model-changing remote procedures as entries of the command road, on
// a teacher's server of the sample polygon in a process of its own
// (road_server_main.cpp), over loopback in a network namespace of the
// test's own. This process is the peer 127.0.0.1: its client-table row
// controls every station but Березино, where it may only view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Lgk/FaultEvent.h"
#include "Net/ModelChangingProcedures.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "qzlib/Packed.h"
#include "recstore/schema.h"
#include "raw_connection.h"
#include "server_process.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// The fixture's numbers that the server prints with "STARTED".
struct Fixture {
  int32_t unitAddress = 0;
  int32_t fault = 0;
  int32_t event = 0;
  int32_t sw = 0;    // the control button of switch 1, which the fault is on
  int32_t free = 0;  // switch 2
  int32_t wagon = 0;  // a wagon of a siding's pseudo-consist at Березино
};

constexpr int32_t kUnit = 2401;

class ModelChangingProcedures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    ASSERT_TRUE(testsupport::CopySample(dir_ / "server"));
    const std::string started = server_.Start({ROAD_TEST_SERVER, (dir_ / "server").string()});
    std::istringstream words(started);
    std::string word;
    words >> word >> f_.unitAddress >> f_.fault >> f_.event >> f_.sw >> f_.free >> f_.wagon;
    ASSERT_EQ(word, "STARTED") << started;
    ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
  }
  void TearDown() override { RpcClientUnbind(); }

  std::string State() { return server_.Ask("STATE\n"); }
  void Ask(const std::string& line) { ASSERT_EQ(server_.Ask(line + "\n"), "OK") << line; }
  std::string ErrorLog() const {
    std::ifstream in(dir_ / "server" / "serious.err", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Refusal(int number) {
    return "Вызов " + std::to_string(number) + " от 127.0.0.1 отвергнут: нет прав";
  }
  // Waits until the server's error log holds the text.
  void WaitForLogLine(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ErrorLog().find(text) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), until)
          << "waited 30 s for \"" << text << "\" in serious.err; it holds:\n" << ErrorLog();
    }
  }

  // Sound arguments on Березино's unit, switches, track IП and fault, for
  // every row: each call's answer.
  std::map<int32_t, std::function<int32_t()>> Calls() {
    const Fixture f = f_;
    std::vector<char> pe(sizeof(recstore::PeRec));
    std::vector<char> head(sizeof(FaultEventHead));
    auto unitRecord = [f] {
      std::vector<char> record(sizeof(recstore::PeRec));
      rpcclient::rpcdbReadRecord(f.unitAddress, static_cast<int32_t>(record.size()), record.data());
      return record;
    };
    return {
        {2, [] { rpcclient::rpcdoPeOperation(kUnit, 1); return 0; }},
        {5, [] { return rpcclient::rpccheckPeCar(kUnit, 1); }},
        {8, [] { int32_t first = kUnit; return rpcclient::rpccouplePe(&first, kUnit); }},
        {9, [] { return rpcclient::rpcuncouplePe(kUnit, 1, 0); }},
        {10, [unitRecord] {
           std::vector<char> record = unitRecord();
           recstore::PeRec change{};
           std::memcpy(&change, record.data(), sizeof change);
           change.NOMER_PE = 2402;
           std::memcpy(record.data(), &change, sizeof change);
           int32_t size = static_cast<int32_t>(record.size()), result = 0;
           const int32_t r = rpcclient::rpcsetTrainNumber(kUnit, &size, record.data(), &result);
           return r == 1 ? result : -r;
         }},
        {11, [] { int32_t number = kUnit, result = 0; rpcclient::rpcchangeTrainNumber(&number, &result); return result; }},
        {14, [f] { int32_t result = 0; return rpcclient::rpcdepotOperation("Депо", f.unitAddress, "IП\x01", &result); }},
        {19, [f] {
           char way[29] = {};
           int32_t size = sizeof way;
           return rpcclient::rpcsetHillWay(f.sw, &size, way);
         }},
        {23, [f] { return rpcclient::rpcgetDbField(f.unitAddress, 0); }},
        {30, [] { int32_t done = 0; return rpcclient::rpcdoPeCommand(kUnit, 0, 0, 0, 0, &done); }},
        {34, [f] { return rpcclient::rpcfaultCallRepairTrain("Ремонт", f.fault, 0, 0); }},
        {35, [f, head] { return rpcclient::rpcfaultCreate(f.fault, static_cast<int32_t>(head.size()), head.data(), "Доклад", 0); }},
        {36, [] { return rpcclient::rpcfaultCreateByText("Текст"); }},
        {49, [f, head] { return rpcclient::rpcfaultReport(0, f.fault, static_cast<int32_t>(head.size()), head.data(), "Вызов"); }},
        {50, [f] { return rpcclient::rpcfaultRequestHint(f.fault); }},
        {51, [f, head] { return rpcclient::rpcfaultSetDuty(f.fault, static_cast<int32_t>(head.size()), head.data(), "Ответ"); }},
        {55, [f] { int32_t made = 0; return rpcclient::rpcfaultFind(&made, "Исправный стрелочный перевод", f.sw, 0); }},
        {56, [f] { return rpcclient::rpcfaultSetText(f.fault, "Новый текст"); }},
        {57, [] { int32_t station = 0; return rpcclient::rpcsetRedCap("1\x01", 0, &station); }},
        {61, [] { return rpcclient::rpcsetObjectFlags("!1\x01", 2, 0); }},
        {63, [f] { int32_t code = 0, flag = 0; return rpcclient::rpcgetObjectState(38, f.free, 0, &code, &flag); }},
        {66, [] { return rpcclient::rpcreportPe(kUnit, 1, 0); }},
        {71, [] { return rpcclient::rpcsetPeFlags(kUnit, 0x10, 1, 0); }},
        {75, [f] { return rpcclient::rpcfaultSetDutyState(f.fault, 1); }},
        {76, [f] { return rpcclient::rpcfaultSetDutyFlag2(f.fault, 1); }},
        {77, [f] { return rpcclient::rpcfaultRepairRequest("Ремонт", f.fault); }},
        {79, [f] { return rpcclient::rpcfaultSetStationText(f.event, 0, "Иванов"); }},
        // No stub of the program calls it; the interface's own stub does.
        {81, [f] { return modelif::StubOf<81, int32_t, modelif::L, modelif::L>::Call(f.unitAddress, -1); }},
        {85, [] { char none[1] = {}; return rpcclient::rpcsetApproachTrains(0, none); }},
        {90, [f, head] { return rpcclient::rpcfaultApply(f.event, static_cast<int32_t>(head.size()), head.data()); }},
        {100, [] { return rpcclient::rpcsetPeStateFlags(kUnit, 0x40, 0); }},
        // The yard wagon's task mark 1.
        {103, [f] { return WriteWagon(f.wagon, [](recstore::WagRec& w) { w.HREN_WAG = 0x10; }); }},
        {105, [pe]() mutable {
           recstore::PeRec unit{};
           unit.NOMER_PE = 2499;
           std::memcpy(pe.data(), &unit, sizeof unit);
           int32_t address = 0;
           return rpcclient::rpcdbNewRecord(&address, recstore::PE_REC, static_cast<int32_t>(pe.size()), pe.data());
         }},
        {109, [f] { int32_t owner = 0; return rpcclient::rpcdbConnectToSet(f.unitAddress, &owner); }},
        // The sample's siding "Лесопилка" of Березино by its key.
        {110, [] { const int32_t keys[] = {1}; return rpcclient::rpcshipSetYardData("ПНП1\x01", 1, keys); }},
        {113, [] { const int32_t keys[] = {1}; return rpcclient::rpcshipSetFrontData("ПНП1\x01", 2, 1, keys); }},
        {114, [] { return rpcclient::rpcshipNotify("ПНП1\x01"); }},
        {116, [] { int32_t times[5] = {}; return rpcclient::rpcshipWorkStart("ПНП1\x01", 5, times); }},
        {117, [] { return rpcclient::rpcshipSetState("ПНП1\x01", 1); }},
        {119, [] { return rpcclient::rpcshipTaskUpdate("ПНП1\x01"); }},
        {120, [] { return rpcclient::rpcshipEscWork("ПНП1\x01"); }},
        {122, [] { return rpcclient::rpcshipMessage("ПНП1\x01", 1); }},
        {123, [] { return rpcclient::rpcshipOut("ПНП1\x01"); }},
        {133, [] { return rpcclient::rpcshipCreate("ДСП", "ПНП1\x01", 1); }},
        {134, [] { return rpcclient::rpcshipDestroy("ДСП", "ПНП1\x01", 1); }},
        {137, [] { rpcclient::rpctoggleCheckUp(kUnit, "ДСП"); return 0; }},
        {138, [] { rpcclient::rpccancelCheckUp(kUnit, "ДСП"); return 0; }},
    };
  }

  // Procedure 103 on the wagon's record as read, changed by `change`.
  template <class Change>
  static int32_t WriteWagon(int32_t address, Change change) {
    recstore::WagRec record{};
    if (rpcclient::rpcdbReadRecord(address, sizeof record, reinterpret_cast<char*>(&record)) != 1) return -1;
    change(record);
    return rpcclient::rpcdbWriteRecord(address, sizeof record, reinterpret_cast<const char*>(&record));
  }

  testsupport::TempFolder dir_{"model-road"};
  ServerProcess server_;
  Fixture f_;
};

// A refused call answers its row's failure result (a void routine answers
// nothing) and leaves the game as it was, byte for byte: the model memory
// and the other blocks of the game state (faults among them), the records,
// the timed-command queue and the red caps. The rows that any peer with a
// row of its own may call are refused once its row is gone.
TEST_F(ModelChangingProcedures, APeerWithoutTheStationsRightsChangesNothing) {
  std::map<int32_t, std::function<int32_t()>> calls = Calls();
  std::vector<const ModelChangingProcedure*> rowless;
  for (const ModelChangingProcedure& row : kModelChangingProcedures) {
    SCOPED_TRACE(std::string(row.routine));
    ASSERT_EQ(calls.count(row.number), 1u) << "a row without a case";
    if (row.rights == RoadRights::Participant) {
      rowless.push_back(&row);
      continue;
    }
    const std::string before = State();
    const int32_t answer = calls[row.number]();
    EXPECT_EQ(State(), before);
    if (row.number != 2 && row.number != 137 && row.number != 138) {
      const int32_t expected = row.failureOut >= 0 ? row.failureOutValue : row.failure;
      EXPECT_EQ(answer, expected);
    }
  }
  Ask("NOROW");
  for (const ModelChangingProcedure* row : rowless) {
    SCOPED_TRACE(std::string(row->routine));
    const std::string before = State();
    EXPECT_EQ(calls[row->number](), row->failure);
    EXPECT_EQ(State(), before);
  }
}

// With the control of Березино each row whose object the sample gives acts:
// the game changes. The others are refusal-only here: the teacher's
// session's rows (never a peer's), and the rows the fixture gives nothing
// to act on (no second unit, car, depot, hump way, wagon record, repair
// process or hint; the report of 49 goes to the repair service, outside
// the game state).
TEST_F(ModelChangingProcedures, APeerWithTheStationsControlActs) {
  Ask("RIGHTS 7");
  // The crank throw first: the red cap and the flags keep the switch from it.
  const std::vector<int32_t> acting = {63, 35, 57, 61, 71, 90, 100, 103, 137};
  std::map<int32_t, std::function<int32_t()>> calls = Calls();
  for (const int32_t number : acting) {
    SCOPED_TRACE(number);
    const std::string before = State();
    const int32_t answer = calls[number]();
    EXPECT_NE(State(), before) << "answered " << answer;
  }
  EXPECT_EQ(ErrorLog().find("отвергнут: нет прав"), std::string::npos) << ErrorLog();
}

// A peer with the station's control writes a record only to mark a yard
// wagon: its task mark (0 to 2) and its destination track. Any other write
// (another field, the cargo state, a mark the yards do not know, a unit's
// record) answers 0 and changes nothing.
TEST_F(ModelChangingProcedures, APeerWritesOnlyAYardWagonsMarkAndTarget) {
  Ask("RIGHTS 7");
  const int32_t wagon = f_.wagon;
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t answer;
  } cases[] = {
      {"the weight", [wagon] { return WriteWagon(wagon, [](recstore::WagRec& w) { w.NETTO_WAG = 17; }); }, 0},
      {"the cargo state", [wagon] { return WriteWagon(wagon, [](recstore::WagRec& w) { w.HREN_WAG = 0x03; }); }, 0},
      {"mark 3", [wagon] { return WriteWagon(wagon, [](recstore::WagRec& w) { w.HREN_WAG = 0x30; }); }, 0},
      {"a unit's record", [f = f_] {
         std::vector<char> record(sizeof(recstore::PeRec));
         rpcclient::rpcdbReadRecord(f.unitAddress, static_cast<int32_t>(record.size()), record.data());
         recstore::PeRec change{};
         std::memcpy(&change, record.data(), sizeof change);
         change.DISTANCEG_TO_JOINT = 77;
         std::memcpy(record.data(), &change, sizeof change);
         return rpcclient::rpcdbWriteRecord(f.unitAddress, static_cast<int32_t>(record.size()), record.data());
       }, 0},
      {"a short image", [wagon] {
         char bytes[40] = {};
         return rpcclient::rpcdbWriteRecord(wagon, sizeof bytes, bytes);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = State();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(State(), before);
  }
  const std::string before = State();
  EXPECT_EQ(WriteWagon(wagon, [](recstore::WagRec& w) {
              w.HREN_WAG = 0x20;
              w.WAY_DEST_WAG = 4711;
            }),
            1);
  EXPECT_NE(State(), before);
  recstore::WagRec now{};
  ASSERT_EQ(rpcclient::rpcdbReadRecord(wagon, sizeof now, reinterpret_cast<char*>(&now)), 1);
  EXPECT_EQ(qz::Value(now.HREN_WAG), 0x20);
  EXPECT_EQ(static_cast<int64_t>(qz::Value(now.WAY_DEST_WAG)), 4711);
  EXPECT_EQ(qz::Value(now.NOMER_WAG), 20000101);
}

// A refusal writes its line; another refusal of the same peer within the
// second writes none; once the second has passed the next one is written.
TEST_F(ModelChangingProcedures, ARefusalIsLoggedAtMostOnceASecondPerAddress) {
  std::map<int32_t, std::function<int32_t()>> calls = Calls();
  const auto first = std::chrono::steady_clock::now();
  calls[57]();
  calls[61]();
  const bool withinTheSecond = std::chrono::steady_clock::now() - first < std::chrono::milliseconds(900);
  ASSERT_NO_FATAL_FAILURE(WaitForLogLine(Refusal(57)));
  if (withinTheSecond) {
    EXPECT_EQ(ErrorLog().find(Refusal(61)), std::string::npos) << ErrorLog();
  }
  // A third procedure, asked until its line comes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ErrorLog().find(Refusal(63)) == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "waited 30 s for a later refusal's line:\n" << ErrorLog();
    calls[63]();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::seconds(1));
}

}  // namespace
