// The subscribers' tables built from a record store of station objects,
// the group and link-watch tables, the object report, the step sink and
// the dump; and a Neva word from a peer on a pseudo-terminal through the
// started channel layer into the model's states.
#include "Uart/SubscriberTables.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/LinkControl.h"
#include "Uart/ObjectChannel.h"
#include "fieldpartners_fixture.h"
#include "platform/registry.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using recstore::DbAddr;

// The values that Make copies into an object record. The last character of the name is the station
// number, and pos is the index of the object's state byte in live_.
struct Obj {
  const char* name;  // with its station character
  int type;
  int nature;
  int group, start, bits;
  int pos;
  std::vector<int> states;
};

// Gives each test its own record store, profile and error folder in a temporary folder, with live_
// as the state bytes of sixteen object positions. The telesignal tables are global, so they are
// reset on both sides of a test.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    // The dictionary has to lie in the folder before the store files are opened there.
    recstore::PrepareStoreDictionary(dir_.path());
    recstore::OpenStoreFiles(dir_.path(), true);
    live_.assign(16, 0);
  }
  // The channel set goes first, because a started layer holds a pointer to live_ and works with
  // the tables. The tables, which keep record addresses, are dropped before the store is closed.
  void TearDown() override {
    UART_ChannelSet::Shutdown();
    UartTsReset();
    UartSetStationData({});
    recstore::Close();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // Writes one record and returns its address. The address is that of the current record, so it
  // must be asked for right after the creation, before another call moves the position.
  DbAddr Make(const Obj& o) {
    recstore::ObjRec r{};
    // The record was zeroed, so copying one byte less than the field leaves the name terminated.
    std::strncpy(r.OBJNAME, o.name, sizeof r.OBJNAME - 1);
    r.OBJTYPE = static_cast<char>(o.type);
    r.OBJ_NATURE = static_cast<char>(o.nature);
    // The casts keep the low eight bits: the 255 that stands for "no telesignal" is stored as the
    // byte 0xFF.
    r.HARD_GROUP = static_cast<char>(o.group);
    r.HARD_START = static_cast<char>(o.start);
    r.HARD_BITS = static_cast<char>(o.bits);
    r.HARD_POS = static_cast<int16_t>(o.pos);
    r.STAT_COUNT = static_cast<char>(o.states.size());
    // The count field gets the full length of the list, but at most three codes are stored, so a
    // test should not list more than three states.
    for (size_t i = 0; i < o.states.size() && i < 3; ++i) r.STATE[i].CODE = static_cast<char>(o.states[i]);
    EXPECT_EQ(recstore::CreateRecord(r), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  // Березино (station 1, code 12340) with a lamp at bit 13, a two-bit
  // switch at bit 7, and an object without telesignal.
  void Sample() {
    // After the name come type, nature, group, start, number of bits, position and states: the
    // lamp is group 0, start 13, one bit, with its state in live_[3].
    lamp_ = Make({"+1\x01", 14, 8, 0, 13, 1, 3, {0, 1}});
    sw_ = Make({"1\x01", 1, 4, 0, 7, 2, 4, {0, 1, 2}});
    none_ = Make({"Н\x01", 14, 8, 255, 255, 1, 5, {0, 1}});
    UartStationData d;
    UartStationGroups b;
    b.code = 12340;
    b.name = "Березино";
    // Element 0 of the list is station 1, the station that the \x01 at the end of the names refers
    // to.
    d.stations.push_back(b);
    // The tables are built from the held station data, so this comes before a test calls
    // UartIniTables.
    UartSetStationData(d);
  }
  std::string SeriousErr() { return dir_.Exists("serious.err") ? dir_.Read("serious.err") : std::string(); }
  testsupport::TempFolder dir_;
  std::vector<uint8_t> live_;
  DbAddr lamp_ = 0, sw_ = 0, none_ = 0;
};

using SubscriberTableTest = StoreFixture;

TEST_F(SubscriberTableTest, ObjectsGetTheirBitsMasksAndRotations) {
  Sample();
  ASSERT_EQ(UartIniTables(), 1);
  const TsTable* t = UartTs().Find(1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->intervals.size(), 2u) << "bits 7..8 and bit 13";
  EXPECT_EQ(t->intervals[0].first, 7);
  EXPECT_EQ(t->intervals[0].end, 9);
  EXPECT_EQ(t->intervals[1].first, 13);
  struct Case {
    int bit;
    uint16_t object;
    // The mask is 0x80 shifted right by the bit's place in its byte: bit 13 is place 5, so 0x04.
    // Turning the mask right by the rotation brings it to the object's own bit: 0x04 by 2 and 0x80
    // by 7 both give 0x01. The switch's first address is its upper bit, and 0x01 turned right by
    // 31 in 32 bits is 0x02.
    uint8_t mask, rotation;
  } cases[] = {{13, 3, 0x04, 2}, {7, 4, 0x01, 31}, {8, 4, 0x80, 7}};
  for (const Case& c : cases) {
    const TsBinding* b = t->intervals[c.bit == 13 ? 1 : 0].Binding(c.bit);
    // Unary plus makes a plain integer, so EXPECT_EQ binds no reference to the field itself.
    EXPECT_EQ(+b->object, c.object) << c.bit;
    EXPECT_EQ(b->mask, c.mask) << c.bit;
    EXPECT_EQ(b->rotation, c.rotation) << c.bit;
  }
  EXPECT_EQ(t->intervals[1].FirstByte(), 1) << "bit 13 lies in byte 1";
  EXPECT_EQ(UartTs().addressOf[5], none_) << "an object without telesignal is still known";
  // Searches all tables, not just station 1's, so that a 255 computed into some ordinary address
  // would show up as well.
  for (const auto& [s, table] : UartTs().tables)
    for (const TsInterval& k : table.intervals)
      for (int32_t a = k.first; a < k.end; ++a) EXPECT_NE(k.Binding(a)->object, 5) << "group 255, start 255";
  // The address 0: mask 0x80, rotation 7.
  TsBinding b{};
  b.mask = 0x80;
  UartSetFieldShift(b, 0, 1, 0);
  EXPECT_EQ(b.rotation, 7);
}

TEST_F(SubscriberTableTest, LogicBitsAreMarkedAndRangeRecordsKept) {
  Sample();
  // Works on a copy of the held data, which must be set again with the logic records before the
  // tables are built. In LgMake the operands come first, then the operation, the result and its
  // kind, and last the values of the operands.
  UartStationData d = UartStationDataHeld();
  // 0: bit 1:20 XOR const 1 -> object 5; 1: range record of bits 1:7..1:8 -> object 4.
  d.logic = {LgMake(LgId(1, 20), LgId(0, kLgConst), 94, 5, 0, 0, 1), LgMake(LgId(1, 7), LgId(1, 8), 37, 4, 0)};
  UartSetStationData(d);
  ASSERT_EQ(UartIniTables(), 1);
  const TsTable* t = UartTs().Find(1);
  ASSERT_NE(t, nullptr);
  const TsBinding* logic = nullptr;
  for (const TsInterval& i : t->intervals)
    if (i.Contains(20)) logic = i.Binding(20);
  // No object lies at bit 20. The logic record alone gives the bit its place in the table, so that
  // a change there can reach the logic.
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->logic, 1);
  EXPECT_EQ(+logic->object, 0);
  // Bit 20 is place 4 of its byte: 0x80 shifted right by 4.
  EXPECT_EQ(logic->mask, 0x08);
  ASSERT_EQ(UartTs().rangeRecords.size(), 1u);
  // The range pre-step: the object's bit set turns it into "fetch again".
  std::vector<uint8_t> live(16, 0);
  live[4] = 0x01;
  // The addresses 0 to 15 of subscriber 1 cover the range record's bits 7 and 8, so its object 4
  // is touched. The state 0x01 becomes 0x20, the mark for a state to be fetched again.
  UartLogicRangeReset(1, 0, 16, UartImage(live));
  EXPECT_EQ(live[4], 0x20);
}

TEST_F(SubscriberTableTest, AnObjectsOwnTelesignalAddressesFollowItsStationsGroups) {
  // Station 1's connectors: lines 5, 6, 7, 8 of 2, 3, 1 and 1 groups.
  Make({"А\x01", 14, 8, 0, 13, 1, 3, {0, 1}});
  Make({"Б\x01", 1, 4, 3, 2, 2, 4, {0, 1, 2}});
  Make({"В\x01", 14, 8, 9, 1, 1, 5, {0, 1}});
  Make({"Г\x02", 14, 8, 0, 1, 1, 6, {0, 1}});
  UartStationData d;
  UartStationGroups first, second;
  const uint8_t lines[4] = {5, 6, 7, 8}, sizes[4] = {2, 3, 1, 1};
  std::memcpy(first.groups, lines, 4);
  std::memcpy(first.sizes, sizes, 4);
  d.stations = {first, second};  // the second has no line
  UartSetStationData(d);
  ASSERT_EQ(UartIniTables(), 1);
  struct Case {
    uint16_t object;
    std::vector<uint32_t> ids;
  } cases[] = {
      {3, {LgId(5, 13)}},                          // group 0 on the first connector
      {4, {LgId(6, 66), LgId(6, 67)}},             // group 3 is group 1 of the second; two bits
      {5, {LgId(0xFFFF, 1 + 64 * 2)}},             // past all four connectors
      {6, {}},                                     // a station whose first connector has no line
      {9, {}},                                     // no such object
  };
  for (const Case& c : cases) {
    uint32_t out[4] = {};
    const int n = UartObjectTsIdList(c.object, 4, out);
    // The returned count says how many entries are valid; the rest of the array is left out of the
    // comparison.
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.ids) << "object " << c.object;
  }
  // With precompiled tables the equipment RAM's entries, at most the capacity.
  UartTs().precompiled = true;
  UartTs().eqRam.entries = {{1, 7, 255, 0, 4, 0}, {1, 8, 0, 0, 4, 1}, {2, 9, 0, 0, 4, 2}, {1, 3, 255, 0, 3, 0}};
  // Selection by object requires a sorted equipment RAM and stops the program otherwise.
  UartTs().eqRam.Sort();
  uint32_t out[4] = {};
  // Object 4 has three entries, 1:7, 1:8 and 2:9; the capacity of two cuts off the last.
  EXPECT_EQ(UartObjectTsIdList(4, 2, out), 2);
  EXPECT_EQ(out[0], LgId(1, 7));
  EXPECT_EQ(out[1], LgId(1, 8));
  EXPECT_EQ(out[2], 0u) << "nothing past the capacity";
}

TEST(SubscriberTableDeath, AnObjectsAddressListBelowTwoEntriesStops) {
  // The block runs in a child process, so the crash handlers and any table changes stay out of the
  // other tests. The child must end by an exit with status 1 or 77; death by a signal does not
  // pass. The last argument is matched against what the child writes to its error output.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        uint32_t out[1];
        UartObjectTsIdList(3, 1, out);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "Uart_Info : 17");
}

TEST(SubscriberTableDeath, AnInputOfTheVariableKindOutsideItsOperationStops) {
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        UartTs().fund.records = {LgMake(LgId(1, kLgVar), LgId(1, 3), 42, 5, 0)};
        UartMarkLogicBits();
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "uart_ini");
}

TEST(GroupTableTest, GroupsAndTheirBlocks) {
  std::vector<UartStationGroups> stations(3);
  stations[2].groups[0] = 3;
  stations[2].sizes[0] = 5;
  stations[2].groups[1] = 5;
  stations[2].sizes[1] = 4;
  const std::vector<UartGroupEntry> g = UartBuildGroupTable(stations);
  // The table is indexed by group number, so the highest group, 5, makes six entries, with fillers
  // for the numbers no station uses.
  ASSERT_EQ(g.size(), 6u);
  const int s = 2;
  // The station's number counted from 1 is the offset plus the group number: station 3 gets 0 for
  // group 3 and -2 for group 5.
  EXPECT_EQ(g[3].offset, s - 2);
  EXPECT_EQ(g[3].firstBlock, 0);
  EXPECT_EQ(g[3].blocks, 4);
  EXPECT_EQ(g[5].offset, s - 4);
  // Both groups belong to one station, so the second continues where the first ends: blocks 0 to
  // 3, then from 4 on without an upper bound.
  EXPECT_EQ(g[5].firstBlock, 4);
  EXPECT_EQ(g[5].blocks, kTsUnbounded);
  for (int filler : {0, 1, 2, 4}) {
    EXPECT_EQ(g[static_cast<size_t>(filler)].blocks, kTsUnbounded) << filler;
    // An offset this large leads past any station once a group number is added, so a filler entry
    // cannot be taken for a real one.
    EXPECT_GT(g[static_cast<size_t>(filler)].offset, 0x7FFF0000) << filler;
  }
  // More than 255 stations: the last one's group still names it.
  std::vector<UartStationGroups> many(300);
  many[299].groups[0] = 1;
  many[299].sizes[0] = 1;
  const std::vector<UartGroupEntry> h = UartBuildGroupTable(many);
  EXPECT_EQ(h[1].offset + 1, 300);
}

class LinkWatchTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  }
  void TearDown() override {
    ProfileSetFile("");
    SetErrorFolder("");
  }
  static void Bind(std::map<uint16_t, TsTable>& tables, uint16_t subscriber, int32_t bit, uint16_t object) {
    // An existing table is kept, so repeated calls gather bits in the same table; the new one is
    // used just for a subscriber not seen before.
    TsTable& t = tables.try_emplace(subscriber, TsTable(static_cast<uint8_t>(subscriber))).first->second;
    ASSERT_TRUE(t.AddInterval(bit, bit + 1));
    // Looks in the first interval alone. This holds because the callers bind neighbouring bits in
    // rising order, and touching ranges grow into one.
    t.intervals[0].Binding(bit)->object = object;
  }
  testsupport::TempFolder dir_;
};

TEST_F(LinkWatchTableTest, RunsOfBlocksWithTheirObjects) {
  std::vector<UartStationGroups> stations(2);
  stations[0].code = 100;
  stations[1].code = 750;
  std::map<uint16_t, TsTable> tables;
  // The objects come as 11, 12, 10: a run needs no order along the bits, just no gap between its
  // lowest and highest number.
  for (auto [bit, object] : {std::pair{0, 11}, {1, 12}, {2, 10}}) Bind(tables, 1, bit, static_cast<uint16_t>(object));
  Bind(tables, 2, 0, 20);
  const std::vector<UartWatchRecord> w = UartBuildLinkWatch(stations, {}, tables);
  ASSERT_EQ(w.size(), 1u) << "station code 750 keeps slot 0 free";
  EXPECT_EQ(w[0].station, 1);
  EXPECT_EQ(w[0].subscriber, 0);
  EXPECT_EQ(w[0].firstObject, 10);
  EXPECT_EQ(w[0].lastObject, 12);
  EXPECT_EQ(w[0].expectedBits, 8);
  EXPECT_EQ(w[0].position, 0x101);
  // A group whose first block is 4095: address 4096, logged, not stored.
  std::vector<UartGroupEntry> groups{{}, {-1 + 1, 4095, 1}};
  groups[1].offset = 0;
  const std::vector<UartWatchRecord> v = UartBuildLinkWatch(stations, groups, tables);
  // The entry out of range adds nothing and does not disturb the record built beside it.
  EXPECT_EQ(v.size(), 1u);
  // The trace is buffered; without the flush the file could still lack the line looked for.
  DebugTrace().Flush();
  const std::string trace = testsupport::ReadFile(DebugTrace().Path());
  EXPECT_NE(trace.find(" ошибка переадресации uart_ini "), std::string::npos) << DebugTrace().Path();
}

void BuildBrokenRun() {
  std::vector<UartStationGroups> stations(1);
  std::map<uint16_t, TsTable> tables;
  TsTable& t = tables.try_emplace(1, TsTable(1)).first->second;
  t.AddInterval(0, 2);
  t.intervals[0].Binding(0)->object = 10;
  // Objects 10 and 12 on two neighbouring bits leave out 11, so the first and last object would
  // claim three objects for two bits.
  t.intervals[0].Binding(1)->object = 12;
  UartBuildLinkWatch(stations, {}, tables);
}

TEST(LinkWatchTableDeath, ObjectsOfOneRunThatAreNoRunStop) {
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        BuildBrokenRun();
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "uart_ini");
}

using StepSinkTest = StoreFixture;

// A click goes through the list twice, first plain and then with bit 7 set: 0, 1, 2, 0x81, 0x82
// and back to 0. The state 0 has no second form.
TEST_F(StepSinkTest, AClickStepsThroughTheStatesAndKeepsOneTheListLacks) {
  const DbAddr a = Make({"М\x01", 14, 8, 0, 0, 1, 6, {0, 1, 2}});
  struct Case {
    uint8_t from, to;
  } cases[] = {{0, 1}, {1, 2}, {2, 0x81}, {0x81, 0x82}, {0x82, 0}};
  for (const Case& c : cases) {
    live_[6] = c.from;
    EXPECT_EQ(UartObjectStepSink(live_.data(), 16, a), 0u);
    EXPECT_EQ(live_[6], c.to) << int(c.from);
  }
  live_[6] = 7;
  UartObjectStepSink(live_.data(), 16, a);
  // The second click on the unknown state checks that the message is logged once, not per click.
  UartObjectStepSink(live_.data(), 16, a);
  EXPECT_EQ(live_[6], 7);
  const std::string log = SeriousErr();
  const size_t at = log.find("нет в его списке состояний");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("М"), std::string::npos);
  EXPECT_EQ(log.find("нет в его списке состояний", at + 1), std::string::npos);
  EXPECT_EQ(UartObjectStepSink(live_.data(), 16, 0), 0u) << "a bad address does nothing";
}

TEST_F(StepSinkTest, TheCurrentObjectStepsAndItsStateGoesToTheLayout) {
  const DbAddr shown = Make({"Мп\x01", 14, 8, 0, 0, 1, 6, {0, 1, 2}});
  const DbAddr current = Make({"М\x01", 14, 8, 0, 1, 1, 7, {0, 1, 2}});
  RecordedPartners partners;
  // Clicks on the shown record are redirected to the current one, so live_[7] changes and live_[6]
  // does not.
  partners.redirections = {{shown, current}};
  PartnersInstalled installed(partners);
  live_[7] = 1;
  EXPECT_EQ(UartObjectStepSink(live_.data(), 16, shown), 0u);
  EXPECT_EQ(live_[6], 0) << "the record under the pointer stands for the other";
  EXPECT_EQ(live_[7], 2);
  ASSERT_EQ(partners.layoutSends.size(), 1u);
  // The pair is the position and the new state of the object that was really stepped.
  EXPECT_EQ(partners.layoutSends[0], (std::pair<int32_t, int32_t>(7, 2)));
  live_[7] = 9;  // a state the list lacks: kept, and nothing sent
  UartObjectStepSink(live_.data(), 16, current);
  EXPECT_EQ(live_[7], 9);
  EXPECT_EQ(partners.layoutSends.size(), 1u);
}

using PulseEntriesTest = StepSinkTest;

TEST_F(PulseEntriesTest, OfAPositionAtMostTheMaximumAndNothingWithoutABinding) {
  Sample();
  ASSERT_EQ(UartIniTables(), 1);
  uint32_t entries[20] = {};
  // No object of the sample has position 9, so all three sources report zero entries and leave the
  // array alone.
  EXPECT_EQ(PulseEntriesIsh(9, 20, entries), 0);
  EXPECT_EQ(PulseEntriesEq(9, 20, entries), 0);
  EXPECT_EQ(PulseEntriesDmp(9, 20, entries), 0);
  EXPECT_EQ(entries[0], 0u) << "nothing written";
  EXPECT_EQ(PulseEntriesIsh(4, 20, entries), 2) << "the switch's two bits";
  EXPECT_EQ(entries[0], LgId(1, 7));
  uint32_t one[2] = {0, 0};
  EXPECT_EQ(PulseEntriesIsh(4, 1, one), 1) << "the maximum";
  EXPECT_EQ(one[1], 0u);
  for (int i = 0; i < 30; ++i) UartTs().eqRam.entries.push_back({1, static_cast<uint16_t>(i), 0, 0, 9, 0});
  // One element more than the maximum of 20, to show that the thirty entries do not run past it.
  uint32_t many[21] = {};
  EXPECT_EQ(PulseEntriesEq(9, 20, many), 20);
  EXPECT_EQ(many[20], 0u);
}

using ObjectReportTest = StoreFixture;

TEST_F(ObjectReportTest, TheDumpNamesEachSubscribersStation) {
  Sample();
  ASSERT_EQ(UartIniTables(), 1);
  const std::vector<std::string> lines = UartSourceSatLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "--------UART_SourceSatTable start -----------");
  // The printed subscriber number is one less than the table's key: table 1 appears as 0.
  EXPECT_EQ(lines[1], " Таблица ТС для абонента =0 Станция 12340 (Березино)");
  bool lamp = false;
  for (const std::string& l : lines)
    if (l == "   14|    Маршрут                 |+1          |       Ч |       13 |") lamp = true;
  EXPECT_TRUE(lamp) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "--------UART_SourceSatTable finish -----------"), lines.end());
  // Points the registry store at the test's own folder, so the value is certainly absent at first.
  // Absent and 0 both mean no dump; 1 asks for it.
  testsupport::ScopedEnv config("VEL_CONFIG_DIR", (dir_ / "config").string());
  EXPECT_FALSE(UartSourceSatWanted()) << "no value";
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Print", key), plat::RegOk);
  ASSERT_EQ(key.SetDword("SourceSAT", 0), plat::RegOk);
  EXPECT_FALSE(UartSourceSatWanted());
  ASSERT_EQ(key.SetDword("SourceSAT", 1), plat::RegOk);
  EXPECT_TRUE(UartSourceSatWanted());
}

TEST_F(ObjectReportTest, NothingIsReportedBeforeTheChannelsStartAndAnUnaddressedObjectNever) {
  Sample();
  ASSERT_EQ(UartIniTables(), 1);
  live_[3] = 1;
  // The tables are built and the lamp has an address, so it is the channel layer not being started
  // that holds the report back.
  UartProcessFrame(lamp_, 1, live_);
  EXPECT_EQ(live_[3], 1) << "the layer is not started";
  UartBitProcess(lamp_, live_);
  EXPECT_EQ(live_[3], 1);
  EXPECT_FALSE(UartIniLoad(3, live_));
}

// The channel layer started in the simulation with field channels on a
// pseudo-terminal whose other end is the field: the start-up reports the
// states, a click steps the lamp, its state goes into the images, a field
// word comes back into the model.
class FieldTelesignalTest : public StoreFixture {
 protected:
  // The base comes first, because the link is made in its folder. The channel line names COM3, and
  // the link of that name leads to one end of the pseudo-terminal while the test keeps the other.
  void SetUp() override {
    StoreFixture::SetUp();
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    // Keeps the test from hanging on its own end of the terminal.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_symlink(name, dir_ / "COM3");
  }
  void TearDown() override {
    // The base shuts the channel set down before the terminal it uses is closed.
    StoreFixture::TearDown();
    close(slave_);
    close(master_);
  }
  // The profile with the channel line has to be in place before the options are read. The layer
  // keeps the address of live_, so the vector must outlive it.
  void Start(int mode) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 neva 1-1\r\n").c_str()));
    UartReadChannelOptions(mode, &live_);
    ASSERT_TRUE(UartExchangeInitialised()) << SeriousErr();
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(FieldTelesignalTest, AWordFromTheFieldLightsTheLampAndAClickIsReportedIntoTheImages) {
  lamp_ = Make({"+1\x01", 14, 8, 0, 0, 1, 3, {0, 1}});
  UartStationData d;
  d.stations.resize(1);
  UartSetStationData(d);
  Start(1);
  // Noted before the word is written, so that exactly one applied telesignal can be shown
  // afterwards.
  const uint32_t applied = UART_ChannelSet::Instance().telesignalsApplied;
  // As a little-endian number this is 0x00100001: subscriber 1, first word, data bit 0.
  const uint8_t word[] = {0x01, 0x00, 0x10, 0x00};
  ASSERT_EQ(write(master_, word, 4), 4);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // A received word reaches the states in this step, so it is repeated until the word has
        // come through the terminal.
        UartPostStep(live_.data());
        return (live_[3] & 3) == 1;
      },
      "the lamp's state from the field word", [&] { return std::to_string(live_[3]); }));
  EXPECT_EQ(UART_ChannelSet::Instance().telesignalsApplied, applied + 1);
  const TsInterval& t = UartTs().Open(1).intervals[0];
  // Bit 0 of a table is the top bit of its first byte.
  EXPECT_EQ(t.cells[0].value[0], 0x80);
  // A click on the lamp and its report: the image takes the state's bit
  // and the object is fetched again from it.
  live_[3] = 1;
  ChannelCommandSink(live_.data(), 16, "+1\x01", 1, 1, 0, 0);
  EXPECT_EQ(live_[3], 0x81) << "the last state, with bit 7";
  // The second argument is the state to report: 0 clears the bit in the image, 0x80 to 0x00, and
  // marks the object 0x20. UartBitProcess then fetches the state from the image and gets 0.
  UartProcessFrame(lamp_, 0, live_);
  EXPECT_EQ(t.cells[0].value[0], 0x00);
  EXPECT_EQ(live_[3], 0x20);
  UartBitProcess(lamp_, live_);
  EXPECT_EQ(live_[3], 0);
  // External-trainer mode passes a repeater's byte on as well.
  UartSendObjectByte(lamp_, 1, live_);
  EXPECT_EQ(t.cells[0].value[0], 0x80);
}

TEST_F(FieldTelesignalTest, TheDisplayReportsOnlyAtStartUpAndAnUnaddressedObjectNever) {
  Sample();
  live_[3] = 1;  // the lamp at bit 13 is lit when the channels start
  Start(0);
  const TsInterval* lamp = nullptr;
  for (const TsInterval& i : UartTs().Open(1).intervals)
    if (i.Contains(13)) lamp = &i;
  ASSERT_NE(lamp, nullptr);
  // The interval starts in byte 1, so bit 13 is place 5 of its first cell, 0x04.
  EXPECT_EQ(lamp->cells[0].value[0], 0x04) << "the start-up pass reported it";
  // After the start-up the display's redraw pass reports nothing.
  live_[3] = 0;
  UartApplyObjectCode(live_, 3);
  EXPECT_EQ(lamp->cells[0].value[0], 0x04);
  EXPECT_EQ(live_[3], 0);
  UartSendObjectByte(lamp_, 0, live_);
  EXPECT_EQ(lamp->cells[0].value[0], 0x04) << "a repeater's byte goes without the report flag";
  UartProcessFrame(lamp_, 0, live_);
  EXPECT_EQ(lamp->cells[0].value[0], 0x00) << "the report of a changed state";
  // An object without telesignal address changes neither images nor state.
  live_[5] = 1;
  EXPECT_EQ(UartProcessFrame(none_, 1, UartImage(live_)), 0u);
  EXPECT_EQ(live_[5], 1);
  // Still the intervals of the switch and the lamp: the report made no place for the object
  // without an address.
  EXPECT_EQ(UartTs().Find(static_cast<uint16_t>('\x01'))->intervals.size(), 2u);
}

TEST_F(FieldTelesignalTest, AnObjectWithThreeBitsStops) {
  const DbAddr a = Make({"Т\x01", 14, 8, 0, 0, 3, 3, {0, 1}});
  UartStationData d;
  d.stations.resize(1);
  UartSetStationData(d);
  // The layer is started in the child process, so the parent's TearDown has no running channel
  // from this test to deal with.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        Start(1);
        UartProcessFrame(a, 1, live_);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "uart : 1135");
}

}  // namespace
