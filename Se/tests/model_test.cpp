// The element model on the sample polygon: the objects loaded from the
// record store into the model memory, their classes, the view areas, the
// event texts and the station services; damaged records stop the load with
// a text that names the object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Se/Boards.h"
#include "Se/EventNames.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Repair.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/EventPro.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "testsupport/support.h"
#include "wl/dc.h"
#include "wl/types.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A full stored name: the base name (1251) and the station's suffix byte.
std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

template <typename T>
T V(T value) {
  return value;
}

class SampleModelTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    BuildEventTextTable(RecordStoreInitialisedEmpty());
  }

  // Rewrites the stored record of a named element (before the load, so the
  // name is the stored 866 one) through `change`.
  template <typename F>
  void ChangeStored(const std::string& base1251, int station, F change) {
    const std::string stored = Cp1251To866(base1251) + static_cast<char>(station);
    ASSERT_EQ(recstore::FindKey(recstore::OBJNAME, stored), recstore::kOk) << base1251;
    recstore::ObjRec rec{};
    ASSERT_EQ(recstore::ReadRecord(rec), recstore::kOk);
    change(rec);
    ASSERT_EQ(recstore::WriteRecord(rec), recstore::kOk);
  }

};

TEST_F(SampleModelTest, EveryObjectGetsTheClassOfItsTypeAndItsFirstStateCode) {
  LoadObjectTable(false);
  ModelMemory& memory = ModelMemory::Instance();
  // Classes by type; number boards by their slaves, and a board without
  // slaves by the board its state index repeats.
  const std::map<int, SeClass> byType = {
      {1, SeClass::o_approach}, {2, SeClass::o_switch}, {3, SeClass::o_strip},       {4, SeClass::o_bound},
      {5, SeClass::o_hole},     {6, SeClass::o_sema_s}, {7, SeClass::o_sema_t},      {8, SeClass::o_sema_i},
      {9, SeClass::o_lamp},     {11, SeClass::o_number}, {14, SeClass::o_swlamp},    {15, SeClass::o_lmpoff},
      {16, SeClass::o_lmpoff},  {17, SeClass::o_voice}, {18, SeClass::o_lmpulse},    {19, SeClass::o_voice},
      {20, SeClass::o_sema_h},  {22, SeClass::o_locksw_all}, {23, SeClass::o_locksw_even},
      {24, SeClass::o_locksw_odd}, {25, SeClass::o_counter}, {28, SeClass::o_fake}, {29, SeClass::o_permit},
      {30, SeClass::o_sema_routine}};
  const std::map<std::string, SeClass> boards = {{Named("№П", 1), SeClass::o_peregon},
                                                 {Named("№Ч", 1), SeClass::o_numberSoft},
                                                 {Named("№П2", 1), SeClass::o_peregon}};
  std::map<int, int> seen;
  int objects = 0;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    const o_base stored(a);
    const std::string name = stored.FullName();
    SCOPED_TRACE(name);
    ++objects;
    // Names are 1251 after the load: the by-name constructor finds each.
    o_base element(name, true);
    ASSERT_EQ(element.Address(), a);
    const int type = static_cast<unsigned char>(element.OBJTYPE);
    ++seen[type];
    if (type == 12) {
      ASSERT_TRUE(boards.count(name));
      EXPECT_STREQ(SeClassName(element.Class()), SeClassName(boards.at(name)));
    } else {
      ASSERT_TRUE(byType.count(type)) << type;
      EXPECT_STREQ(SeClassName(element.Class()), SeClassName(byType.at(type)));
    }
    const int i = element.HARD_POS;
    ASSERT_TRUE(memory.Contains(i));
    EXPECT_EQ(memory.RecordAddresses()[i], a);
    EXPECT_EQ(memory.BitCounts()[i], V(element.HARD_BITS));
    const uint32_t master = memory.Repeaters()[i];
    const uint8_t expected = master ? static_cast<uint8_t>(o_base(memory.RecordAddresses()[master]).STATE[0].CODE)
                                    : static_cast<uint8_t>(element.STATE[0].CODE);
    EXPECT_EQ(memory.Live()[i], expected);
    EXPECT_EQ(memory.Processed()[i], expected);
    EXPECT_EQ(memory.Painted()[i], expected);
  }
  EXPECT_EQ(seen.size(), byType.size() + 1) << "the sample carries every class";
  EXPECT_GT(objects, 80);
  // The lamp КП repeats track IП of its station and shows its state.
  const o_base lamp(Named("КП", 2), true), track(Named("IП", 2), true);
  ASSERT_GT(V(lamp.HARD_POS), 0);
  ASSERT_GT(V(track.HARD_POS), 0);
  EXPECT_EQ(memory.Repeaters()[lamp.HARD_POS], static_cast<uint32_t>(track.HARD_POS));
  EXPECT_EQ(memory.Live()[lamp.HARD_POS], 0) << "the track's first code; the lamp's own is 3";
  EXPECT_EQ(lamp.Find(), track.Address());
  // The highest index of the sample is the last of Озёрная's objects.
  EXPECT_LE(memory.Count(), 132u);
  EXPECT_EQ(o_base().Find(), 0u);
}

TEST_F(SampleModelTest, NamesAreConvertedWithTheSuffixKeptAndButtonsToo) {
  LoadObjectTable(false);
  EXPECT_EQ(o_base(Named("Ч", 1), true).OBJTYPE, 7);
  EXPECT_EQ(o_base(Named("Ч", 2), true).OBJTYPE, 0) << "Озёрная has no Ч";
  // Found by name the element keeps the first station and its stored cell;
  // read by its address it is of its station, the cell relative to it.
  EXPECT_EQ(o_base(Named("Н", 2), true).StationNumber(), 1);
  const o_base entry(o_base(Named("Н", 2), true).Address());
  EXPECT_EQ(entry.StationNumber(), 2);
  EXPECT_EQ(entry.StationCode(), 12350);
  EXPECT_EQ(V(entry.OBJ_X), 1) << "the cell is relative to the station";
  // The by-name search: a proper beginning finds without the exact flag.
  EXPECT_EQ(o_base("ОГ", false).Address(), o_base(Named("ОГ", 1), true).Address());
  EXPECT_EQ(o_base("ОГ", true).Address(), 0u);
  const ButtonRecord b = ButtonRecord::FindByName(Named("xН", 2), true);
  ASSERT_FALSE(b.Empty());
  EXPECT_EQ(b.Station, &StationTable()[1]);
  EXPECT_EQ(V(b.Image.BUTTON_X), 22);
  EXPECT_EQ(ButtonRecord::FindAtCell(2, 22, 1).Address, b.Address);
  EXPECT_TRUE(ButtonRecord::FindAtCell(2, 5, 5).Empty());
  // The cell constructor by nature.
  EXPECT_EQ(o_base(1, 6, 4, 0, 4).Class(), SeClass::o_switch);
  EXPECT_EQ(o_base(1, 6, 4, 0, 1).Address(), 0u) << "the switch's cell holds no track element";
  EXPECT_EQ(NaturedObjectIndex(Named("ОН", 1)), V(o_base(Named("ОН", 1), true).HARD_POS));
  EXPECT_EQ(NaturedObjectIndex(Named("IП", 1)), 0);
}

TEST_F(SampleModelTest, ViewAreasComeFromTheShowButtons) {
  LoadObjectTable(false);
  const StationRecord& first = StationTable()[0];
  const StationRecord& second = StationTable()[1];
  EXPECT_EQ(first.ViewTopLeft.x, 0);
  EXPECT_EQ(first.ViewBottomRight.x, first.Columns) << "without the buttons the whole grid";
  EXPECT_EQ(first.ViewBottomRight.y, first.Rows);
  wl::TRect r;
  EXPECT_FALSE(ShownRect(first, r));
  EXPECT_EQ(second.ViewTopLeft.x, 0);
  EXPECT_EQ(second.ViewBottomRight.x, 23);
  EXPECT_EQ(second.ViewBottomRight.y, 10);
  ASSERT_TRUE(ShownRect(second, r));
  EXPECT_EQ(r.right, 23 * 8 + 8);
  EXPECT_EQ(r.bottom, 10 * 8 + 8);
}

TEST_F(SampleModelTest, OnlyShowOneGivesTheWholeGrid) {
  // Without _show_2_ of Озёрная.
  ASSERT_EQ(recstore::FindKey(recstore::BUTTON_NAME, std::string("_show_2_") + '\x02'), recstore::kOk);
  ASSERT_EQ(recstore::DeleteRecord(), recstore::kOk);
  LoadObjectTable(false);
  const StationRecord& second = StationTable()[1];
  EXPECT_EQ(second.ViewBottomRight.x, second.Columns);
  EXPECT_EQ(second.ViewBottomRight.y, second.Rows);
}

TEST_F(SampleModelTest, EventTextsReachTheEventProtocolAndItsLinesNameObjectsAndStations) {
  LoadObjectTable(false);
  InstallEventProNames();
  EXPECT_EQ(EventTemplateText(40, 1, "Н"), "Сигнал Н открыт");
  EXPECT_EQ(EventTemplateText(40, 0, "Н"), "Сигнал Н закрыт");
  EXPECT_EQ(EventTemplateText(41, 1, "IП"), "Занят путь IП");

  EventPro& protocol = EventPro::Instance();
  ASSERT_EQ(protocol.Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);
  const o_base signal(Named("Н", 2), true);
  EventBody body = MakeEventBody(kEventStateChange, 40);
  body.object = signal.Address();
  ASSERT_TRUE(SetEventStation(body, 2));
  protocol.Add(body);
  protocol.Flush();
  HeapBlock text = protocol.QueryText(kEventStateChange, 0, 0x7FFFFFFF, 0, 2);
  int32_t size = 0;
  const char* data = static_cast<const char*>(HeapBlockData(text, &size));
  const std::string lines(data, static_cast<size_t>(size));
  HeapFreeBlock(text);
  EXPECT_THAT(lines, HasSubstr("Сигнал Н открыт"));
  protocol.Close();
  std::string station;
  ASSERT_TRUE(EventStationName(2, station));
  EXPECT_EQ(station, "Озёрная");
  EXPECT_FALSE(EventStationName(3, station));
  std::string name;
  char suffix = 0;
  EXPECT_FALSE(EventObjectName(0x7FFFFF, name, suffix)) << "a stale address names nothing";
}

TEST_F(SampleModelTest, StationTitlesAndControlModes) {
  LoadObjectTable(false);
  char title[200];
  StationTitle(1, title, sizeof title);
  EXPECT_STREQ(title, " 1: Березино, ЕСР 12340, ");
  std::memcpy(title, "untouched", 10);
  StationTitle(0, title, sizeof title);
  EXPECT_STREQ(title, "untouched");
  StationTitle(3, title, sizeof title);
  EXPECT_STREQ(title, "untouched");
  StationTitle(2, title, 6);
  EXPECT_STREQ(title, " 2: О");
  // A station window's caption is its title; no station, no caption.
  EXPECT_EQ(SpyUnitText(1), " 1: Березино, ЕСР 12340, ");
  EXPECT_EQ(SpyUnitText(3), "");
  // The mode shows in a simulator mode only.
  StationTable()[1].ControlMode = 2;
  StationTable()[1].ControlFlags = 1;
  StationTitle(2, title, sizeof title);
  EXPECT_STREQ(title, " 2: Озёрная, ЕСР 12350, ");
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  StationTitle(2, title, sizeof title);
  EXPECT_STREQ(title, " 2: Озёрная, ЕСР 12350,  [АУ]");
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  // Two stations of one code carry their roles.
  StationTable()[1].EsrCode = 12340;
  StationTable()[1].RoleFlags = 2;
  StationTitle(2, title, sizeof title);
  EXPECT_STREQ(title, " 2: Озёрная, ЕСР 12340,  {ДСП}");
  EXPECT_EQ(StationIdentityOf(0), StationIdentityOf(1)) << "codes equal, flags 515 and 2 share a bit";
  EXPECT_EQ(StationLabelText(StationTable()[1]), "ДСП");
}

TEST(ControlModeTextTest, ModesAndFlags) {
  struct {
    int mode;
    uint8_t flags;
    const char* text;
  } cases[] = {{1, 0, "СУ"}, {2, 1, "АУ"}, {2, 0, "РУ"}, {2, 3, "АУ"}, {3, 0, "ДУ"}, {4, 1, ""}, {0, 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(ControlModeText(c.mode, c.flags), c.text) << c.mode << " " << int(c.flags);
}

// Damaged records: each case changes one stored record and the load stops
// with its text, naming the object, before anything is written.
TEST_F(SampleModelTest, DamagedRecordsStopTheLoadWithTheirText) {
  struct Case {
    const char* object;
    int station;
    void (*change)(recstore::ObjRec&);
    std::string text;
  };
  const Case cases[] = {
      {"ОГ", 1, [](recstore::ObjRec& r) { r.HARD_POS = -3; }, U8(u8"объект \"ОГ\x01\": неверный индекс")},
      {"ОГ", 1, [](recstore::ObjRec& r) { r.OBJTYPE = 13; }, U8(u8"неизвестный тип объекта 13")},
      {"ОГ", 1, [](recstore::ObjRec& r) { r.OBJ_IN_ROUTE = 5000; }, U8(u8"Неверный повторитель [")},
      {"Н", 2, [](recstore::ObjRec& r) { r.HARD_POS = 300; }, U8(u8"вне номеров станции")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(
        {
          ChangeStored(c.object, c.station, c.change);
          LoadObjectTable(false);
        },
        ::testing::ExitedWithCode(1), HasSubstr(c.text));
  }
}

TEST_F(SampleModelTest, ARepeaterOfARepeaterStops) {
  // КП repeats IП (71); IП itself now repeats 1СП (72): a chain the model
  // refuses, named by the repeating element.
  EXPECT_EXIT(
      {
        ChangeStored("IП", 2, [](recstore::ObjRec& r) { r.OBJ_IN_ROUTE = 72; });
        LoadObjectTable(false);
      },
      ::testing::ExitedWithCode(1), HasSubstr(U8(u8"КП")));
}

TEST_F(SampleModelTest, AnUnknownClassAtRunTimeIsTheFatalStop) {
  LoadObjectTable(false);
  o_base element(Named("ОГ", 1), true);
  element.OBJTYPE = 13;
  EXPECT_FALSE(IsClassifiable(element));
  EXPECT_EXIT(ClassifyObject(element), ::testing::ExitedWithCode(1), HasSubstr("object"));
  // The same element named by a peer or a command is refused.
  EXPECT_FALSE(ClassifyFromOutside(element));
  o_base known(o_base(Named("ОГ", 1), true).Address());
  EXPECT_EQ(known.Class(), SeClass::o_base) << "read by address, not classified";
  EXPECT_TRUE(ClassifyFromOutside(known));
  EXPECT_EQ(known.Class(), SeClass::o_lmpoff);
}

TEST_F(SampleModelTest, RepairKeepsAStateInTheMemoryAndRefusesOutsideIndices) {
  LoadObjectTable(false);
  ModelMemory& memory = ModelMemory::Instance();
  const int16_t sw = o_base(Named("1", 1), true).HARD_POS;
  memory.Live()[sw] = 1;
  EXPECT_TRUE(RepairObject(sw));
  EXPECT_EQ(memory.Live()[sw], 1);
  EXPECT_TRUE(RepairObject(o_base(Named("IП", 1), true).HARD_POS));
  EXPECT_FALSE(RepairObject(0));
  EXPECT_FALSE(RepairObject(static_cast<int32_t>(memory.Count())));
  EXPECT_FALSE(RepairObject(-1));
}

TEST_F(SampleModelTest, WrittenElementsTakeTheNextIndexOrShareTheirNamesake) {
  LoadObjectTable(false);
  ModelMemory& memory = ModelMemory::Instance();
  const uint32_t n = memory.Count();
  // A new switch of an existing name shares its state index.
  o_base twin = o_base(Named("1", 2), true);
  const int16_t shared = twin.HARD_POS;
  o_base copy;
  static_cast<obj_rec&>(copy) = twin.Image();
  copy.write();
  EXPECT_EQ(V(copy.HARD_POS), shared);
  EXPECT_EQ(memory.Count(), n);
  // Another element takes the next index, and the memory grows by one.
  o_base lamp;
  static_cast<obj_rec&>(lamp) = o_base(Named("ОГ", 1), true).Image();
  std::memcpy(lamp.OBJNAME, "NEW\x01", 5);
  lamp.write();
  EXPECT_EQ(static_cast<uint32_t>(V(lamp.HARD_POS)), n);
  EXPECT_EQ(memory.Count(), n + 1);
  EXPECT_EQ(memory.RecordAddresses()[n], lamp.Address());
  EXPECT_EQ(memory.Live()[n], static_cast<uint8_t>(lamp.STATE[0].CODE));
  EXPECT_EQ(o_base("NEW\x01", true).Address(), lamp.Address());
}

TEST(ModelMemoryTest, OutsideStatesAreRefusedAndBlinkListsFollowTheirMaster) {
  ModelMemory memory;
  memory.SetCount(10);
  EXPECT_TRUE(memory.WriteLiveState(9, 5));
  EXPECT_EQ(memory.Live()[9], 5);
  EXPECT_FALSE(memory.WriteLiveState(10, 5));
  EXPECT_FALSE(memory.WriteLiveState(-1, 5));
  EXPECT_FALSE(memory.WriteLiveState(0, 5)) << "index 0 is no element's";
  memory.SetBlink(3, true);
  memory.SetBlink(3, true);
  memory.SetBlink(4, true);
  EXPECT_EQ(memory.BlinkList(), (std::vector<uint16_t>{3, 4}));
  memory.FollowBlink(5, 3);
  EXPECT_TRUE(memory.IsBlinking(5));
  memory.SetBlink(3, false);
  memory.FollowBlink(5, 3);
  EXPECT_EQ(memory.BlinkList(), (std::vector<uint16_t>{4}));
  memory.GrowToHold(0x10005);  // an unsigned 16-bit index
  EXPECT_EQ(memory.Count(), 10u);
  memory.GrowToHold(20);
  EXPECT_EQ(memory.Count(), 21u);
  EXPECT_EQ(memory.Repeaters().size(), 21u);
}

}  // namespace

namespace {

TEST(MarkingFrameTest, TheMarksChooseTheColour) {
  struct {
    uint8_t marks;
    wl::TColor colour;
  } cases[] = {{0x00, wl::Rgb(0, 0, 255)},   {0x20, wl::Rgb(255, 255, 0)}, {0xA0, wl::Rgb(0, 255, 0)},
               {0x10, wl::Rgb(255, 0, 0)},   {0x90, wl::Rgb(0, 255, 0)},   {0x30, wl::Rgb(255, 255, 0)},
               {0x0F, wl::Rgb(0, 0, 255)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.marks));
    wl::TMemoryDC dc(40, 40);
    o_base element;
    element.OBJ_X = 2;
    element.OBJ_Y = 1;
    element.OBJ_BROKED = static_cast<char>(c.marks);
    element.PaintFrame(dc);
    EXPECT_EQ(dc.GetPixel(16, 12), c.colour) << "the left side";
    EXPECT_EQ(dc.GetPixel(20, 16), c.colour) << "the bottom side";
    EXPECT_EQ(dc.GetPixel(20, 12), wl::Rgb(255, 255, 255)) << "inside";
  }
}

}  // namespace

namespace {

TEST_F(SampleModelTest, IndicesBelowAStationAndAliases) {
  LoadObjectTable(false);
  std::vector<StationRecord>& t = StationTable();
  EXPECT_EQ(TakeIndexBelowStation(0), -1);
  EXPECT_EQ(TakeIndexBelowStation(2), -1) << "101 - 1 is Березино's last index";
  EXPECT_EQ(TakeIndexBelowStation(1), 0) << "no index below 1: a refusal, nothing changes";
  EXPECT_EQ(t[0].FirstIndex, 1);
  t[1].FirstIndex = 105;
  EXPECT_EQ(TakeIndexBelowStation(2), 104);
  EXPECT_EQ(t[1].FirstIndex, 104);

  SeGlobalContext& c = SeGlobal();
  c.ClearAliases();
  c.AddAlias(100, 30);
  c.AddAlias(200, 10);
  c.AddAlias(300, 20);
  EXPECT_EQ(MapAlias(20, false), 300u);
  EXPECT_EQ(MapAlias(15, false), 15u);
  EXPECT_EQ(MapAlias(30, true), 100u);
  c.ClearAliases();
}

TEST(MainWindowShowCommandTest, MinimisedOnlyOnceTheOutsideProgramStarted) {
  // Before any launch the command stays as it is.
  EXPECT_EQ(MainWindowShowCommand(1), 1);
  EXPECT_EQ(MainWindowShowCommand(0x10), 0x10);
}

}  // namespace

namespace {

// The context's lock is the program's one model lock (its yield rule is
// tested with the lock itself).

}  // namespace

namespace {

// Before the main window exists the operator is not asked: an object at
// index 0 and two objects of different names on one index let the start go
// on, the index keeping its first object.
TEST_F(SampleModelTest, WithoutAMainWindowFaultyIndicesAreNotAsked) {
  ChangeStored("ОГ", 1, [](recstore::ObjRec& r) { r.HARD_POS = 0; });
  ChangeStored("ОГП", 1, [](recstore::ObjRec& r) { r.HARD_POS = 1; });
  LoadObjectTable(false);
  ModelMemory& memory = ModelMemory::Instance();
  EXPECT_EQ(memory.RecordAddresses()[0], o_base(Named("ОГ", 1), true).Address());
  EXPECT_EQ(memory.RecordAddresses()[1], o_base(Named("IП", 1), true).Address()) << "the first object of index 1";
}

}  // namespace

namespace {

TEST_F(SampleModelTest, ControlModeEventsTakeTheirWordsByTheObjectsKind) {
  LoadObjectTable(false);
  struct {
    const char* object;
    int code;
    const char* mode;
    const char* state;
  } cases[] = {{"IП", 12, "Секция", "размыкание начато"},   {"IП", 13, "Секция", "размыкание выполнено"},
               {"1", 13, "Стрелка", "взрез"},               {"1", 14, "Стрелка", "управление выключено"},
               {"1", 12, "Стрелка", "управление  "},        {"Ч", 12, "Сигнал", "огонь исправен"},
               {"Ч", 15, "Сигнал", "пригласительный  "},     {"ОГ", 12, " ", " "},
               {"IП", 16, " ", " "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.code));
    std::string mode, state;
    EventControlModeTexts(o_base(Named(c.object, 1), true).Address(), c.code, mode, state);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(state, c.state);
  }
}

}  // namespace
