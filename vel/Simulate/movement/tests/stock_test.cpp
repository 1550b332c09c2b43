// Wagons, locomotives and the initial movement state of a lesson: the wagon
// line and its additional description, the locomotive line with its checks
// and the series traction, then lesson files read on the sample polygon,
// with the hard and soft errors that end the start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "movement/Hump.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Se/composition/StationLoading.h"
#include "movement/CPe.h"
#include "movement/InitialState.h"
#include "movement/Locomotives.h"
#include "movement/Wagons.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/autorestart.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "unit_fixture.h"
#include "platform/codepage.h"
#include "testsupport/support.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

// The ordinary simulation parameters: wagons 15 m and 22 t gross,
// locomotives 30 m and 40 t.
void OrdinaryParameters() { InitSimulationParameters(false, false); }

// The line is read by position: number first, net mass third, OS3_WAG ninth, gross mass fifteenth,
// length sixteenth, then the brake shoe word and the remark. A field added to the format in the
// middle would shift everything these checks read.
TEST(WagonLine, FieldsLengthBrakeShoeAndRemark) {
  OrdinaryParameters();
  CCar car;
  ASSERT_EQ(car.ParseLine("12345678,1,50,7,8,9,0,0,3,1,0,0,0,0,30,24,башмак,Н-габарит\n"), "");
  EXPECT_EQ(qz::Value(car.NOMER_WAG), 12345678);
  EXPECT_EQ(car.PODSH_WAG, 1);
  EXPECT_EQ(car.NETTO_WAG, 50);
  EXPECT_EQ(qz::Value(car.KODN_WAG), 7);
  EXPECT_EQ(qz::Value(car.GRUZ_WAG), 8);
  EXPECT_EQ(qz::Value(car.KLIENT_WAG), 9);
  EXPECT_EQ(car.OS3_WAG, 3);
  EXPECT_EQ(car.PLOMBA_WAG, 1);
  EXPECT_EQ(car.BRUTTO_WAG, 30);
  EXPECT_EQ(car.LEN_WAG, 24);
  EXPECT_TRUE(car.HasBrakeShoe());
  EXPECT_STREQ(car.PRIMETS_WAG, "Н-габарит");
  EXPECT_TRUE(car.OutOfGaugeDescribed());
  // Neither value stands in the line: a wagon without an additional description still has
  // direction 1, and function 2 for its second coupler.
  EXPECT_EQ(car.DIR_WAG, 1);
  EXPECT_EQ(car.HOOKF_WAG[1], 2);

  // A brake shoe right after the gross mass keeps the conventional length;
  // a gross mass of 0 takes the default.
  ASSERT_EQ(car.ParseLine("77/0,60,0,0,0,0,0,3,0,0,0,0,0,0,башмак"), "");
  // The slash in 77/0 separates fields just as a comma does, so the 3 is still the ninth field and
  // the 0 before the shoe word the fifteenth. The shoe word takes the place of the length, which
  // therefore falls back to 15, and the gross mass of 0 becomes 22.
  EXPECT_EQ(car.LEN_WAG, 15);
  EXPECT_EQ(car.BRUTTO_WAG, 22);
  EXPECT_TRUE(car.HasBrakeShoe());
  EXPECT_FALSE(car.OutOfGaugeDescribed()) << "mark 3 without a remark that describes it";

  // Text in place of the number is no error: it gives number 0. The same object is parsed again,
  // so these checks also show that the 77 of the line before does not survive.
  ASSERT_EQ(car.ParseLine("абв,1,2"), "");
  EXPECT_EQ(qz::Value(car.NOMER_WAG), 0);
  ASSERT_EQ(car.ParseLine(""), "");
  EXPECT_EQ(qz::Value(car.NOMER_WAG), 0);
}

// Each line breaks one limit, just past it where that matters: 256 for a length that ends at 255,
// or a remark of 10 + 7 + 3 = 20 letters. The parser has to answer with an error text instead of
// storing the low bits of the value.
TEST(WagonLine, ValuesOutsideTheirFieldsAreRefusedNotCut) {
  OrdinaryParameters();
  const char* lines[] = {
      "1,0,300",                                         // net mass beyond a byte
      "1,0,-1",                                          // nor below it
      "1,0,5,99999999999",                               // a code beyond 32 bits
      "99999999999,0,5",                                 // the number too
      "1,0,5,0,0,0,0,0,0,0,0,0,0,0,0,256",               // the length
      "1,0,5,0,0,0,0,0,0,0,0,0,0,0,0,20,ПримечаниеДлиннее20x",  // 20 letters
  };
  for (const char* line : lines) {
    // A new wagon for each line, so that no refusal can come from what an earlier line left
    // behind.
    CCar car;
    EXPECT_NE(car.ParseLine(line), "") << line;
  }
  CCar car;
  // 10 + 1 + 8 = 19 letters, the longest remark that is accepted.
  EXPECT_EQ(car.ParseLine("1,0,5,0,0,0,0,0,0,0,0,0,0,0,0,20,Примечание1символов"), "") << "19 letters fit";
}

// A stop of the start: the child ends with the fatal stop's exit code, and
// the automatic restart, armed as it may be, starts no new instance.
bool StoppedWithoutRestart(int status) {
  // WIFEXITED comes first because the exit code means something only for a child that ended by
  // itself; a child killed by a signal fails the check.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77);
}
// The hook's lambda captures nothing, so the path has to be a global. It must be set before
// EXPECT_EXIT, because the child that writes the file takes its value from the parent.
std::string g_restartMarker;
// Called inside the EXPECT_EXIT statement, so the armed flag and the hook change in the child
// alone. The marker file is the only trace the parent can look for afterwards.
void ArmRestartToMark() {
  AutoRestart::Instance().SetArmed(true);
  // Starting a new instance of the test itself cannot run here: the marker
  // says that the fatal stop would have started one.
  fatal_hooks::SetRestart([] {
    // The flag is asked again when the hook runs: a stop that disarms the restart first leaves no
    // marker, even if it still calls the hook.
    if (AutoRestart::Instance().Armed()) testsupport::WriteFile(g_restartMarker, "restarted");
  });
}

// The fatal stop writes its text to the console in UTF-8.
::testing::Matcher<const std::string&> OnConsole(const char* text) { return ::testing::HasSubstr(plat::ToUtf8(text)); }

// The stored form of extension texts and nodes.
void PutText(qz::ByteWriter& w, const std::string& text) {
  // The stored length counts the closing zero: "12" is written as 3, '1', '2', 0, and an empty
  // text as 1 and a single zero.
  w.U32(static_cast<uint32_t>(text.size() + 1));
  w.Bytes(text);
  w.U8(0);
}
// Writes the fields in the order the table reader expects them, with a different value in each so
// that a swapped pair shows up: the third double is read back as height 30, the last integer as
// values14[1] = 10.
void PutNode(qz::ByteWriter& w, const std::string& name, const std::vector<std::string>& children) {
  PutText(w, name);
  PutText(w, "");
  w.I32(1);
  for (double d : {10.0, 20.0, 30.0, 40.0}) w.Record(d);
  w.I32(5), w.I32(6);
  PutText(w, "третий");
  w.I32(7), w.I32(8);
  PutText(w, "");
  w.I32(9), w.I32(10);
  // The child count closes the node's own fields, so a node without children ends in these four
  // bytes. The damage cases below rely on that. Children are written without children of their
  // own, which ends the recursion after one level.
  w.U32(static_cast<uint32_t>(children.size()));
  for (const std::string& c : children) PutNode(w, c, {});
}

// Builds the table in memory, loads it and looks entries up by header, then loads damaged forms of
// it. Each load replaces the table before it, so the order of the steps matters.
TEST(PultExtTable, EntriesReadWithTheirTreesAndDamageIsRefused) {
  qz::ByteWriter w;
  w.U32(2);
  PutText(w, "Пульт А");
  PutNode(w, "12", {"a", "b"});
  PutText(w, "Пульт Б");
  PutNode(w, "12(ДСП)", {});
  const std::string table = w.Take();
  LoadPultExtTable(table);
  ASSERT_TRUE(PultExtTableFilled());
  PultExtEntry entry;
  ASSERT_TRUE(FindPultExtByHeader(entry, "Пульт А"));
  EXPECT_EQ(entry.node.name, "12");
  EXPECT_EQ(entry.node.height, 30.0);
  EXPECT_EQ(entry.node.third, "третий");
  EXPECT_EQ(entry.node.values14[1], 10);
  ASSERT_EQ(entry.node.children.size(), 2u);
  EXPECT_EQ(entry.node.children[1].name, "b");
  ASSERT_TRUE(FindPultExtByHeader(entry, "Пульт Б"));
  EXPECT_FALSE(FindPultExtByHeader(entry, "Пульт В"));

  // Roles 515 take the bare number, roles 1 also the role form, any other
  // only the role form.
  PultExtNode bare, withRole;
  // One node carries the bare station number, the other the number with a role in brackets; the
  // calls below try both against station 12 with different roles, and the bare one against station
  // 13 as well.
  bare.name = "12";
  withRole.name = "12(ДСП)";
  EXPECT_TRUE(MatchesStation(bare, 12, 515));
  EXPECT_FALSE(MatchesStation(withRole, 12, 515));
  EXPECT_TRUE(MatchesStation(bare, 12, 1));
  EXPECT_FALSE(MatchesStation(bare, 12, 2));
  EXPECT_TRUE(MatchesStation(withRole, 12, 2));
  EXPECT_FALSE(MatchesStation(bare, 13, 515));

  // A table cut inside its second entry keeps the first.
  LoadPultExtTable(std::string_view(table).substr(0, table.size() - 3));
  // The table ends in the four bytes of the second entry's child count. Without three of them that
  // entry cannot be completed and is dropped, while the entry read before it stays usable.
  EXPECT_TRUE(FindPultExtByHeader(entry, "Пульт А"));
  EXPECT_FALSE(FindPultExtByHeader(entry, "Пульт Б"));
  // A child count beyond the bytes there, and a text without its zero.
  qz::ByteWriter huge;
  // With a single entry in the table, its refusal leaves nothing, which PultExtTableFilled shows
  // directly.
  huge.U32(1);
  PutText(huge, "Пульт А");
  PutNode(huge, "12", {});
  std::string bytes = huge.Take();
  // The last four bytes are the child count, here turned from 0 into 4294967295. The reader must
  // compare it with the bytes that remain before it trusts it as a size.
  bytes.replace(bytes.size() - 4, 4, std::string(4, '\xFF'));
  LoadPultExtTable(bytes);
  EXPECT_FALSE(PultExtTableFilled());
  // One entry whose header claims 3 bytes and has "abc", with no zero at the end. The length 11 =
  // 4 + 4 + 3 is given explicitly because the literal contains zeros, at which a plain C string
  // would end.
  LoadPultExtTable(std::string("\x01\0\0\0\x03\0\0\0abc", 11));
  EXPECT_FALSE(PultExtTableFilled());
}

// Base of the tests that need the object table and the record store. A test writes its lesson with
// Lesson(), reads it with ReadInitialMovement() and then examines the stored units, the event
// queue and dvig.err.
class StockTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    // The simulation second is set to the game clock's, so the times of placed units can be
    // compared with now_ exactly.
    now_ = GameClock::Instance().Now();
    SimSecond() = now_;
  }
  void TearDown() override {
    // The hump lists a test loaded live on in the process; their yards must
    // not stay in the yard list of the tests that follow.
    YardList().clear();
    // The station table outlives the yards cleared above, so its hump list is reset too. The check
    // for an empty table matters because TearDown also runs after a SetUp that failed.
    if (!StationTable().empty()) StationTable()[0].HumpList = nullptr;
    SampleUnitsFixture::TearDown();
  }
  // Stores a wagon with nothing but its number set. The new record is the current one right after
  // its creation, so its address has to be fetched before any other store call moves on.
  static DbAddr CreateWagon(int32_t number) {
    CCar car;
    car.NOMER_WAG = number;
    EXPECT_EQ(recstore::CreateRecord(car.Record()), 0);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // The lesson text in the test's folder; the settings name it.
  std::string Lesson(const std::string& text) {
    // Each call overwrites the same trains.txt and sets the settings anew, so one test can go
    // through many lessons. The settings name the hump file too, which is why Lesson() comes
    // before LoadHumpYard().
    const std::string path = dir_.Write("trains.txt", text);
    UseSettings(StoreSettings() + "[вводные]\r\nфайл_поезда=" + path + "\r\nфайл_горки=" +
                (dir_ / "out" / "hill_def.qzm").string() + "\r\n");
    return path;
  }
  std::string DvigErr() const { return testsupport::ReadFile(dir_ / "dvig.err"); }
  static CPe Unit(int32_t number) {
    // A missing unit is reported without ending the test, and the checks that follow then fail on
    // an object that was not found.
    CPe unit;
    EXPECT_TRUE(unit.FindByNumber(number)) << number;
    return unit;
  }
  // Events refer to their unit by its record address, not by its number. The queue is only read
  // here, so a test may ask as often as it likes.
  static std::vector<MovementEvent> EventsOf(const CPe& unit) {
    std::vector<MovementEvent> out;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit.address)) out.push_back(e);
    return out;
  }
  int32_t now_ = 0;
};

TEST_F(StockTest, AdditionalDescriptionBindsTheWagonToItsDecoder) {
  const DbAddr at = CreateWagon(12345678);
  // The line gives the wagon's number, decoder address, direction letter and the functions of both
  // couplers. The letter l gives direction 1, the letter d further down gives 0.
  EXPECT_EQ(CCar::ApplyAdditionalDescription("+12345678 3 l 4/5"), "");
  CCar car(at);
  ASSERT_EQ(car.address, at);
  EXPECT_EQ(qz::Value(car.DCC_ADDR), 3);
  EXPECT_EQ(car.DccAddress(), 3);
  EXPECT_EQ(car.DIR_WAG, 1);
  EXPECT_EQ(car.HOOKF_WAG[0], 4);
  EXPECT_EQ(car.HOOKF_WAG[1], 5);
  CouplerSwitch front{}, rear{};
  // With direction 1 the two ends get opposite switch states: the front switches on with function
  // 4, the rear gets switchOn 0 with function 5.
  car.CouplerCommand(front, true);
  car.CouplerCommand(rear, false);
  EXPECT_EQ(front.address, 3);
  EXPECT_EQ(front.switchOn, 1);
  EXPECT_EQ(qz::Value(front.function), 4);
  EXPECT_EQ(rear.switchOn, 0);
  EXPECT_EQ(qz::Value(rear.function), 5);

  EXPECT_EQ(CCar::ApplyAdditionalDescription("+12345678,7,d,6/9"), "");
  // The line was applied to the stored record, so the wagon is loaded again; the object from
  // before still holds address 3.
  car = CCar(at);
  EXPECT_EQ(qz::Value(car.DCC_ADDR), 7);
  EXPECT_EQ(car.DIR_WAG, 0);
  car.CouplerCommand(front, true);
  car.CouplerCommand(rear, false);
  // front still had switchOn 1 from the first round, so a sum of 0 also shows that the command
  // writes the field when there is no direction.
  EXPECT_EQ(front.switchOn + rear.switchOn, 0) << "no direction: neither end switches";

  const std::string format = "Ошибка: неверный формат описания дополнительной информации";
  EXPECT_EQ(CCar::ApplyAdditionalDescription("+12345678  3 l 4/5"), format) << "two blanks end the match";
  EXPECT_EQ(CCar::ApplyAdditionalDescription("+0 3 l 4/5"), format);
  EXPECT_EQ(CCar::ApplyAdditionalDescription("+12345678 3 l 4/300"), format);
  // The form is right here but no such wagon is stored, which gives a message of its own with the
  // number padded to eight digits.
  EXPECT_EQ(CCar::ApplyAdditionalDescription("+1111 3 l 4/5"), "Отсутствует описание вагона! Вагон № 00001111");
  EXPECT_EQ(qz::Value(CCar(at).DCC_ADDR), 7) << "a refused line changes nothing";

  EXPECT_TRUE(car.SetMarked(true));
  // Looked up anew by number, so the mark must have reached the store and not just the object it
  // was set on.
  EXPECT_TRUE(CCar::FindByNumber(12345678).IsMarked());
  EXPECT_FALSE(CCar::FindByNumber(999).address);
  EXPECT_EQ(CCar(A("IП")).address, 0u) << "a section is no wagon";
}

// Number, series, kind of use, depot and road are required, length and coupler functions optional.
// One object parses all the lines, so defaults must be set again each time and not carried over.
TEST_F(StockTest, LocomotiveLineChecksAndTraction) {
  CLok lok;
  EXPECT_EQ(lok.ParseDescription("1234,ВЛ80К,ГР,ТЧ-1,ОКТ"), "");
  EXPECT_EQ(lok.NOMER_LOK, 1234);
  EXPECT_EQ(lok.POD_LOK, 1);
  EXPECT_EQ(lok.LEN_LOK, 30) << "the default locomotive length";
  EXPECT_EQ(lok.HOOKF_LOK[0], 1);
  EXPECT_EQ(lok.HOOKF_LOK[1], 2);
  EXPECT_DOUBLE_EQ(lok.SeriesTraction(), 402);
  EXPECT_EQ(lok.ParseDescription("7,ЧС7,пс,ТЧ1,ОК,21,3/4\n"), "");
  EXPECT_EQ(lok.LEN_LOK, 21);
  EXPECT_EQ(lok.HOOKF_LOK[0], 3);
  EXPECT_DOUBLE_EQ(lok.SeriesTraction(), 246.8);
  EXPECT_EQ(lok.ParseDescription("7,ТЭ3,ск,ТЧ1,ОК"), "");
  EXPECT_EQ(lok.POD_LOK, 4);
  EXPECT_DOUBLE_EQ(lok.SeriesTraction(), 126) << "a series not in the table";

  // Fields are checked in their order and the first bad one is named: a line ending after the kind
  // of use complains of the depot, not of the road. The limits are met closely, with 9 letters for
  // a series of 8, 6 for a depot of 5, and function 256.
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"0,ЧС7,пс,ТЧ1,ОК", "Не описан номер локомотива!"},
      {"7,,пс,ТЧ1,ОК", "Не описан тип локомотива!"},
      {"7,ЧС7,Пс,ТЧ1,ОК", "Не описан род использования локомотива!"},
      {"7,ЧС7,пс1,ТЧ1,ОК", "Не описан род использования локомотива!"},
      {"7,ЧС7,пс,,ОК", "Не описано депо приписки локомотива!"},
      {"7,ЧС7,пс", "Не описано депо приписки локомотива!"},
      {"7,ЧС7,пс,ТЧ1,", "Не описана принадлежность к дороге!"},
      {"7,ЧС7,пс,ТЧ1,ОК,0", "Некорректная длина локомотива!"},
      {"7,ЧС7,пс,ТЧ1,ОК,300", "Некорректная длина локомотива!"},
      {"7,ЧС7,пс,ТЧ1,ОК,20,4/5x", "Ошибка в описании функций сцепки/расцепки (ожидалось №/№)"},
      {"7,ЧС7,пс,ТЧ1,ОК,20,4", "Ошибка в описании функций сцепки/расцепки (ожидалось №/№)"},
      {"7,ЧС7,пс,ТЧ1,ОК,20,4/256", "Ошибка в описании функций сцепки/расцепки (ожидалось №/№)"},
      {"7,ЧС7ЧС7ЧС7,пс,ТЧ1,ОК", "Тип локомотива \"ЧС7ЧС7ЧС7\" длиннее 8 символов"},
      {"7,ЧС7,пс,ТЧ-123,ОК", "Депо приписки локомотива \"ТЧ-123\" длиннее 5 символов"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lok.ParseDescription(c.line), c.error) << c.line;
    EXPECT_EQ(lok.DIR_LOK, 0);
  }

  // The direction on the layout by number, from the stored record.
  ASSERT_EQ(lok.ParseDescription("55,ЧМЭ2,мн,ТЧ1,ОК"), "");
  // The description has no field for the direction, so it is set by hand, after parsing and before
  // the record is stored; the lookup below goes by number alone.
  lok.DIR_LOK = 1;
  ASSERT_EQ(recstore::CreateRecord(lok.Record()), 0);
  EXPECT_TRUE(CLok::DirectionByNumber(55));
  EXPECT_FALSE(CLok::DirectionByNumber(56));
}

TEST_F(StockTest, StandingTrainMovingRecoveryTrainAndScenarioTrain) {
  Lesson(
      "; the lesson's trains\r\n"
      "p: 2001, 1234-56-5678, 0, 60, station, 3П, 1\r\n"
      "{\r\n"
      "*1234,ВЛ80К,ГР,ТЧ-1,ОКТ\r\n"
      "11110001,0,50,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
      "+11110001,3,l,4/5\r\n"
      "11110002,0,60,0,0,0,0,0,0,0,0,0,0,0,20,башмак\r\n"
      "}\r\n"
      "в:7,40,move,IП,1\r\n"
      "{\r\n"
      "*77,ЧМЭ2,мн,ТЧ1,ОК\r\n"
      "}\r\n"
      "p:6003,0001-002-0003,Н,50,+Пожар-00:10:00,Ч1П'2,1\r\n"
      "{\r\n"
      "*78,ЧС7,пс,ТЧ1,ОК\r\n"
      "}\r\n"
      "b:1234,Иванов,101,Петров,102\r\n"
      "b:1234,Сидоров,103,Никто,0\r\n");
  ReadInitialMovement();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dvig.err"));

  CPe freight = Unit(2001);
  // The middle part of the index is padded to three digits, 56 becoming 056, and the dashes become
  // blanks.
  EXPECT_STREQ(freight.INDEX_PE, "1234 056 5678");
  EXPECT_EQ(freight.TIP_PE, 0);
  EXPECT_EQ(freight.KODF_PE, 60);
  EXPECT_EQ(qz::Value(freight.V_BEG), 0) << "standing";
  EXPECT_EQ(qz::Value(freight.T_BEG), 0);
  EXPECT_EQ(qz::Value(freight.G_PE), A("3П"));
  EXPECT_EQ(qz::Value(freight.H_PE), A("3П"));
  EXPECT_EQ(qz::Value(freight.SG_PE), qz::Value(freight.SH_PE));
  // The locomotive's 30 m and two wagons of 15 m; the second wagon has the shoe word where its
  // length would stand.
  EXPECT_EQ(freight.LEN_PE, 30 + 15 + 15);
  // The locomotive's 40 t, then net mass plus the fifteenth field for each wagon: 50 + 22, where a
  // 0 took the default, and 60 + 20, in all 192.
  EXPECT_EQ(freight.MASSA_PE, 40 + 50 + 22 + 60 + 20);
  EXPECT_EQ(freight.DRAGS_COUNT_PE, 1);
  EXPECT_EQ(qz::Value(freight.FLAG_FIXING), 1);
  EXPECT_EQ(qz::Value(freight.DISTANCEH_TO_JOINT), qz::Value(freight.LEN_PE));
  EXPECT_EQ(qz::Value(freight.TIMEORIGSTOP), SimSecond());
  EXPECT_NE(freight.FEATURES & kPeHasLocomotive, 0);
  // The locomotive is left out of this count: the unit has two wagons and a locomotive.
  EXPECT_EQ(freight.MemberCount(true), 2);
  EXPECT_EQ(Live(A("3П")) & 1, 1) << "its section is occupied";
  EXPECT_EQ(qz::Value(CCar::FindByNumber(11110001).DCC_ADDR), 3);
  EXPECT_TRUE(EventsOf(freight).empty()) << "a standing unit waits for no event";

  CPe recovery = Unit(7);
  EXPECT_EQ(recovery.TIP_PE, 8);
  EXPECT_STREQ(recovery.INDEX_PE, "");
  EXPECT_STREQ(recovery.SIGNAL_PE, "НВП");
  // Placed running at 40 km/h with its head at the joint of the closed exit
  // signal Н1, which it has passed already, it keeps its speed: the haul
  // beyond is free.
  EXPECT_EQ(qz::Value(recovery.V_BEG), 40);
  EXPECT_EQ(qz::Value(recovery.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(qz::Value(recovery.TIMEG_PE), now_);
  // The tail follows the head by the unit's length at its speed: 30 m at 40 km/h take 30 * 3.6 /
  // 40 = 2.7 s, cut to 2 whole seconds.
  EXPECT_EQ(qz::Value(recovery.TIMEH_PE), now_ + static_cast<int32_t>(30 * 3.6 / 40));
  EXPECT_EQ(qz::Value(recovery.G_PE), A("IП"));
  const std::vector<MovementEvent> events = EventsOf(recovery);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 6);
  EXPECT_EQ(events[0].second, now_);

  CPe scenario;
  // A train that waits for a scenario signal is stored with the marker bit in its number, so the
  // lookup has to set the bit as well.
  ASSERT_TRUE(scenario.FindByNumber(6003 | kPeNumberMarker));
  EXPECT_STREQ(scenario.SIGNAL_PE, "Пожар");
  // The lesson's +Пожар-00:10:00 is split: the name goes to SIGNAL_PE, and the ten minutes become
  // 600 seconds here.
  EXPECT_EQ(qz::Value(scenario.TIMEG_PE), 600);
  EXPECT_EQ(scenario.LITER_PE[0], 8);
  EXPECT_EQ(qz::Value(scenario.G_PE), 0u) << "it waits outside";
  EXPECT_EQ(qz::Value(scenario.SG_PE), A("Ч1П'2"));
  EXPECT_TRUE(EventsOf(scenario).empty());

  // The crew with both personnel numbers joins its locomotive.
  DbAddr lok = 0;
  ASSERT_EQ(recstore::FindKey(recstore::NOMER_LOK, 1234), 0);
  recstore::GetCurrentRecord(&lok);
  long crews = 0;
  recstore::SetCurrentOwner(recstore::LBR_SET, lok);
  recstore::MemberCount(recstore::LBR_SET, &crews);
  // Two crew lines name locomotive 1234, but the second gives 0 as its last personnel number and
  // is left out.
  EXPECT_EQ(crews, 1);
  ASSERT_EQ(recstore::FirstMember(recstore::LBR_SET), 0);
  recstore::LbrRec crew{};
  recstore::ReadRecord(crew);
  EXPECT_STREQ(crew.FIOM_LBR, "Иванов");
  EXPECT_EQ(crew.TNP_LBR, 102);
}

TEST_F(StockTest, WagonGroupsStandOnTheSortingTracksOfTheHump) {
  // The hump's name follows the track after an apostrophe and may be missing. The yard has to be
  // loaded before the lesson is read, since the groups are placed on its tracks.
  Lesson("g:3С'ГоркаБерезино,1\r\n{\r\n501,0,40\r\n502,0,40\r\n}\r\ng:1С,1\r\n{\r\n503,0,40\r\n}\r\n");
  LoadHumpYard();
  ReadInitialMovement();
  std::vector<recstore::PeRec> groups;
  // Walks the unit records in store order and copies each one; the checks below expect the groups
  // in the order of the lesson.
  for (int s = recstore::FirstRecord(recstore::PE_REC); s == 0; s = recstore::NextRecord(recstore::PE_REC)) {
    recstore::PeRec r{};
    recstore::ReadRecord(r);
    groups.push_back(r);
  }
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(qz::Value(groups[0].G_PE), A("3С"));
  EXPECT_EQ(qz::Value(groups[0].H_PE), A("3С"));
  EXPECT_EQ(groups[0].TIP_PE, 1);
  EXPECT_EQ(groups[0].LEN_PE, 30);
  EXPECT_EQ(qz::Value(groups[0].OUT_OF_OBSCURE_PE), 1);
  EXPECT_EQ(qz::Value(groups[1].G_PE), A("1С")) << "no hump name: the station's first hump";
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
}

// The cases cover nine wagons on a track for eight, an unknown track, hump and station, and a
// second group on a track the same lesson has just filled.
TEST_F(StockTest, WagonGroupErrorsStopTheStart) {
  struct Case {
    const char* lesson;
    const char* message;
  } cases[] = {
      {"g:4С,1\n{\n1,0,5\n2,0,5\n3,0,5\n4,0,5\n5,0,5\n6,0,5\n7,0,5\n8,0,5\n9,0,5\n}\n", "вместимостью 8"},
      {"g:9С,1\n{\n1,0,5\n}\n", "Не описан путь 9С"},
      {"g:1С'Другая,1\n{\n1,0,5\n}\n", "Не описана горка Другая"},
      {"g:1С,7\n{\n1,0,5\n}\n", "Неверный номер станции 7"},
      {"g:1С,1\n{\n1,0,5\n}\ng:1С,1\n{\n2,0,5\n}\n", "уже занят группой"},
  };
  Lesson("");
  LoadHumpYard();
  for (const Case& c : cases) {
    Lesson(c.lesson);
    // The lesson is read in a child process, so the units it places before the stop never reach
    // the parent, and one LoadHumpYard() serves all cases.
    EXPECT_EXIT(ReadInitialMovement(), StoppedWithoutRestart, OnConsole(c.message)) << c.lesson;
  }
}

TEST_F(StockTest, StationsFindTheirPanelExtensionByCodeAndRoles) {
  qz::ByteWriter w;
  w.U32(1);
  PutText(w, "Пульт Березино");
  PutNode(w, "12340", {});
  LoadPultExtTable(w.Take());
  EXPECT_TRUE(IsStationWithPultExt(1));
  EXPECT_FALSE(IsStationWithPultExt(2));
  // Stations count from 1, so 0 and 3 lie just outside the sample's two and must give false.
  EXPECT_FALSE(IsStationWithPultExt(0));
  EXPECT_FALSE(IsStationWithPultExt(3));
  PultExtEntry entry;
  EXPECT_TRUE(FindPultExtForStation(entry, 1, 515));
  EXPECT_EQ(entry.header, "Пульт Березино");
  EXPECT_FALSE(FindPultExtForStation(entry, 1, 2));
  // The table belongs to the process, not to the fixture, and would otherwise still be filled in
  // the tests that follow.
  LoadPultExtTable({});
}

// A file that does not exist and a setting that is not there are both ordinary: no unit, no error
// file.
TEST_F(StockTest, NoFileNoUnits) {
  UseSettings(StoreSettings() + "[вводные]\r\nфайл_поезда=" + (dir_ / "none.txt").string() + "\r\n");
  ReadInitialMovement();
  UseSettings(StoreSettings());
  ReadInitialMovement();
  EXPECT_EQ(recstore::FirstRecord(recstore::PE_REC), recstore::kEnd);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dvig.err"));
}

TEST_F(StockTest, DuplicateWagonIsASoftErrorThatStopsAfterTheFile) {
  const std::string path = Lesson(
      "m:5,40,station,IП,1\r\n{\r\n*77,ЧМЭ2,мн,ТЧ1,ОК\r\n1234,0,50\r\n1234,0,60\r\n+999,3,l,4/5\r\n}\r\n");
  g_restartMarker = (dir_ / "restarted").string();
  EXPECT_EXIT(
      {
        ArmRestartToMark();
        ReadInitialMovement();
      },
      StoppedWithoutRestart, OnConsole("! См. файл dvig.err"));
  // Both errors are in the file, so reading went on after the first. The +999 line is the sixth of
  // the lesson, counting the header and the brace.
  EXPECT_EQ(DvigErr(),
            "Уже есть вагон с таким номером! Вагон № 00001234\n"
            "Ошибка: Отсутствует описание вагона! Вагон № 00000999 Строка 6 \n");
  EXPECT_FALSE(std::filesystem::exists(g_restartMarker));
}

// Unlike the soft errors above, each of these ends the start at once. The console must carry the
// reason, and dvig.err the text of the line that caused it.
TEST_F(StockTest, HardErrorsStopWithTheirLineInDvigErr) {
  struct Case {
    const char* lesson;
    const char* message;  // in the stop's text
    const char* line;     // in dvig.err
  } cases[] = {
      {"p:2001,1234-56-5678,0,0,station,3П,1\n{\n1,0,5\n}\n", "скорость поезда номер 2001", "p:2001,1234-56-5678,0,0"},
      {"p:2,1234-56-5678,0,60,move,IП,1\n{\n1,0,5\n}\n", "не может двигаться без локомотива", "p:2,1234"},
      {"m:5,40,station,IП,1\n{\n1,0,5,0,0,0,0,0,0,0,0,0,0,0,0,20,ПримечаниеДлиннее20x\n}\n", "длиннее 19",
       "ПримечаниеДлиннее20x"},
      {"m:5,40,station,IП,1\n{\n1,0,500\n}\n", "NETTO", "1,0,500"},
      {"m:5,40,station,IП,1\n{\n1,0,5\n", "должно завершаться", ""},
      {"m:5,40,station,IП,1\n1,0,5\n", "нет ни вагонов ни локомотива", "1,0,5"},
      {"m:5,40,station,ХП,1\n{\n1,0,5\n}\n", "Нет УП ХП ст.1", "m:5"},
      {"m:5,40,station,Ч2П,1\n{\n1,0,5\n}\n", "должна быть на станции", "m:5"},
      {"p:2001,1234-5-5678,0,60,station,3П,1\n{\n1,0,5\n}\n", "Неверный индекс поезда номер 2001", "p:2001"},
      {"p:2001,1234-56-5678,0,60,when-is-this-a-very-long-time,3П,1\n{\n1,0,5\n}\n", "длиннее 25", "p:2001"},
      {"p:2001,1234-56-5678,0,60,01.01.2000-10:00:00,Ч1П'2,1\n{\n1,0,5\n}\n", "больше чем на час", "p:2001"},
      {"p:2001,1234-56-5678,ДТ/ABCD,60,station,3П,1\n{\n1,0,5\n}\n", "нет символа Н", "p:2001"},
  };
  for (const Case& c : cases) {
    // The child writes dvig.err into the folder all cases share, so a file left by the case before
    // could satisfy the check below.
    std::filesystem::remove(dir_ / "dvig.err");
    Lesson(c.lesson);
    g_restartMarker = (dir_ / "restarted").string();
    EXPECT_EXIT(
        {
          ArmRestartToMark();
          ReadInitialMovement();
        },
        StoppedWithoutRestart, OnConsole(c.message))
        << c.lesson;
    // An empty expected line is found in any text, so for the lesson without its closing brace
    // only the console message decides.
    EXPECT_NE(DvigErr().find(c.line), std::string::npos) << c.lesson << "\n" << DvigErr();
    // The reader's report carries Windows line ends; the file keeps LF alone.
    EXPECT_EQ(DvigErr().find('\r'), std::string::npos) << c.lesson;
    EXPECT_FALSE(std::filesystem::exists(g_restartMarker));
  }
}

TEST_F(StockTest, TheSampleLessonPlacesItsUnits) {
  // The clock has to be started before the file is read, because the times of waiting units are
  // counted from this second.
  const int32_t start = StartLessonClock();
  ReadInitialMovementFile((std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dvig.err"));
  CPe through = Unit(2);
  EXPECT_EQ(qz::Value(through.G_PE), A("Ч2П"));
  EXPECT_EQ(qz::Value(through.SG_PE), A("Ч3П")) << "an even train runs towards Березино";
  EXPECT_EQ(qz::Value(through.PG_PE), A("Ч1П'2")) << "the section behind the head";
  EXPECT_EQ(qz::Value(through.PH_PE), A("Ч1П'2"));
  EXPECT_TRUE(through.IsMoving());
  CPe freight = Unit(2001);
  EXPECT_EQ(qz::Value(freight.G_PE), A("4П"));
  EXPECT_FALSE(freight.IsMoving());
  CPe shunting = Unit(51);
  EXPECT_EQ(shunting.TIP_PE, 1);
  EXPECT_EQ(qz::Value(shunting.G_PE), A("В7П")) << "on the lead-in of the depot";
  for (const char* section : {"Ч2П", "4П", "В7П"}) EXPECT_EQ(Live(A(section)) & 1, 1) << section;
  // The group of wagons waits outside the lead-in В5П of the dead end for
  // its moment, half a minute after the start.
  CPe wagons = Unit(52);
  EXPECT_EQ(qz::Value(wagons.G_PE), 0u);
  EXPECT_EQ(qz::Value(wagons.SG_PE), A("В5П"));
  EXPECT_EQ(qz::Value(wagons.TIMEG_PE), start + 30);
  EXPECT_EQ(wagons.MemberCount(true), 3);
  // A unit that waits outside must not occupy the section it will enter: SG_PE names В5П while its
  // occupied bit stays clear.
  EXPECT_EQ(Live(A("В5П")) & 1, 0);
  // The shunting locomotive 53 stands on the hump's lead-in 6П behind its
  // three wagons, waiting for their sorting ways.
  CPe hump = Unit(53);
  EXPECT_EQ(hump.TIP_PE, 1);
  EXPECT_EQ(qz::Value(hump.G_PE), A("6П"));
  EXPECT_FALSE(hump.IsMoving());
  EXPECT_EQ(hump.MemberCount(true), 3);
  // Members() includes the locomotive, MemberCount(true) does not: 3 wagons + 1 = 4.
  EXPECT_EQ(hump.Members().size(), 4u);
  EXPECT_EQ(Live(A("6П")) & 1, 1);
}

}  // namespace
