// The model interface between two processes on loopback, in a network
// namespace of the test's own (its endpoint is the fixed port 1254). The
// server runs the sample polygon's model; so does this process, whose local
// routines give what the stubs must answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "engine/CommandRoad.h"
#include "engine/RoadCommandMessage.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Routes.h"
#include "Simulate/SimulationStep.h"
#include "model_image.h"
#include "Net/ModelServer.h"
#include "Net/StationModelCalls.h"
#include "Simulate/TimedCommandQueue.h"
#include "movement/UnitSnapshot.h"
#include "raw_connection.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "sample_model.h"
#include "server_process.h"
#include "testsupport/support.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

class ModelRpc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    ASSERT_TRUE(testsupport::CopySample(dir_ / "server"));
    ASSERT_TRUE(testsupport::CopySample(dir_ / "local"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "local"));
    ASSERT_EQ(StartServer(), "STARTED");
    ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
    ASSERT_TRUE(RpcClientBound());
  }
  void TearDown() override {
    RpcClientUnbind();
    SetExchangeMode(Exchange::Field);
    RedCapList::Instance().Clear();
    recstore::Close();
    StationTable().clear();
    fs::current_path(fs::temp_directory_path());
  }
  std::string StartServer() { return server_.Start({MODEL_TEST_SERVER, (dir_ / "server").string()}); }

  testsupport::TempFolder dir_{"model-rpc"};
  ServerProcess server_;
};

TEST_F(ModelRpc, TheBindCachesTheServersAddress) {
  EXPECT_EQ(RpcServerAddress(), htonl(INADDR_LOOPBACK));
}

// Each case calls one procedure through the stub and the local routine with
// the same arguments and gives both results with their out parameters.
struct Both {
  const char* what;
  std::function<std::vector<int32_t>(bool remote)> call;
};

TEST_F(ModelRpc, TheStubsAnswerWhatTheLocalRoutinesGive) {
  // The model's first unit record, 0 when it has none.
  auto firstUnit = [] {
    recstore::DbAddr at = 0;
    if (recstore::FirstRecord(recstore::PE_REC) == recstore::kOk) recstore::GetCurrentRecord(&at);
    return static_cast<int32_t>(at);
  };
  auto peRecord = [&firstUnit](int32_t size, bool ofUnit = false) {
    return [size, ofUnit, &firstUnit](bool remote) {
      int32_t n = size;
      std::array<char, 944> buffer{};
      const int32_t unit = ofUnit ? firstUnit() : 7;
      const int32_t r = remote ? rpcclient::rpcgetPeRecord(unit, &n, buffer.data(), "")
                               : rpcgetPeRecord(unit, &n, buffer.data(), "");
      std::vector<int32_t> out{r, n};
      out.insert(out.end(), buffer.begin(), buffer.begin() + std::clamp(n, 0, 944));
      return out;
    };
  };
  // A unit's record made on both ends alike, then read back whole.
  auto newUnit = [](bool remote) {
    recstore::PeRec unit{};
    unit.NOMER_PE = 2401;
    int32_t address = 0;
    const auto fn = remote ? rpcclient::rpcdbNewRecord : rpcdbNewRecord;
    const int32_t r = fn(&address, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit));
    return std::vector<int32_t>{r, address != 0};
  };
  auto readRecord = [&firstUnit](const char* objectName, int32_t size) {
    return [objectName, size, &firstUnit](bool remote) {
      const int32_t address = objectName ? static_cast<int32_t>(FindObjectRecordByName(objectName)) : firstUnit();
      std::vector<char> record(static_cast<size_t>(std::max(size, 1)));
      const auto fn = remote ? rpcclient::rpcdbReadRecord : rpcdbReadRecord;
      std::vector<int32_t> out{fn(address, size, record.data())};
      out.insert(out.end(), record.begin(), record.end());
      return out;
    };
  };
  // Procedure 57 with a name (the sample's switch 1 of Березино) and action.
  auto redCap = [](std::string name, int32_t action) {
    return [name, action](bool remote) {
      int32_t station = 5;
      const auto fn = remote ? rpcclient::rpcsetRedCap : rpcsetRedCap;
      return std::vector<int32_t>{fn(name.c_str(), action, &station), station};
    };
  };
  auto redCapQuery = [](std::string name) {
    return [name](bool remote) {
      int32_t flag = 5;
      const auto fn = remote ? rpcclient::rpcgetRedCap : rpcgetRedCap;
      return std::vector<int32_t>{fn(name.c_str(), &flag), flag};
    };
  };
  auto redCapList = [](int32_t size) {
    return [size](bool remote) {
      int32_t n = size;
      std::vector<char> list(static_cast<size_t>(size) + 1, 'x');
      const auto fn = remote ? rpcclient::rpcgetRedCapList : rpcgetRedCapList;
      std::vector<int32_t> out{fn(1, &n, list.data()), n};
      out.insert(out.end(), list.begin(), list.begin() + std::max(n, 0));
      return out;
    };
  };
  auto redCapVersion = [](bool remote) {
    int32_t version = -1;
    const auto fn = remote ? rpcclient::rpcgetRedCapAt : rpcgetRedCapAt;
    return std::vector<int32_t>{fn(1, &version), version};
  };
  // A unit made alike on both ends with its head on a track of Березино and
  // the metres left to its joint, then asked which yard holds it (of any
  // kind, of the hump's, of the depots') and whether it may go on.
  auto unitInYard = [](int32_t number, const char* head, int32_t metres) {
    return [number, head, metres](bool remote) {
      recstore::PeRec unit{};
      unit.NOMER_PE = number;
      unit.G_PE = unit.H_PE = FindObjectRecordByName(head);
      unit.DISTANCEG_TO_JOINT = metres;
      int32_t address = 0;
      const auto make = remote ? rpcclient::rpcdbNewRecord : rpcdbNewRecord;
      const auto yard = remote ? rpcclient::rpcgetPeYardState : rpcgetPeYardState;
      const auto route = remote ? rpcclient::rpcgetPeRouteState : rpcgetPeRouteState;
      const auto hump = remote ? rpcclient::rpcfindPeYard : rpcfindPeYard;
      return std::vector<int32_t>{make(&address, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit)),
                                  yard(number, 0), yard(number, 4), yard(number, 1), route(number), hump(number)};
    };
  };
  // Procedure 139 into a buffer of the size, with a guard byte after it.
  auto placeText = [](int32_t number, int32_t size) {
    return [number, size](bool remote) {
      std::vector<char> text(static_cast<size_t>(size) + 1, 'x');
      int32_t n = size;
      const auto fn = remote ? rpcclient::rpcgetPePlaceText : rpcgetPePlaceText;
      fn(number, &n, text.data());
      return std::vector<int32_t>(text.begin(), text.end());
    };
  };
  const std::string switch1 = std::string("1") + '\x01', switch1b = std::string("1") + '\x02';
  const Both cases[] = {
      // The size handshake of a unit's copy.
      {"unit copy, size 204", peRecord(204)},
      {"unit copy, size 191", peRecord(191)},
      {"unit copy, size 944", peRecord(944)},
      {"unit copy, size 0", peRecord(0)},
      {"unit copy, size 17", peRecord(17)},
      // The record procedures on a unit record of the model.
      {"new unit record", newUnit},
      {"unit record read, size 191", readRecord(nullptr, 191)},
      {"unit record read, size 74", readRecord(nullptr, 74)},
      {"copy of the unit, size 204", peRecord(204, true)},
      {"copy of the unit, size 191", peRecord(191, true)},
      {"copy of the unit, size 944", peRecord(944, true)},
      {"copy of the unit, size 0", peRecord(0, true)},
      {"copy of the unit, size 100", peRecord(100, true)},
      {"a station object is no unit record", readRecord("!1\x01", 191)},
      // The hump of Березино takes 3П in; 3П of Озёрная is no yard's.
      {"a unit on the hump's approach track", unitInYard(2411, "3П\x01", 50)},
      {"a unit at the end of the approach track", unitInYard(2412, "3П\x01", 0)},
      {"a unit on a main track", unitInYard(2413, "IП\x01", 0)},
      {"yard and route of an unknown unit", [](bool remote) {
         return remote ? std::vector<int32_t>{rpcclient::rpcgetPeYardState(77, 0), rpcclient::rpcgetPeRouteState(77),
                                              rpcclient::rpcfindPeYard(77)}
                       : std::vector<int32_t>{rpcgetPeYardState(77, 0), rpcgetPeRouteState(77), rpcfindPeYard(77)};
       }},
      // The red caps, in this order on both ends.
      {"red cap removed before any", redCap(switch1, 1)},
      {"red cap set", redCap(switch1, 0)},
      {"red cap set again", redCap(switch1, 0)},
      {"red cap of an unknown action", redCap(switch1, 2)},
      {"red cap of the other station's switch", redCap(switch1b, 0)},
      {"red cap asked by the plus button", redCapQuery("+" + switch1)},
      {"red cap asked by the control button", redCapQuery("!" + switch1)},
      {"red cap asked where there is none", redCapQuery("+2\x01")},
      {"red cap list", redCapList(8)},
      {"red cap list too small for a name", redCapList(2)},
      {"red cap version", redCapVersion},
      {"red cap removed", redCap(switch1, 1)},
      {"red cap version after the removal", redCapVersion},
      {"object flags at once", [](bool remote) {
         const auto fn = remote ? rpcclient::rpcsetObjectFlags : rpcsetObjectFlags;
         return std::vector<int32_t>{fn("!1\x01", 2, 0), fn("нет такого\x01", 2, 0)};
       }},
      {"uncouple an unknown unit", [](bool remote) {
         return std::vector<int32_t>{remote ? rpcclient::rpcuncouplePe(99, 1, 0) : rpcuncouplePe(99, 1, 0)};
       }},
      {"fault of an object without one",
       [](bool remote) { return std::vector<int32_t>{remote ? rpcclient::rpcfaultCheckPe(3) : rpcfaultCheckPe(3)}; }},
      // The unit made above has no place: an empty text, cut to the size.
      {"place text of a unit, size 1", placeText(2401, 1)},
      {"place text of a unit, size 16", placeText(2401, 16)},
      {"place text of an unknown unit", placeText(77, 16)},
      {"check-up of an unknown unit", [](bool remote) {
         const auto toggle = remote ? rpcclient::rpctoggleCheckUp : rpctoggleCheckUp;
         const auto cancel = remote ? rpcclient::rpccancelCheckUp : rpccancelCheckUp;
         toggle(77, "");
         cancel(77, "");
         return std::vector<int32_t>{};
       }},
      {"stands of an unknown depot", [](bool remote) {
         int32_t count = 2;
         DepotUnitItem items[2] = {};
         const auto fn = remote ? rpcclient::rpcgetDepotPeList : rpcgetDepotPeList;
         return std::vector<int32_t>{fn("нет", &count, items), count};
       }},
      // Switch 1 has no pending command: an array of that size (0) is small.
      {"pending commands of a switch, an array of their number", [switch1](bool remote) {
         int32_t count = 0;
         int32_t kinds[1] = {-1};
         const auto fn = remote ? rpcclient::rpcgetObjectIdList : rpcgetObjectIdList;
         const int32_t r = fn(static_cast<int32_t>(FindObjectRecordByName(switch1)), &count, kinds);
         return std::vector<int32_t>{r, count};
       }},
      {"log off without the participant manager",
       [](bool remote) {
         const char address[4] = {127, 0, 0, 1};
         const auto fn = remote ? rpcclient::rpclogoffPupil : rpclogoffPupil;
         return std::vector<int32_t>{fn(0, 4, address)};
       }},
      {"consist summary of the first unit by address, cut to 440 bytes", [&firstUnit](bool remote) {
         std::vector<char> out(440, 'x');
         const auto fn = remote ? rpcclient::rpcgetPeInfoAt : rpcgetPeInfoAt;
         std::vector<int32_t> answer{fn(firstUnit(), 440, out.data())};
         answer.insert(answer.end(), out.begin(), out.end());
         return answer;
       }},
      {"consist summary of unit 2401 by number", [](bool remote) {
         std::vector<char> out(600, 'x');
         const auto fn = remote ? rpcclient::rpcgetPeInfo : rpcgetPeInfo;
         std::vector<int32_t> answer{fn(2401, 600, out.data())};
         answer.insert(answer.end(), out.begin(), out.end());
         return answer;
       }},
      {"consist summary of an unknown unit", [](bool remote) {
         std::vector<char> out(545, 'x');
         const auto fn = remote ? rpcclient::rpcgetPeInfo : rpcgetPeInfo;
         std::vector<int32_t> answer{fn(77, 545, out.data())};
         answer.insert(answer.end(), out.begin(), out.end());
         return answer;
       }},
      {"module tree",
       [](bool remote) {
         int32_t n = 3;
         ModuleTreeItem items[3] = {};
         const auto fn = remote ? rpcclient::rpcgetModuleTree : rpcgetModuleTree;
         return std::vector<int32_t>{fn(&n, items, "x"), n, items[2].value};
       }},
      {"roles",
       [](bool remote) {
         int32_t n = 2;
         tagGameRole roles[2] = {};
         const auto fn = remote ? rpcclient::rpcgetAvailableRoles : rpcgetAvailableRoles;
         return std::vector<int32_t>{fn(&n, roles, 0), n};
       }},
  };
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(true), c.call(false));
  }
  // What both ends agreed on is the hump's answer, not an empty one.
  EXPECT_EQ(rpcgetPeYardState(2411, 4), static_cast<int32_t>(FindObjectRecordByName("3П\x01")));
  EXPECT_EQ(rpcgetPeRouteState(2411), 1);
  EXPECT_EQ(rpcgetPeRouteState(2412), 0);
  EXPECT_EQ(rpcgetPeYardState(2413, 0), 0);
  EXPECT_EQ(rpcfindPeYard(2411), 1) << "the hump holds it";
  EXPECT_EQ(rpcfindPeYard(2413), 0);
  // A unit number that finds no unit answers 0 with size 0, whatever size
  // was asked; the record sizes the procedures answer. The stub sends the
  // in-out array at the size given, so the array holds that many bytes.
  int32_t size = 204;
  std::array<char, 204> buffer{};
  EXPECT_EQ(rpcclient::rpcgetPeRecord(1, &size, buffer.data(), ""), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(readRecord(nullptr, 191)(true).front(), 1);
  EXPECT_EQ(readRecord(nullptr, 74)(true).front(), 0);
  // The server logged the small array.
  EXPECT_NE(testsupport::ReadFile(dir_ / "server" / "serious.err").find("array size is small"), std::string::npos);
  std::vector<int32_t> cleared(16, 0);
  cleared.push_back('x');
  EXPECT_EQ(placeText(77, 16)(true), cleared) << "the buffer is cleared, nothing beyond it";
  // What the red caps above left: the first set and the removal counted.
  EXPECT_EQ(redCapVersion(true), (std::vector<int32_t>{1, 2}));
}

// Procedures 62 and 63 on both ends alike: the flag word of an element by
// its name (a name that no element has answers 1 and leaves the value),
// and the crank throw of a switch, which starts and is then refused while
// it runs; another kind of throw, or an address that is no switch, is
// refused. On a pupil's workstation the local routines answer 0 and touch
// nothing, and the model's call asks the server.
TEST_F(ModelRpc, TheFlagWordAndTheCrankThrowAnswerAlikeOnBothEnds) {
  const std::string control = std::string("!1") + '\x01', unknown = "нет такого\x01";
  const int32_t switch1 = static_cast<int32_t>(FindObjectRecordByName(std::string("1") + '\x01'));
  const int32_t button = static_cast<int32_t>(FindObjectRecordByName(control));
  ASSERT_NE(switch1, 0);
  ASSERT_NE(button, 0);
  auto flags = [](std::string name, int32_t before) {
    return [name, before](bool remote) {
      int32_t word = before;
      const auto fn = remote ? rpcclient::rpcgetObjectFlags : rpcgetObjectFlags;
      const int32_t r = fn(name.c_str(), &word);
      return std::vector<int32_t>{r, word};
    };
  };
  auto crank = [](TimedCommandKind kind, int32_t address) {
    return [kind, address](bool remote) {
      int32_t code = 0, flag = 0;
      const auto fn = remote ? rpcclient::rpcgetObjectState : rpcgetObjectState;
      const int32_t r = fn(static_cast<int32_t>(kind), address, 1, &code, &flag);
      return std::vector<int32_t>{r, code, flag};
    };
  };
  const Both cases[] = {
      {"the control button's word", flags(control, 0)},
      {"the word after procedure 61 set 2", [control](bool remote) {
         const auto set = remote ? rpcclient::rpcsetObjectFlags : rpcsetObjectFlags;
         const auto get = remote ? rpcclient::rpcgetObjectFlags : rpcgetObjectFlags;
         int32_t word = 0;
         return std::vector<int32_t>{set(control.c_str(), 2, 0), get(control.c_str(), &word), word};
       }},
      {"a name that no element has", flags(unknown, 0)},
      {"an empty name", flags("", 0)},
      {"a button's throw kind", crank(TimedCommandKind::ThrowPlusByButton, switch1)},
      {"a crank throw of a button", crank(TimedCommandKind::ThrowPlusByCrank, button)},
      {"a crank throw of no object", crank(TimedCommandKind::ThrowPlusByCrank, 0)},
      {"a crank throw to plus", crank(TimedCommandKind::ThrowPlusByCrank, switch1)},
      {"a crank throw to minus while it runs", crank(TimedCommandKind::ThrowMinusByCrank, switch1)},
  };
  std::map<std::string, std::vector<int32_t>> agreed;
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> remote = c.call(true);
    EXPECT_EQ(remote, c.call(false));
    agreed[c.what] = remote;
  }
  // What both ends agreed on.
  EXPECT_EQ(agreed["the word after procedure 61 set 2"], (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(agreed["a name that no element has"], (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(agreed["a button's throw kind"].front(), 0);
  EXPECT_EQ(agreed["a crank throw of a button"].front(), 0);
  EXPECT_EQ(agreed["a crank throw to plus"].front(), 1);
  EXPECT_EQ(agreed["a crank throw to minus while it runs"].front(), 0);
  EXPECT_EQ(flags(control, 0)(false), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(flags(unknown, 7)(false), (std::vector<int32_t>{1, 7})) << "the value is left as it was";
  EXPECT_EQ(crank(TimedCommandKind::ThrowPlusByCrank, switch1)(false).front(), 0) << "the throw still runs";

  // Only the server's word gets 4. As a pupil the local routines answer 0
  // and leave their out values; the model's call reads the server's word.
  ASSERT_EQ(rpcclient::rpcsetObjectFlags(control.c_str(), 4, 0), 1);
  SetExchangeMode(Exchange::Pupil);
  int32_t word = -1, code = -1, flag = -1;
  EXPECT_EQ(rpcgetObjectFlags(control.c_str(), &word), 0);
  EXPECT_EQ(word, -1);
  EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(TimedCommandKind::ThrowPlusByCrank), switch1, 1, &code, &flag), 0);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(model::rpcgetObjectFlags(control.c_str(), &word), 1);
  EXPECT_EQ(word, 6);
  kTimedCommandQueueSlot->Clear();
}

// A pupil's switch commands are enabled as the server's switch allows: a
// throw or a mark pending there (procedure 64) disables the crank throws
// and the mark, as the local road's own check does on the same model; a
// command pending for another switch does not. Nothing runs the timed
// commands here, so each case leaves its switch busy and takes its own.
TEST_F(ModelRpc, APupilsSwitchCommandsWaitForTheServersPendingThrowsAndMarks) {
  using Kind = OperatorCommand::Kind;
  struct Case {
    const char* what;
    const char* sw;
    std::function<void(int32_t address, const std::string& name, bool remote)> pend;
    bool free;
  };
  auto crank = [](int32_t address, const std::string&, bool remote) {
    int32_t code = 0, flag = 0;
    const auto fn = remote ? rpcclient::rpcgetObjectState : rpcgetObjectState;
    ASSERT_EQ(fn(static_cast<int32_t>(TimedCommandKind::ThrowPlusByCrank), address, 1, &code, &flag), 1);
  };
  auto mark = [](int32_t mode) {
    return [mode](int32_t, const std::string& name, bool remote) {
      const auto fn = remote ? rpcclient::rpcsetObjectFlags : rpcsetObjectFlags;
      ASSERT_EQ(fn(name.c_str(), 1, mode), 1);
    };
  };
  const Case cases[] = {
      {"a crank throw runs", "1", crank, false},
      {"a mark takes hold in a minute", "2", mark(0), false},
      {"an unmark takes hold in a minute", "3", mark(1), false},
      {"the other switches are busy, this one not", "4", [](int32_t, const std::string&, bool) {}, true},
  };
  CommandRoad local(RoadMode::LocalModel, nullptr), pupil(RoadMode::PupilOfServer, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.sw) + '\x01';
    const auto address = static_cast<int32_t>(FindObjectRecordByName(name));
    ASSERT_NE(address, 0);
    c.pend(address, name, true);
    c.pend(address, name, false);
    auto enabled = [address](CommandRoad& road) {
      std::vector<bool> out;
      for (Kind kind : {Kind::CrankToPlus, Kind::CrankToMinus, Kind::SwitchMark, Kind::SwitchUnmark}) {
        OperatorCommand command;
        command.kind = kind;
        command.object = static_cast<uint32_t>(address);
        out.push_back(road.WouldAct(command));
      }
      return out;
    };
    const std::vector<bool> here = enabled(local);
    SetExchangeMode(Exchange::Pupil);
    const std::vector<bool> asked = enabled(pupil);
    SetExchangeMode(Exchange::Local);
    EXPECT_EQ(asked, (std::vector<bool>{c.free, c.free, c.free, false})) << "an unmarked switch is not unmarked";
    EXPECT_EQ(asked, here) << "the pupil's road and the local road";
  }
  kTimedCommandQueueSlot->Clear();
}

// A unit's copy by the size asked: 191 its record, 944 the snapshot with
// the record inside, 204 only whether it is there; a unit that is not
// found or lies outside the model gives size 0. The unit is made alike on
// both ends and each answer of the stub is also the local routine's.
TEST_F(ModelRpc, AUnitsCopyAnswersBySize) {
  recstore::PeRec placed{};
  placed.NOMER_PE = 2402;
  placed.G_PE = placed.H_PE = FindObjectRecordByName(std::string("1") + '\x01');
  ASSERT_NE(qz::Value(placed.G_PE), 0u);
  recstore::PeRec hidden{};
  hidden.NOMER_PE = 2403;  // on no section: outside the model
  for (const recstore::PeRec* unit : {&placed, &hidden}) {
    int32_t remoteAt = 0, localAt = 0;
    ASSERT_EQ(rpcclient::rpcdbNewRecord(&remoteAt, recstore::PE_REC, sizeof *unit, reinterpret_cast<const char*>(unit)), 1);
    ASSERT_EQ(rpcdbNewRecord(&localAt, recstore::PE_REC, sizeof *unit, reinterpret_cast<const char*>(unit)), 1);
  }
  struct Case {
    const char* what;
    int32_t number, size, answer, sizeBack;
  };
  const Case cases[] = {
      {"handshake", 2402, 204, 1, 0},       {"record", 2402, 191, 1, 191},
      {"snapshot", 2402, 944, 1, 944},      {"size 0", 2402, 0, 0, 0},
      {"size 17", 2402, 17, 0, 17},         {"size 190", 2402, 190, 0, 190},
      {"outside, handshake", 2403, 204, 0, 0}, {"outside, record", 2403, 191, 0, 0},
      {"no such unit, record", 2404, 191, 0, 0}, {"no such unit, snapshot", 2404, 944, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<char, 944> remote{}, local{};
    int32_t remoteSize = c.size, localSize = c.size;
    EXPECT_EQ(rpcclient::rpcgetPeRecord(c.number, &remoteSize, remote.data(), ""), c.answer);
    EXPECT_EQ(remoteSize, c.sizeBack);
    EXPECT_EQ(rpcgetPeRecord(c.number, &localSize, local.data(), ""), c.answer);
    EXPECT_EQ(localSize, c.sizeBack);
    EXPECT_EQ(remote, local);
    const char* record = c.size == 944 ? remote.data() + 545 : remote.data();
    if (c.answer == 1 && c.sizeBack > 0) {
      recstore::PeRec got{};
      std::memcpy(&got, record, sizeof got);
      EXPECT_EQ(got.NOMER_PE, 2402);
      EXPECT_EQ(qz::Value(got.G_PE), qz::Value(placed.G_PE));
      EXPECT_EQ(qz::Value(got.H_PE), qz::Value(placed.H_PE));
    }
    if (c.size == 944 && c.answer == 1) {
      int32_t speedLimit = 0;
      std::memcpy(&speedLimit, remote.data() + 940, sizeof speedLimit);
      EXPECT_EQ(speedLimit, -1) << "no speed warning covers the unit";
    }
  }
}

// The units on a section by the reserved size: a pupil's stub gets what
// the server's routine gives here, and the server logs the shortfall of an
// array of one in its own error log.
TEST_F(ModelRpc, TheUnitsOnASectionByTheReservedSize) {
  const recstore::DbAddr section = FindObjectRecordByName(std::string("Н2П") + '\x01');
  ASSERT_NE(section, 0u);
  recstore::PeRec head{}, tail{};
  head.NOMER_PE = 2001;
  head.G_PE = section;
  tail.NOMER_PE = 2003;
  tail.H_PE = section;
  for (const recstore::PeRec* unit : {&head, &tail}) {
    int32_t remoteAt = 0, localAt = 0;
    ASSERT_EQ(rpcclient::rpcdbNewRecord(&remoteAt, recstore::PE_REC, sizeof *unit, reinterpret_cast<const char*>(unit)), 1);
    ASSERT_EQ(rpcdbNewRecord(&localAt, recstore::PE_REC, sizeof *unit, reinterpret_cast<const char*>(unit)), 1);
    ASSERT_EQ(remoteAt, localAt);
  }
  for (int32_t n : {4, 1}) {
    SCOPED_TRACE(n);
    std::vector<int32_t> remote(static_cast<size_t>(n), 7), local(static_cast<size_t>(n), 7);
    const int32_t count = rpcclient::rpccheckPeArray(static_cast<int32_t>(section), n, remote.data());
    EXPECT_EQ(count, std::min(n, 2));
    EXPECT_EQ(rpccheckPeArray(static_cast<int32_t>(section), n, local.data()), count);
    EXPECT_EQ(remote, local);
    EXPECT_LT(remote[0], n > 1 ? remote[1] : INT32_MAX);
  }
  EXPECT_NE(testsupport::ReadFile(dir_ / "server" / "serious.err")
                .find("Зарезервированный объём(1шт) под массив поездов - меньше, чем найдено(2шт) поездов на участке."),
            std::string::npos);
}

// The snapshots of a station's units through the stub: more units than the
// first fetch's room for 20 are asked for again and arrive whole, in the
// order of their numbers, as the local routine gives them.
TEST_F(ModelRpc, AStationsSnapshotsArriveWholeBeyondTheFirstTwenty) {
  const recstore::DbAddr track = FindObjectRecordByName(std::string("3П") + '\x01');
  ASSERT_NE(track, 0u);
  for (int32_t i = 0; i < 25; ++i) {
    recstore::PeRec unit{};
    unit.NOMER_PE = 6325 - i;
    unit.TIP_PE = 1;
    unit.G_PE = unit.H_PE = track;
    int32_t remoteAt = 0, localAt = 0;
    ASSERT_EQ(rpcclient::rpcdbNewRecord(&remoteAt, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit)), 1);
    ASSERT_EQ(rpcdbNewRecord(&localAt, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit)), 1);
  }
  const int32_t station = 1;  // Березино
  std::vector<UnitSnapshot> local, remote;
  const int32_t count = FetchStationSnapshots(station, local);
  ASSERT_GE(count, 25);
  ASSERT_EQ(local.size(), static_cast<size_t>(count));
  SetExchangeMode(Exchange::Pupil);
  ASSERT_EQ(FetchStationSnapshots(station, remote), count);
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < remote.size(); ++i) {
    numbers.push_back(qz::Value(remote[i].record.NOMER_PE));
    EXPECT_EQ(std::memcmp(&remote[i].record, &local[i].record, sizeof local[i].record), 0) << i;
    EXPECT_EQ(std::memcmp(&remote[i].info, &local[i].info, sizeof local[i].info), 0) << i;
    EXPECT_EQ(std::memcmp(&remote[i].headObject, &local[i].headObject, sizeof local[i].headObject), 0) << i;
  }
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  for (int32_t n = 6301; n <= 6325; ++n) EXPECT_NE(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;

  // The count alone for no room; procedure 135 for one unit of them.
  EXPECT_EQ(rpcclient::rpcgetStationPeSnapshot(station, 0, nullptr, 0, ""), count);
  std::array<char, 944> one{};
  int32_t size = 944;
  EXPECT_EQ(rpcclient::rpcgetPeRecord(6301, &size, one.data(), ""), 1);
  EXPECT_EQ(size, 944);
  int32_t number = 0;
  std::memcpy(&number, one.data() + 545, sizeof number);
  EXPECT_EQ(number, 6301);
}

// A pupil's copy of a station's red caps follows the server's version, and
// a list longer than the first fetch's 512 bytes arrives whole.
TEST_F(ModelRpc, APupilsCopyFollowsTheServersRedCapsWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < 45; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "СТРЕЛКА%04d", i);
    names.push_back(std::string(name) + '\x01');
    int32_t station = 0;
    ASSERT_EQ(rpcclient::rpcsetRedCap(names.back().c_str(), 0, &station), 1);
    EXPECT_EQ(station, 1);
  }
  ASSERT_GT(names.size() * 13, size_t{512}) << "the list must not fit the first fetch";
  SetExchangeMode(Exchange::Pupil);
  EXPECT_TRUE(IsRedCapSet("+" + names[7])) << "asked through the stub";
  EXPECT_FALSE(IsRedCapSet("+" + std::string("1") + '\x01'));
  int32_t station = 0;
  EXPECT_EQ(rpcsetRedCap(names[0].c_str(), 1, &station), 0) << "a pupil's own routine refuses";

  int32_t version = 0;
  ASSERT_EQ(rpcclient::rpcgetRedCapAt(1, &version), 1);
  EXPECT_EQ(version, 45);
  RedCapList::Instance().SyncStation(1, version);
  ASSERT_NE(RedCapList::Instance().Items(1), nullptr);
  std::vector<std::string> copy;
  for (const RedCapItem& item : *RedCapList::Instance().Items(1)) copy.emplace_back(item.Name);
  EXPECT_EQ(copy, names);
  EXPECT_EQ(RedCapList::Instance().Version(1), 45);

  // A removal on the server reaches the copy with the next version, as the
  // next station slice carries it.
  ASSERT_EQ(rpcclient::rpcsetRedCap(names[3].c_str(), 1, &station), 1);
  ASSERT_EQ(rpcclient::rpcgetRedCapAt(1, &version), 1);
  RedCapList::Instance().SyncStation(1, version);
  copy.clear();
  for (const RedCapItem& item : *RedCapList::Instance().Items(1)) copy.emplace_back(item.Name);
  names.erase(names.begin() + 3);
  EXPECT_EQ(copy, names);
  EXPECT_EQ(RedCapList::Instance().Version(1), 46);
}

TEST_F(ModelRpc, TheServersSettingsAreNotReadForACaller) {
  char value[64];
  std::memset(value, 'x', sizeof value);
  EXPECT_EQ(rpcclient::rpcgetServerProfileString("БазаДанных", "Пароль", sizeof value, value), 0);
  EXPECT_EQ(std::string(value, sizeof value), std::string(sizeof value, '\0'));
}

std::string ModelCall(uint16_t procedure, const std::string& payload) {
  return rpc::WriteFrame(rpc::FrameKind::Call, ModelInterfaceId(), procedure, 9, payload);
}

TEST_F(ModelRpc, BadCallsGetAFaultAndAnotherClientIsStillServed) {
  rpc::InterfaceId version2 = ModelInterfaceId();
  version2.major = 2;
  struct Case {
    const char* what;
    std::string frame;
    uint32_t fault;
  } cases[] = {
      {"procedure 144", ModelCall(144, ""), rpc::kFaultProcedureRange},
      {"truncated body", ModelCall(9, U32(1) + U32(2)), rpc::kFaultBadStubData},
      {"count above the bytes sent", ModelCall(103, U32(5) + U32(191) + U32(191) + "abc"), rpc::kFaultBadStubData},
      {"string without a NUL", ModelCall(36, U32(3) + "abc"), rpc::kFaultBadStubData},
      {"size of 2^31", ModelCall(104, U32(5) + U32(0x80000000u)), rpc::kFaultBadStubData},
      {"wrong version", rpc::WriteFrame(rpc::FrameKind::Call, version2, 9, 9, U32(1) + U32(2) + U32(3)),
       rpc::kFaultUnknownInterface},
  };
  RawConnection other(kModelEndpoint);
  ASSERT_TRUE(other.Connected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FaultThenClose(kModelEndpoint, c.frame), c.fault);

    // Procedure 9 for an unknown unit answers 1.
    EXPECT_EQ(ReplyPayload(other, ModelCall(9, U32(99) + U32(1) + U32(0))), U32(1));
  }
}

TEST_F(ModelRpc, AStubWithoutABindingFailsInTheRuntime) {
  RpcClientUnbind();
  EXPECT_FALSE(RpcClientBound());
  try {
    rpcclient::rpcgetSignalState(1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::InvalidBinding);
  }
}

TEST_F(ModelRpc, AStoppedServerIsACallFailureAndARestartedOneIsServedAfterANewBind) {
  server_.Kill();
  try {
    rpcclient::rpcgetSignalState(1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_TRUE(e.Status() == rpc::CallStatus::ConnectFailed || e.Status() == rpc::CallStatus::ConnectionLost);
  }
  ASSERT_EQ(StartServer(), "STARTED");
  RpcClientUnbind();
  ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
  EXPECT_EQ(rpcclient::rpcuncouplePe(99, 1, 0), 1);
}


// ------------------------------------------------- a pupil's road commands

// The server's model as its digests; fails the test when the server does
// not answer.
std::string ServerImage(ServerProcess& server) {
  const std::string image = server.Ask("IMAGE\n");
  EXPECT_EQ(image.rfind("memory=", 0), 0u) << "the test server's image line: \"" << image << "\"";
  return image;
}

// The names of all buttons of the sample, in the store's order.
std::vector<std::string> SampleButtonNames() {
  std::vector<std::string> names;
  for (int status = recstore::FirstRecord(recstore::BUTTON_REC); status == recstore::kOk;
       status = recstore::NextRecord(recstore::BUTTON_REC)) {
    recstore::ButtonRec button{};
    if (recstore::ReadRecord(button) != recstore::kOk) continue;
    names.emplace_back(button.BUTTON_NAME, strnlen(button.BUTTON_NAME, sizeof button.BUTTON_NAME));
  }
  return names;
}

// The record addresses of the sample's switches.
std::vector<uint32_t> SampleSwitches() {
  std::vector<uint32_t> switches;
  ModelMemory& memory = ModelMemory::Instance();
  for (uint32_t i = 1; i < memory.Count(); ++i) {
    const o_base element(memory.RecordAddresses()[i]);
    if (element.Address() != 0 && element.OBJ_NATURE == 4 && element.HARD_POS == static_cast<int16_t>(i))
      switches.push_back(element.Address());
  }
  return switches;
}

OperatorCommand SwitchCommand(OperatorCommand::Kind kind, uint32_t sw) {
  OperatorCommand c;
  c.kind = kind;
  c.object = sw;
  c.name = o_base(sw).FullName();
  return c;
}

// The server's road runs the command as a pupil's call of procedure 143
// for real; whether it acted.
bool ServerExecutes(const OperatorCommand& c) {
  const std::vector<uint8_t> payload = PackRoadCommand(c);
  EXPECT_FALSE(payload.empty()) << c.name;
  int32_t result = 0, object = 0;
  return rpcclient::rpcroadCommand(0, static_cast<int32_t>(c.kind), static_cast<int32_t>(payload.size()),
                                   reinterpret_cast<const char*>(payload.data()), &result, &object) == 1;
}

// The sample's buttons and menu items on a pupil's road over the real
// server, as SampleButtonRoad checks them on the road of a local model.
class SampleButtonRoadOfAPupil : public ModelRpc {};

// On a pupil, every press and release of every sample button and every
// menu command of every switch (in the states the commands themselves lead
// to) is answered by the server: the dry run leaves the server's model byte
// for byte as it was, and it foretells the server's execution (a menu
// command's by the pupil's road, a button's as the server's road runs it),
// which acts exactly when it changes the server's model.
TEST_F(SampleButtonRoadOfAPupil, EveryButtonsAndMenuItemsDryRunAnswersAsTheServersExecution) {
  using Kind = OperatorCommand::Kind;
  CommandRoad pupil(RoadMode::PupilOfServer, nullptr);
  auto check = [&](const OperatorCommand& c, const std::string& what) {
    SCOPED_TRACE(what);
    const std::string before = ServerImage(server_);
    const bool would = pupil.WouldAct(c);
    const std::string dry = ServerImage(server_);
    EXPECT_EQ(dry, before) << "the dry run changed the server's " << ImageDifference(dry, before);
    const bool did = c.kind == Kind::Button ? ServerExecutes(c) : pupil.Execute(c);
    const std::string after = ServerImage(server_);
    EXPECT_EQ(would, did) << "the dry run and the execution";
    EXPECT_EQ(did, after != before) << "acted, and the server's " << ImageDifference(after, before) << " changed";
    return did;
  };
  const std::vector<std::string> buttons = SampleButtonNames();
  ASSERT_GT(buttons.size(), 10u);
  int buttonsActed = 0;
  for (const std::string& name : buttons)
    for (const int press : {1, 0}) {
      OperatorCommand c;
      c.name = name;
      c.press = press;
      c.source = 515;
      buttonsActed += check(c, name + " press " + std::to_string(press)) ? 1 : 0;
    }
  EXPECT_GT(buttonsActed, 0) << "some buttons act on the server";

  const std::vector<uint32_t> switches = SampleSwitches();
  ASSERT_FALSE(switches.empty());
  // A red cap set, set again (refused), removed, removed again (refused);
  // an unmark of an unmarked switch (refused); a throw, a second throw and
  // a mark, as the routes the buttons left allow (the server runs no timed
  // commands here, so a throw keeps its switch busy).
  const std::pair<Kind, int> steps[] = {{Kind::RedCapSet, 1},    {Kind::RedCapSet, 0},    {Kind::RedCapRemove, 1},
                                        {Kind::RedCapRemove, 0}, {Kind::SwitchUnmark, 0}, {Kind::CrankToPlus, -1},
                                        {Kind::CrankToMinus, -1}, {Kind::SwitchMark, -1}};
  int switchCommandsActed = 0;
  for (const uint32_t sw : switches) {
    for (const auto& [kind, acts] : steps) {
      OperatorCommand c = SwitchCommand(kind, sw);
      if (kind == Kind::RedCapSet || kind == Kind::RedCapRemove) c.object = 0;
      const std::string what = c.name + " menu command " + std::to_string(static_cast<int>(kind));
      const bool did = check(c, what);
      if (acts >= 0) EXPECT_EQ(did, acts == 1) << what;
      else switchCommandsActed += did ? 1 : 0;
    }
  }
  EXPECT_GT(switchCommandsActed, 0) << "some throw or mark is taken";
  kTimedCommandQueueSlot->Clear();
}

// A pupil's mark (and unmark) runs the server's own mark: a switch marked
// there, or busy with a throw or a mark, is refused and nothing is queued,
// as the local road refuses it on the same state; a free switch is marked.
TEST_F(ModelRpc, APupilsMarkIsRefusedOnTheServerAsLocally) {
  using Kind = OperatorCommand::Kind;
  struct Case {
    const char* what;
    const char* sw;
    std::function<void(int32_t address, const std::string& name, bool remote)> make;
    bool markActs, unmarkActs;
  };
  auto crank = [](int32_t address, const std::string&, bool remote) {
    int32_t code = 0, flag = 0;
    const auto fn = remote ? rpcclient::rpcgetObjectState : rpcgetObjectState;
    ASSERT_EQ(fn(static_cast<int32_t>(TimedCommandKind::ThrowPlusByCrank), address, 1, &code, &flag), 1);
  };
  auto flags = [](int32_t value) {
    return [value](int32_t, const std::string& name, bool remote) {
      const auto fn = remote ? rpcclient::rpcsetObjectFlags : rpcsetObjectFlags;
      ASSERT_EQ(fn(name.c_str(), value, 0), 1);
    };
  };
  const Case cases[] = {
      {"marked", "1", flags(3), false, true},
      {"a crank throw runs", "2", crank, false, false},
      {"a mark takes hold in a minute", "3", flags(1), false, false},
      {"free", "4", [](int32_t, const std::string&, bool) {}, true, false},
  };
  CommandRoad local(RoadMode::LocalModel, nullptr), pupil(RoadMode::PupilOfServer, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.sw) + '\x01';
    const auto address = static_cast<uint32_t>(FindObjectRecordByName(name));
    ASSERT_NE(address, 0u);
    c.make(static_cast<int32_t>(address), name, true);
    c.make(static_cast<int32_t>(address), name, false);
    for (const auto& [kind, acts] : {std::pair{Kind::SwitchUnmark, c.unmarkActs}, std::pair{Kind::SwitchMark, c.markActs}}) {
      OperatorCommand command;
      command.kind = kind;
      command.object = address;
      const std::string before = ServerImage(server_);
      const bool asked = pupil.Execute(command);
      const std::string after = ServerImage(server_);
      EXPECT_EQ(asked, acts) << "command " << static_cast<int>(kind) << " on the server";
      EXPECT_EQ(after != before, acts) << "the server's " << ImageDifference(after, before);
      EXPECT_EQ(local.Execute(command), acts) << "command " << static_cast<int>(kind) << " here";
    }
  }
  kTimedCommandQueueSlot->Clear();
}

// On a teacher's server, a peer without a client row of its own (so without
// control of any station) runs nothing through procedure 143: every menu
// command and button, for real and as its dry run, answers "does not act"
// and leaves the server's model byte for byte.
TEST_F(ModelRpc, APeerWithoutRightsRunsNoRoadCommandOnTheServer) {
  using Kind = OperatorCommand::Kind;
  server_.Kill();
  ASSERT_EQ(server_.Start({MODEL_TEST_SERVER, (dir_ / "server").string(), "server"}), "STARTED");
  RpcClientUnbind();
  ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
  CommandRoad pupil(RoadMode::PupilOfServer, nullptr);
  const uint32_t sw = static_cast<uint32_t>(FindObjectRecordByName(std::string("1") + '\x01'));
  ASSERT_NE(sw, 0u);
  OperatorCommand cap = SwitchCommand(Kind::RedCapSet, sw), route;
  cap.object = 0;
  route.name = std::string("=Ч") + '\x01';
  route.source = 515;
  const OperatorCommand commands[] = {cap, SwitchCommand(Kind::CrankToPlus, sw), SwitchCommand(Kind::SwitchMark, sw),
                                      route};
  const std::string before = ServerImage(server_);
  for (const OperatorCommand& c : commands) {
    SCOPED_TRACE(c.name + " kind " + std::to_string(static_cast<int>(c.kind)));
    EXPECT_FALSE(pupil.WouldAct(c));
    EXPECT_FALSE(c.kind == Kind::Button ? ServerExecutes(c) : pupil.Execute(c));
  }
  EXPECT_EQ(ServerImage(server_), before);
}

// A pupil's route check (the telecontrol's check before a route command) is
// the server's dry run: for every route of the sample's buttons, set and
// cancelled, its answer is the server's route setting's (that of the same
// model loaded in this process), in the fresh sample and once the entry
// route Ч is set on both; the server's model stays byte for byte,
// an address that is no route is "no route", and a check run for real does
// nothing.
TEST_F(ModelRpc, APupilsRouteCheckIsTheServersDryRun) {
  using Kind = OperatorCommand::Kind;
  std::vector<uint32_t> routes;
  for (const std::string& name : SampleButtonNames())
    for (int n = 0; n < 4; ++n) {
      const uint32_t route = RouteOfButton(name, n);
      if (route != 0 && std::find(routes.begin(), routes.end(), route) == routes.end()) routes.push_back(route);
    }
  ASSERT_GT(routes.size(), 1u);
  const uint32_t noRoute = static_cast<uint32_t>(FindObjectRecordByName(std::string("^Ч") + '\x01'));
  routes.push_back(noRoute);
  CommandRoad local(RoadMode::LocalModel, &SimExecuteCommand), pupil(RoadMode::PupilOfServer, nullptr);
  auto check = [&](uint32_t route, int press) {
    OperatorCommand c;
    c.kind = Kind::RouteCheck;
    c.object = route;
    c.press = press;
    c.extra = 1;
    return c;
  };
  // Every check's answer (acts, result, blocking object) on both roads.
  auto answers = [&](const char* state) {
    SCOPED_TRACE(state);
    const std::string before = ServerImage(server_);
    std::vector<std::array<int64_t, 3>> out;
    for (const uint32_t route : routes)
      for (const int press : {1, 0}) {
        SCOPED_TRACE("route " + std::to_string(route) + " press " + std::to_string(press));
        RoadAnswer here, asked;
        const bool localActs = local.WouldAct(check(route, press), here);
        const bool pupilActs = pupil.WouldAct(check(route, press), asked);
        const std::array<int64_t, 3> a{pupilActs, asked.result, asked.object};
        EXPECT_EQ(a, (std::array<int64_t, 3>{localActs, here.result, here.object}));
        if (route == noRoute) EXPECT_EQ(asked.result, 8) << "no route";
        out.push_back(a);
      }
    EXPECT_EQ(ServerImage(server_), before) << "the route checks changed the server's model";
    return out;
  };
  const auto fresh = answers("fresh");
  EXPECT_NE(std::count_if(fresh.begin(), fresh.end(), [](const auto& a) { return a[0] == 0 && a[1] == 1; }), 0)
      << "some route of the fresh sample is free";

  // The entry route Ч set on both by its button.
  for (const int press : {1, 0}) {
    OperatorCommand button;
    button.name = std::string("=Ч") + '\x01';
    button.press = press;
    button.source = 515;
    ServerExecutes(button);
    local.Execute(button);
  }
  EXPECT_NE(answers("the entry route set"), fresh) << "the server's route shows in the pupil's answers";

  const std::string before = ServerImage(server_);
  EXPECT_FALSE(pupil.Execute(check(routes.front(), 1)));
  EXPECT_EQ(ServerImage(server_), before);
  kTimedCommandQueueSlot->Clear();
}

}  // namespace
