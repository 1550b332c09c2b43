// The information centre's messages arriving through the outside exchange:
// reading a train-operation frame field by field, the unit number's
// checkpoint code, and a frame for a unit of the simulation giving the
// unit and its train-graph thread the train data, with the test log.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ctime>
#include <string>

#include "Dspr/Ap70Exchange.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyInfoCentre.h"
#include "Spy/SpyInfoCentreReports.h"
#include "Spy/SpyActions.h"
#include "Spy/SpySignals.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
#include "recstore/schema.h"
#include "spy_sample.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

using F = InfoCentreField;

constexpr const char* kFrame =
    "(:004 05 12340 01 01091430 02/04 12330:2002 0001 002 0003 057 03150 1234 1 4 0100663312:)";

TEST(InfoCentreFrame, AnOperationFrameIsReadFieldByField) {
  InfoCentreOperation op;
  F failed = F::kFrame;
  ASSERT_TRUE(ReadInfoCentreOperation(kFrame, op, failed));
  EXPECT_FALSE(op.frame333);
  EXPECT_EQ(op.sender, 5);
  EXPECT_EQ(op.station, 12340);
  EXPECT_EQ(op.operation, 1);
  EXPECT_STREQ(op.time, "01091430");
  EXPECT_EQ(op.coordinateB, 2);
  EXPECT_EQ(op.coordinateC, 4);
  EXPECT_EQ(op.neighbours[0], 12330);
  EXPECT_EQ(op.neighbours[1], 0);
  EXPECT_EQ(op.number, 2002);
  EXPECT_STREQ(op.index, "0001 002 0003");
  EXPECT_EQ(op.length, 57);
  EXPECT_EQ(op.mass, 3150);
  EXPECT_STREQ(op.mark, "1234");
  EXPECT_EQ(op.flag, 1);
  EXPECT_EQ(op.category, 4);
  EXPECT_EQ(op.unitNumber, 100663312u);
  EXPECT_EQ(op.PackedFlags(), 8 | 1 | 2 | 4);
  EXPECT_EQ(InfoCentreFrameNumber(kFrame), "004");

  // A passing train names both neighbours; a 333 frame, an empty index and
  // a two-digit flag and category.
  const std::string passing = "(:333 05 12340 54 01091430 02/04 12330+12350:0002 " + std::string(13, ' ') +
                              " 000 00000 0000 10 12 0000000000:)";
  ASSERT_TRUE(ReadInfoCentreOperation(passing, op, failed));
  EXPECT_TRUE(op.frame333);
  EXPECT_EQ(op.neighbours[1], 12350);
  EXPECT_STREQ(op.index, "             ");
  EXPECT_EQ(op.flag, 10);
  EXPECT_EQ(op.category, 12);
  EXPECT_EQ(op.unitNumber, 0u);
  EXPECT_EQ(op.PackedFlags(), 1);
}

// An operation without a unit of the simulation is the train graph's
// station signal: the kind and approach stations by the operation code, the
// time in the year of the game, the coordinate as park and way.
TEST(InfoCentreFrame, AnOperationWithoutAUnitIsAStationSignal) {
  struct tm base {};
  base.tm_year = 126;
  base.tm_mon = 2;
  base.tm_mday = 5;
  base.tm_isdst = -1;
  const time_t now = std::mktime(&base);
  struct tm expect = base;
  expect.tm_mon = 8;
  expect.tm_mday = 1;
  expect.tm_hour = 14;
  expect.tm_min = 30;
  expect.tm_isdst = -1;
  const int32_t when = static_cast<int32_t>(std::mktime(&expect));
  struct Case {
    int32_t code;
    const char* time;
    bool signal;
    int32_t operation, from, to;
  } cases[] = {
      {1, "01091430", true, ha_STOP, 12330, 0},     {51, "01091430", true, ha_STOP, 12330, 0},
      {2, "01091430", true, ha_START, 0, 12330},    {3, "01091430", true, ha_START, 0, 12330},
      {4, "01091430", true, ha_THROUGH, 12330, 12350}, {61, "01091430", true, ha_THROUGH, 12330, 12350},
      {5, "01091430", true, ha_DISFORM, 12330, 0},  {6, "01091430", true, ha_CHANGED, 12330, 0},
      {7, "01091430", false, 0, 0, 0},              {49, "01091430", false, 0, 0, 0},
      {1, "32091430", false, 0, 0, 0},              {1, "01132430", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    InfoCentreOperation op;
    op.station = 12340;
    op.operation = c.code;
    std::strcpy(op.time, c.time);
    op.coordinateB = 2;
    op.coordinateC = 4;
    op.neighbours[0] = 12330;
    op.neighbours[1] = c.to == 12350 ? 12350 : 0;
    op.number = 2002;
    std::strcpy(op.index, "0001 002 0003");
    std::strcpy(op.mark, "1234");
    HemIdentSignal s;
    ASSERT_EQ(InfoCentreSignal(op, "a0000001.dnc", now, s), c.signal);
    if (!c.signal) continue;
    EXPECT_EQ(s.operation, c.operation);
    EXPECT_EQ(s.fromStation, c.from);
    EXPECT_EQ(s.toStation, c.to);
    EXPECT_EQ(s.time, when);
    EXPECT_EQ(s.station, 12340);
    EXPECT_EQ(s.park, 2);
    EXPECT_EQ(s.way, 4);
    EXPECT_EQ(qz::Value(s.ident.numberTrain), 2002);
    EXPECT_STREQ(s.ident.index, "0001 002 0003");
    EXPECT_STREQ(s.ident.file_1042, "a0000001.dnc");
    EXPECT_EQ(qz::Value(s.ident.QZD), 8);
  }
}

TEST(InfoCentreFrame, TheFirstWrongFieldNamesTheRefusal) {
  const std::string good = kFrame;
  const auto with = [&good](size_t at, size_t count, const std::string& instead) {
    return std::string(good).replace(at, count, instead);
  };
  struct Case {
    std::string frame;
    F failed;
  } cases[] = {
      {"", F::kFrame},
      {with(2, 3, "003"), F::kFrame},
      {with(6, 2, "5 "), F::kSender},
      {with(9, 5, "1234X"), F::kStation},
      {with(15, 2, "4 "), F::kOperation},
      {with(15, 2, "04"), F::kNeighbour},  // a passing train without its second neighbour
      {with(38, 1, "+12350:"), F::kNeighbour},  // a second neighbour for a stop
      {with(18, 8, "0109143"), F::kTime},
      {with(27, 5, "02-04"), F::kCoordinate},
      {with(39, 4, "20O2"), F::kNumber},
      {with(44, 13, "0001-002-0003"), F::kIndex},
      {with(58, 3, "57 "), F::kLength},
      {with(62, 5, "3150 "), F::kMass},
      {with(68, 4, "12:4"), F::kMark},
      {with(73, 1, "123"), F::kFlag},
      {with(75, 1, ""), F::kCategory},
      {with(77, 10, "9999999999"), F::kUnit},  // beyond 32 bits
      {with(77, 11, "01006633120:"), F::kUnit},
  };
  for (const Case& c : cases) {
    InfoCentreOperation op;
    F failed = F::kFrame;
    EXPECT_FALSE(ReadInfoCentreOperation(c.frame, op, failed)) << c.frame;
    EXPECT_EQ(failed, c.failed) << c.frame;
  }
  // Every cut of the frame is refused.
  for (size_t n = 0; n + 2 < good.size(); ++n) {
    InfoCentreOperation op;
    F failed = F::kFrame;
    EXPECT_FALSE(ReadInfoCentreOperation(std::string_view(good).substr(0, n), op, failed)) << n;
  }
}

constexpr const char* kList =
    "(:003 05 01091430 12340+12330:\n"
    "0050331664 02/04 2002 0001 002 0003 057 03150 1234 1 4:\n"
    "0000000000 00/03 A001               000 00000 0000 0 0\n"
    ")";

TEST(InfoCentreFrame, ATrainListIsReadWholeOrNotAtAll) {
  InfoCentreTrainList list;
  ASSERT_TRUE(ReadInfoCentreTrainList(kList, list));
  EXPECT_EQ(list.sender, 5);
  EXPECT_STREQ(list.time, "01091430");
  EXPECT_EQ(list.station, 12340);
  EXPECT_EQ(list.secondCode, 12330);
  ASSERT_EQ(list.entries.size(), 2u);
  const InfoCentreListEntry& e = list.entries[0];
  EXPECT_EQ(e.unitNumber, 50331664u);
  EXPECT_EQ(e.coordinateB, 2);
  EXPECT_EQ(e.coordinateC, 4);
  EXPECT_TRUE(e.IsNumber());
  EXPECT_STREQ(e.kind, "2002");
  EXPECT_STREQ(e.index, "0001 002 0003");
  EXPECT_EQ(e.category, 4);
  EXPECT_EQ(InfoCentrePackedFlags(e.mark, e.flag, e.category), 8 | 1 | 2 | 4);
  EXPECT_FALSE(list.entries[1].IsNumber());
  EXPECT_STREQ(list.entries[1].kind, "A001");
  EXPECT_TRUE(ReadInfoCentreTrainList("(:003 05 01091430 12340 00000:)", list)) << "no entries";
  EXPECT_TRUE(list.entries.empty());

  const std::string good = kList;
  const auto with = [&good](size_t at, size_t count, const std::string& instead) {
    return std::string(good).replace(at, count, instead);
  };
  const std::string refused[] = {
      with(2, 3, "004"),             // another frame
      with(23, 1, "-"),              // the codes' separator
      with(48, 4, "A005"),           // no kind
      with(48, 4, "20A2"),           // a number with a letter
      with(53, 13, "0001-002-0003"), // the index
      with(84, 1, "123"),             // a category of three digits
      good.substr(0, good.size() - 1),  // no end of the list
  };
  for (const std::string& frame : refused) {
    EXPECT_FALSE(ReadInfoCentreTrainList(frame, list)) << frame;
    EXPECT_TRUE(list.entries.empty()) << frame;
  }
  for (size_t n = 0; n + 1 < good.size(); ++n)
    EXPECT_FALSE(ReadInfoCentreTrainList(std::string_view(good).substr(0, n), list)) << n;
}

// The sample's model with the exchange on a catalogue of the test's own and
// unit 2's thread started by a stop on IIП.
class InfoCentreTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    LoadLanguage(25);
    catalogue_ = dir_.path() / "exchange";
    std::filesystem::create_directories(catalogue_);
    std::string settings = testsupport::ReadFile(ProfileFilePath());
    Insert(settings, "[настройка]\r\n",
           std::string("вариант_АП70=") + ResourceText(kTextAp70VariantFiles).narrow + "\r\nкаталог_АП70=" +
               catalogue_.string() + "\r\n");
    // The sample's [ИВЦ] gives "КПП" 5.
    testsupport::WriteFile(ProfileFilePath(), settings);
    ASSERT_TRUE(ProfileSetFile(ProfileFilePath().c_str()));
    Ap70Init();
    InstallModelHooks();
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
    HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
    ASSERT_GE(HEM_global().vReal.IndexOfPe(static_cast<int32_t>(unit_)), 0);
    GameClock::Instance().Set(kTen + 10, 0);
  }
  static void Insert(std::string& text, const std::string& header, const std::string& lines) {
    const size_t at = text.find(header);
    ASSERT_NE(at, std::string::npos) << header;
    text.insert(at + header.size(), lines);
  }
  // The unit's number in the frames: its address with the checkpoint code 5
  // in the top byte.
  uint32_t UnitNumber() const { return unit_ ^ (5u << 24); }
  std::string Frame(int operation, uint32_t unitNumber) const {
    char frame[160];
    std::snprintf(frame, sizeof frame,
                  "(:004 05 12340 %02d 01091430 02/04 12330:2002 0001 002 0003 057 03150 1234 1 4 %010u:)", operation,
                  unitNumber);
    return frame;
  }
  void Drop(const std::string& name, const std::string& text) const {
    testsupport::WriteFile(catalogue_ / name, text);
  }
  std::string TestLog() const { return testsupport::ReadFile(dir_.path() / "model" / "protocols" / "test.dwc"); }
  const HemThread& Thread() const {
    return *HEM_global().vReal.At(HEM_global().vReal.IndexOfPe(static_cast<int32_t>(unit_)));
  }
  recstore::PeRec Record() const {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit_));
    return u.Image();
  }
  std::string OutgoingTexts() const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(catalogue_))
      if (e.path().extension() == ".DK") all += testsupport::ReadFile(e.path());
    return all;
  }

  // The section shows occupied and the observers know no unit for it.
  static void OccupiedWithoutUnit(recstore::DbAddr section) {
    const auto index = static_cast<size_t>(Index(section));
    ModelMemory::Instance().StateView()[index] = 1;
    SpyStatusAt(static_cast<uint32_t>(index))->status = kSpyLz;
  }
  // The units whose head or tail stands on the object, in record order.
  static std::vector<recstore::PeRec> UnitsOn(recstore::DbAddr object) {
    std::vector<recstore::PeRec> units;
    for (int status = recstore::FirstRecord(recstore::PE_REC); status == recstore::kOk;
         status = recstore::NextRecord(recstore::PE_REC)) {
      recstore::PeRec r{};
      if (recstore::ReadRecord(r) != recstore::kOk) continue;
      if (qz::Value(r.G_PE) == object || qz::Value(r.H_PE) == object) units.push_back(r);
    }
    return units;
  }
  static std::string IndexOf(const recstore::PeRec& r) { return std::string(r.INDEX_PE, strnlen(r.INDEX_PE, sizeof r.INDEX_PE)); }

  std::filesystem::path catalogue_;
};

TEST_F(InfoCentreTest, AnOperationForAUnitGivesItAndItsThreadTheTrainData) {
  Drop("1.DNC", Frame(1, UnitNumber()));
  SpyInfoCentreReceive();
  EXPECT_FALSE(std::filesystem::exists(catalogue_ / "1.DNC"));

  const recstore::PeRec r = Record();
  EXPECT_EQ(qz::Value(r.NOMER_PE), 2002);
  EXPECT_EQ(r.TIP_PE, 0);
  EXPECT_EQ(std::string(r.INDEX_PE, strnlen(r.INDEX_PE, sizeof r.INDEX_PE)), "0001 002 0003");
  EXPECT_EQ(qz::Value(r.LEN_PE), 57);
  EXPECT_EQ(qz::Value(r.MASSA_PE), 3150);
  EXPECT_EQ(recstore::MarkedTextFlags(r.LITER_PE), 8 | 1 | 2 | 4);
  EXPECT_EQ(std::string(r.LITER_PE + 1, strnlen(r.LITER_PE + 1, sizeof r.LITER_PE - 1)), "1234");

  // The graph's thread of the unit takes the number and tells the outside.
  EXPECT_EQ(qz::Value(Thread().ident.numberTrain), 2002);
  EXPECT_NE(OutgoingTexts().find("numberTrainOld=0002\r\n"), std::string::npos) << OutgoingTexts();
  EXPECT_NE(OutgoingTexts().find("numberTrain=2002\r\n"), std::string::npos) << OutgoingTexts();

  const std::string log = TestLog();
  EXPECT_EQ(log.rfind("@02.09.24 10:00>", 0), 0u) << log;
  EXPECT_NE(log.find(Frame(1, UnitNumber()) + "\n"), std::string::npos) << log;
}

// A stop reported without a unit of the simulation is a station signal:
// it waits in the graph's queue, finds the sample train's thread standing
// at that station, and is applied once its deadline passes. Березино's way
// table holds its siding 7'1 alone, so the train's IIП is no way of it and
// the small station takes the signal without its park and way; a station
// without a known way takes none.
TEST_F(InfoCentreTest, AnOperationWithoutAUnitWaitsForTheThreadAtItsStation) {
  const HemThread& t = Thread();
  ASSERT_GT(t.fact, 0);
  const HemEvent stop = t.ArrayBody[t.fact - 1];
  char index[14];
  std::snprintf(index, sizeof index, "%-13.13s", t.ident.index);
  char frame[160];
  std::snprintf(frame, sizeof frame,
                "(:004 05 %05d 01 02091000 %02d/%02d 00000:%04d %s 057 03150 0000 0 0 0000000000:)",
                stop.ESR, stop.Park, stop.Waynum, qz::Value(t.ident.numberTrain), index);
  HemIdentQueue().clear();
  Drop("1.DNC", frame);
  SpyInfoCentreReceive();
  ASSERT_EQ(HemIdentQueue().size(), 1u) << frame;
  const HemIdentRequest& r = HemIdentQueue()[0];
  EXPECT_EQ(r.signal.station, stop.ESR);
  EXPECT_EQ(r.signal.operation, int32_t(ha_STOP));
  EXPECT_EQ(r.signal.park, 0);
  EXPECT_EQ(r.signal.way, 0);
  GameClock::Instance().Set(kTen + 200, 0);
  HemIdentifyPending(-1);
  EXPECT_EQ(HemIdentQueue()[0].candidate, t.ThId);
  EXPECT_EQ(HemIdentQueue()[0].best, 0) << "the same train matches exactly";
  EXPECT_EQ(HemIdentQueue()[0].done, 0);
  GameClock::Instance().Set(kTen + 700, 0);
  HemIdentifyPending(-1);
  ASSERT_EQ(HemIdentQueue().size(), 1u);
  EXPECT_EQ(HemIdentQueue()[0].done, 1);

  HEM_global().trackRows.clear();
  Drop("2.DNC", frame);
  GameClock::Instance().Set(kTen + 710, 0);
  SpyInfoCentreReceive();
  EXPECT_EQ(HemIdentQueue().size(), 1u);
}

// A signal that came as a reply file ("_7_7_7_" in its name) and finds no
// thread within ten minutes of its time waits an hour and a second: then
// it leaves the queue and the file of its name leaves the catalogue. A
// moment before, both stay.
TEST_F(InfoCentreTest, AnExpiredSignalDeletesTheReplyFileItCameFrom) {
  const std::string reply = "1_7_7_7_.DNC";
  const std::string frame =
      "(:004 05 12340 01 02091200 00/00 00000:4444 0001 002 0003 057 03150 0000 0 0 0000000000:)";
  HemIdentQueue().clear();
  Drop(reply, frame);
  SpyInfoCentreReceive();
  ASSERT_EQ(HemIdentQueue().size(), 1u);
  const int32_t time = HemIdentQueue()[0].signal.time;
  EXPECT_EQ(time, kTen + 7200);
  EXPECT_STREQ(HemIdentQueue()[0].signal.ident.file_1042, reply.c_str());
  // The outside system's reply of that name, kept until the request is done.
  Drop(reply, frame);
  for (const int32_t after : {3600, 3601}) {
    SCOPED_TRACE(after);
    GameClock::Instance().Set(time + after, 0);
    HemIdentifyPending(-1);
    const bool expired = after == 3601;
    EXPECT_EQ(HemIdentQueue().empty(), expired);
    EXPECT_EQ(std::filesystem::exists(catalogue_ / reply), !expired);
  }
}

// Березино's siding 7'1 is the way table's way 7 of park 1; an operation
// that places a unit names it by the coordinate 01/07 and puts the centre's
// train there, and one naming no object of a known station places none.
TEST_F(InfoCentreTest, APlacingOperationPutsTheCentresTrainOnTheNamedWay) {
  const recstore::DbAddr siding = Section("7'1");
  ASSERT_NE(siding, 0u);
  const std::vector<HemTrackRow>& ways = HEM_global().trackRows;
  ASSERT_EQ(ways.size(), 1u);
  EXPECT_EQ(ways[0].station, 12340);
  EXPECT_EQ(ways[0].park, 1);
  EXPECT_EQ(ways[0].way, 7);

  OccupiedWithoutUnit(siding);
  const auto frame = [](int operation, int station, const char* coordinate, int number) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "(:004 05 %05d %02d 02091000 %s 12330:%04d 0001 002 0003 057 03150 1234 1 4 0000000000:)", station,
                  operation, coordinate, number);
    return std::string(text);
  };
  struct Case {
    const char* what;
    std::string frame;
  } nothing[] = {
      {"no object 8'1 at the station", frame(7, 12340, "01/08", 2003)},
      {"a station code of no station", frame(9, 99999, "01/07", 2003)},
      {"a stop is a signal, no placing", frame(1, 12340, "01/07", 2003)},
  };
  int n = 0;
  for (const Case& c : nothing) {
    Drop(std::to_string(++n) + ".DNC", c.frame);
    GameClock::Instance().Set(kTen + 10 + 3 * n, 0);
    SpyInfoCentreReceive();
    EXPECT_TRUE(UnitsOn(siding).empty()) << c.what;
  }

  Drop("placed.DNC", frame(57, 12340, "01/07", 2003));
  GameClock::Instance().Set(kTen + 30, 0);
  SpyInfoCentreReceive();
  const std::vector<recstore::PeRec> placed = UnitsOn(siding);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(qz::Value(placed[0].NOMER_PE), 2003);
  EXPECT_EQ(IndexOf(placed[0]), "0001 002 0003");
  EXPECT_EQ(recstore::MarkedTextFlags(placed[0].LITER_PE), 8 | 1 | 2 | 4);
  EXPECT_EQ(recstore::UnpackMarkedText(placed[0].LITER_PE), "1234");
  EXPECT_NE(placed[0].TIP_PE, 7) << "no unit of the simulation was renamed";
  EXPECT_EQ(qz::Value(Record().NOMER_PE), 2) << "the sample's unit keeps its number";
}

// A request names its station or span by keys of [ИВЦ]; the reply lists
// the units on the span's approach sections in the order of their numbers
// and goes out with the request flag of the sender's "кпп_" key. The
// sample's Ч4П'3 leads to station 3 (12330); the haul between Березино and
// Озёрная holds a unit on its last section Ч1П'2, whose name gives the far
// station, and one on Н2П in its middle, which learns it from the haul's
// end. A station without units or occupied tracks gets the bare header; a
// key that names no station and a field of the wrong length get no reply.
TEST_F(InfoCentreTest, ARequestIsAnsweredWithTheUnitsOfTheSpanInNumberOrder) {
  ASSERT_TRUE(ProfileWriteString("ИВЦ", "12340", "1"));
  ASSERT_TRUE(ProfileWriteString("ИВЦ", "12350", "2"));
  ASSERT_TRUE(ProfileWriteString("ИВЦ", "12330", "3"));
  ASSERT_TRUE(ProfileWriteString("ИВЦ", "кпп_07", "3"));
  const recstore::DbAddr locomotive = PlaceUnit({.number = 5000, .kind = 7, .on = Section("Ч4П'3")});
  const recstore::DbAddr train = PlaceUnit({.number = 3001, .on = Section("Ч4П'3")});
  const recstore::DbAddr farEnd = PlaceUnit({.number = 3002, .on = Section("Ч1П'2")});
  const recstore::DbAddr middle = PlaceUnit({.number = 3003, .on = Section("Н2П")});
  ASSERT_NE(farEnd, 0u);
  ASSERT_NE(middle, 0u);
  ASSERT_NE(locomotive, 0u);
  ASSERT_NE(train, 0u);
  {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(train));
    std::strcpy(u.Edit().INDEX_PE, "0001 002 0003");
    u.MarkChanged();
    ASSERT_TRUE(u.WriteBack());
  }
  const auto replies = [this] {
    std::vector<std::string> texts;
    for (const auto& e : std::filesystem::directory_iterator(catalogue_))
      if (e.path().extension() == ".DKZ") texts.push_back(testsupport::ReadFile(e.path()));
    for (const auto& e : std::filesystem::directory_iterator(catalogue_))
      if (e.path().extension() == ".DKZ") std::filesystem::remove(e.path());
    return texts;
  };
  char span[200];
  std::snprintf(span, sizeof span,
                "(:002 05 02091000 12340 12330:%010u 03/00 3001 0001 002 0003.%010u 03/00 A001 0000 000 0000:)",
                train ^ (5u << 24), locomotive ^ (5u << 24));
  char haul[200];
  std::snprintf(haul, sizeof haul,
                "(:002 05 02091000 12340 12350:%010u 02/00 3002 0000 000 0000.%010u 01/00 3003 0000 000 0000:)",
                farEnd ^ (5u << 24), middle ^ (5u << 24));
  struct Case {
    const char* what;
    const char* request;
    std::vector<std::string> reply;
  } cases[] = {
      {"the span", "(:001 07 02090959 12340 12330:)", {span}},
      {"the span named the other way", "(:001 07 02090959 12330 12340:)",
       {std::string(span).replace(18, 11, "12330 12340")}},
      {"the haul to Озёрная", "(:001 07 02090959 12340 12350:)", {haul}},
      {"the haul named from Озёрная", "(:001 07 02090959 12350 12340:)",
       {std::string(haul).replace(18, 11, "12350 12340")}},
      {"a span no approach leads to", "(:001 07 02090959 12350 12330:)", {"(:002 05 02091000 12350 12330:)"}},
      {"Озёрная, empty", "(:001 07 02090959 12350 00000:)", {"(:002 05 02091000 12350 00000:)"}},
      {"a key naming no station", "(:001 07 02090959 99999 00000:)", {}},
      {"a short time", "(:001 07 0209095 12340 12350:)", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Drop(std::to_string(++n) + ".DNC", c.request);
    GameClock::Instance().Set(kTen + 10 + 3 * n, 0);
    SpyInfoCentreReceive();
    EXPECT_EQ(replies(), c.reply) << c.what;
    EXPECT_FALSE(std::filesystem::exists(catalogue_ / (std::to_string(n) + ".DNC"))) << c.what;
  }
}

// Operation 7 naming a unit of the simulation gives it the train data and
// places the centre's train on the named way as well.
TEST_F(InfoCentreTest, OperationSevenForAUnitAlsoPlacesOneOnTheNamedWay) {
  const recstore::DbAddr siding = Section("7'1");
  OccupiedWithoutUnit(siding);
  char frame[160];
  std::snprintf(frame, sizeof frame,
                "(:004 05 12340 07 02091000 01/07 12330:2003 0001 002 0003 057 03150 1234 1 4 %010u:)", UnitNumber());
  Drop("1.DNC", frame);
  SpyInfoCentreReceive();
  EXPECT_EQ(qz::Value(Record().NOMER_PE), 2003);
  const std::vector<recstore::PeRec> placed = UnitsOn(siding);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(qz::Value(placed[0].NOMER_PE), 2003);
}

TEST_F(InfoCentreTest, ARefusedFrameIsLoggedWithItsFieldAndChangesNoUnit) {
  struct Case {
    const char* what;
    std::string frame;
    F failed;
  } cases[] = {
      {"a unit may not be placed beside itself", Frame(8, UnitNumber()), F::kOperation},
      {"an operation outside the table", Frame(77, UnitNumber()), F::kOperation},
      {"a cut frame", Frame(1, UnitNumber()).substr(0, 40), F::kNumber},
  };
  int n = 0;
  for (const Case& c : cases) {
    Drop(std::to_string(++n) + ".DNC", c.frame);
    // The catalogue rests 3 game seconds after each empty look.
    GameClock::Instance().Set(kTen + 10 + 3 * n, 0);
    SpyInfoCentreReceive();
    const std::string refusal = std::string(ResourceText(kTextInfoCentreFieldFirst + uint32_t(c.failed)).narrow);
    ASSERT_FALSE(refusal.empty());
    EXPECT_NE(TestLog().find(c.frame + "\n@02.09.24 10:00>" + refusal + "\n\n"), std::string::npos)
        << c.what << "\n" << TestLog();
  }
  EXPECT_EQ(qz::Value(Record().NOMER_PE), 2);
  EXPECT_EQ(qz::Value(Thread().ident.numberTrain), 2);
}

TEST_F(InfoCentreTest, ATrainListGivesAListedUnitItsNumberAndIgnoresWhatIsNoUnit) {
  char list[300];
  std::snprintf(list, sizeof list,
                "(:003 05 01091430 12340 00000:\n"
                "%010u 02/04 2002 0001 002 0003 057 03150 1234 1 4:\n"
                "%010u 02/04 3001 0001 002 0003 057 03150 1234 1 4:\n"
                "0000000000 00/03 A001               000 00000 0000 0 0\n)",
                UnitNumber(), track_ ^ (5u << 24));
  OccupiedWithoutUnit(Section("3П"));
  Drop("1.DNC", list);
  SpyInfoCentreReceive();
  const recstore::PeRec r = Record();
  EXPECT_EQ(qz::Value(r.NOMER_PE), 2002);
  EXPECT_EQ(r.TIP_PE, 0);
  EXPECT_EQ(std::string(r.INDEX_PE, strnlen(r.INDEX_PE, sizeof r.INDEX_PE)), "0001 002 0003");
  EXPECT_EQ(qz::Value(Thread().ident.numberTrain), 2002);
  // The entry without a unit puts the centre's locomotive on Березино's
  // 3П, the track of number 3.
  const std::vector<recstore::PeRec> placed = UnitsOn(Section("3П"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(qz::Value(placed[0].NOMER_PE), 0);
  EXPECT_EQ(HEM_global().vReal.IndexOfPe(static_cast<int32_t>(track_)), -1) << "the section's address names no unit";

  // "A002": the centre knows no train there, and the unit is forgotten
  // (with field equipment, where the observers own the units' records).
  SetExchangeMode(Exchange::Field);
  std::snprintf(list, sizeof list, "(:003 05 01091430 12340 00000:%010u 02/04 A002               000 00000 0000 0 0:)",
                UnitNumber());
  Drop("2.DNC", list);
  GameClock::Instance().Set(kTen + 20, 0);
  SpyInfoCentreReceive();
  SpyUnitRecord u;
  EXPECT_FALSE(u.Read(unit_));
}

TEST_F(InfoCentreTest, AUnitNumberOfAnotherCheckpointCodeNamesNoUnitAndTheLogSaysWhichCodeFits) {
  const uint32_t file = recstore::FindRecordInfo(recstore::PE_REC)->file;
  const uint32_t address = (file << 24) | 16;
  EXPECT_EQ(InfoCentreUnitAddress(address ^ (5u << 24)), address);
  EXPECT_EQ(InfoCentreUnitAddress(0), 0u);
  // A number made with code 7 decodes with 5 to another file.
  EXPECT_EQ(InfoCentreUnitAddress(address ^ (7u << 24)), 0u);
  const std::string err = testsupport::ReadFile(dir_.path() / "model" / "serious.err");
  EXPECT_NE(err.find("[ИВЦ] ключ КПП должен быть равен 7."), std::string::npos) << err;

  // Such a frame changes no unit.
  Drop("1.DNC", Frame(1, UnitNumber() ^ (2u << 24)));
  SpyInfoCentreReceive();
  EXPECT_EQ(qz::Value(Record().NOMER_PE), 2);
}

// The observers' own frames: the settings of the report keys, then every
// frame the exchange was given, by file name.
class InfoCentreReportTest : public InfoCentreTest {
 protected:
  void SetUp() override {
    InfoCentreTest::SetUp();
    if (HasFatalFailure()) return;
    // Березино's neighbour codes.
    Settings("1-2=12350\r\n1-3=12330\r\n");
  }
  // Sets keys of [ИВЦ] ("key=value\r\n" lines): a key the sample has gets
  // the new value, another is added.
  void Settings(const std::string& lines) {
    std::string settings = testsupport::ReadFile(ProfileFilePath());
    const std::string header = "[ИВЦ]\r\n";
    const size_t section = settings.find(header);
    ASSERT_NE(section, std::string::npos);
    for (size_t from = 0; from < lines.size();) {
      const size_t end = lines.find("\r\n", from);
      const std::string line = lines.substr(from, end - from);
      from = end + 2;
      const std::string key = "\r\n" + line.substr(0, line.find('=') + 1);
      const size_t at = settings.find(key, section);
      const size_t next = settings.find("\r\n[", section + header.size());
      if (at != std::string::npos && (next == std::string::npos || at < next))
        settings.replace(at + 2, settings.find("\r\n", at + 2) - at - 2, line);
      else
        settings.insert(section + header.size(), line + "\r\n");
    }
    testsupport::WriteFile(ProfileFilePath(), settings);
    ASSERT_TRUE(ProfileSetFile(ProfileFilePath().c_str()));
  }
  std::map<std::string, std::string> Sent() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(catalogue_))
      if (std::string text = testsupport::ReadFile(e.path()); text.starts_with("(:"))
        files[e.path().filename().string()] = text;
    return files;
  }
  static std::string Stamp(int32_t second) {
    const time_t t = second;
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%d%m%H%M", &parts);
    return text;
  }
  std::string Number() const {
    char text[16];
    std::snprintf(text, sizeof text, "%010u", UnitNumber());
    return text;
  }
  // Train 2 stood on IIП from its arrival from station 3 and left it
  // for station 2.
  recstore::PeRec Departed() const {
    recstore::PeRec r = Record();
    r.TIMEG_PE = kTen - 300;
    r.TIMEH_PE = kTen - 60;
    r.ARRIVAL_WAY_PE = track_;
    r.DEPARTURE_WAY_PE = track_;
    r.KODF_PE = 3;
    r.KODN_PE = 2;
    return r;
  }
};

TEST_F(InfoCentreReportTest, AnOperationReportCarriesItsTimeTrackAndNeighboursOnlyUnderTheStationsKey) {
  const recstore::PeRec r = Departed();
  const std::string tail = ":0002 0000 000 0000 000 00000 0000 0 00 " + Number() + ":)";
  const int32_t now = kTen + 10;
  // The sample's Березино (1) has its key on.
  struct Case {
    int op;
    std::string text;
  } cases[] = {
      {kInfoCentreArrival, "(:004 05 12340 51 " + Stamp(kTen - 300) + " 01/00 12330" + tail},
      {kInfoCentreDeparture, "(:004 05 12340 53 " + Stamp(kTen - 60) + " 01/00 12350" + tail},
      {kInfoCentrePassing, "(:004 05 12340 54 " + Stamp(kTen - 300) + " 01/00 12330+12350" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(InfoCentreReportText(c.op, r, unit_, 1, now), c.text) << c.op;
  // Without the station's key nothing is said; a neighbour without a key
  // is "00000".
  EXPECT_EQ(InfoCentreReportText(kInfoCentreDeparture, r, unit_, 2, now), "");
  recstore::PeRec far = r;
  far.KODN_PE = 7;
  far.TIMEH_PE = 0;
  EXPECT_EQ(InfoCentreReportText(kInfoCentreDeparture, far, unit_, 1, now),
            "(:004 05 12340 53 " + Stamp(now) + " 01/00 00000" + tail);
  // An index is sent with its non-digits blank.
  recstore::PeRec indexed = r;
  std::strcpy(indexed.INDEX_PE, "1234-567-8901");
  EXPECT_NE(InfoCentreReportText(kInfoCentreDeparture, indexed, unit_, 1, now).find(":0002 1234 567 8901 000 "),
            std::string::npos);
}

TEST_F(InfoCentreReportTest, AReportGoesToTheExchangeAndItsCopyUnderTheKeysPatternWithoutTheUnit) {
  Settings("операции_1=вкл," + (catalogue_ / "C%d.DKC").string() + "\r\n");
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  u.Edit() = Departed();
  SpyInfoCentreReport(kInfoCentreDeparture, u, unit_, 1);
  const std::map<std::string, std::string> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  const std::string text = "(:004 05 12340 53 " + Stamp(kTen - 60) + " 01/00 12350:0002 0000 000 0000 000 00000 0000 0 00 ";
  EXPECT_EQ(sent.begin()->second, text + Number() + ":)");
  EXPECT_EQ(sent.rbegin()->first.substr(0, 1), "C") << sent.rbegin()->first;
  EXPECT_EQ(sent.rbegin()->second, text + "0000000000:)");

  // Without the exchange nothing is sent, and tracking off says nothing.
  SpyTable().trackingOn = false;
  SpyInfoCentreReport(kInfoCentreDeparture, u, unit_, 1);
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(InfoCentreReportTest, TheHelloGoesOncePerIdentifierAndTheIndexQueryOnlyForAWellFormedIndex) {
  Settings("идентиф=1, 3\r\n");
  SpyInfoCentreHello();
  std::map<std::string, std::string> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& [name, text] : sent) EXPECT_EQ(text, "(:005 05 " + Stamp(kTen + 10) + ":04:)") << name;

  struct Case {
    const char* index;
    const char* text;
  } cases[] = {
      {"1234-567-8901", "(:007 12345678901:)"}, {"1234 567 8901", "(:007 12345678901:)"},
      {"1234/567_8901", "(:007 12345678901:)"}, {"1234-567-890", ""},
      {"123-4567-8901", ""},                    {"1234-567-890a", ""},
      {"12345678901ab", ""},                    {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InfoCentreIndexQueryText(c.index), c.text) << c.index;
  SpyInfoCentreIndexQuery("1234-567-8901");
  SpyInfoCentreIndexQuery("1234-567-890");
  sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  int queries = 0;
  for (const auto& [name, text] : sent) queries += text == "(:007 12345678901:)";
  EXPECT_EQ(queries, 1);
}

TEST_F(InfoCentreReportTest, AUnitsNumberCarriesTheCheckpointCodeInItsTopByte) {
  const uint32_t file = recstore::FindRecordInfo(recstore::PE_REC)->file;
  const uint32_t address = (file << 24) | 16;
  char text[16];
  std::snprintf(text, sizeof text, "%010u", InfoCentreUnitNumber(address));
  if (file == 3) EXPECT_STREQ(text, "0100663312");
  EXPECT_EQ(InfoCentreUnitAddress(InfoCentreUnitNumber(address)), address);
  EXPECT_EQ(InfoCentreUnitNumber(0), 0u);
  EXPECT_EQ(InfoCentreIndexText("", 16), "0000 000 0000");
}

TEST_F(InfoCentreReportTest, ThePausedPumpTakesNothingAndTheAwaitedAnswerIsHandedBackUndispatched) {
  const std::string answerName = "9" + Ap70ReplyMarker();
  Drop(answerName, "(:002 05 01091430 00002 00000:)");
  Drop("1.DNC", Frame(1, UnitNumber()));
  SpyInfoCentrePause(true);
  SpyInfoCentreReceive();
  EXPECT_TRUE(std::filesystem::exists(catalogue_ / answerName)) << "the paused pump takes nothing";
  EXPECT_TRUE(std::filesystem::exists(catalogue_ / "1.DNC"));
  std::string answer;
  ASSERT_TRUE(SpyInfoCentreAwaitAnswer(answer));
  EXPECT_EQ(answer, "(:002 05 01091430 00002 00000:)");
  EXPECT_FALSE(SpyInfoCentreAwaitAnswer(answer)) << "no other answer came";
  // The test's answer is not logged as a message of the centre.
  EXPECT_EQ(TestLog().find("(:002"), std::string::npos);
  // The centre's other message is dispatched on the way or by the pump once
  // it runs again.
  SpyInfoCentrePause(false);
  SpyInfoCentreReceive();
  EXPECT_EQ(qz::Value(Record().NOMER_PE), 2002);
}

// The signal watch on the sample: Березино's entry signal Ч of the approach
// Ч3П, the exit signal Ч2 of IIП and Н1 of IП. A numbered track carries a
// park number after an apostrophe, which the sample's tracks do not: the
// tests that need one give IП or IIП one.
class SignalWatchTest : public InfoCentreReportTest {
 protected:
  template <typename F>
  static void EditObject(recstore::DbAddr object, F edit) {
    recstore::ObjRec r{};
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(r), recstore::kOk);
    edit(r);
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(r), recstore::kOk);
  }
  static void Number(recstore::DbAddr track, const std::string& name) {
    EditObject(track, [&](recstore::ObjRec& r) {
      const std::string full = name + '\x01';
      std::memset(r.OBJNAME, 0, sizeof r.OBJNAME);
      std::memcpy(r.OBJNAME, full.data(), full.size());
    });
    ASSERT_TRUE(SpyIsNumberedTrack(track)) << name;
  }
  static int Change(recstore::DbAddr object, uint32_t newState, uint32_t oldState, bool defer = false) {
    const o_base e(object);
    return SpyProcessChange({object, newState, oldState, static_cast<uint8_t>(e.OBJTYPE), 0,
                             static_cast<uint32_t>(static_cast<int16_t>(e.HARD_POS))},
                            defer);
  }
  static int32_t StatusOf(recstore::DbAddr object) { return SpyStatusAt(static_cast<uint32_t>(Index(object)))->status; }
  std::vector<std::string> Frames() const {
    std::vector<std::string> frames;
    for (const auto& [name, text] : Sent()) frames.push_back(text);
    return frames;
  }
};

TEST_F(SignalWatchTest, ASignalOfNoSectionChangesNothingNotEvenItsStatus) {
  const recstore::DbAddr loose = o_base(std::string("Нп") + '\x02', true).Address();
  ASSERT_NE(loose, 0u);
  ASSERT_EQ(o_base(loose).MasterAddress(), 0u);
  SpyObjectStatus* s = SpyStatusAt(static_cast<uint32_t>(Index(loose)));
  ASSERT_NE(s, nullptr);
  *s = {kSpyLz, kTen - 5, 0, 0};
  SpySignalOpened(loose);
  SpySignalClosed(loose);
  EXPECT_EQ(s->status, kSpyLz);
  EXPECT_EQ(s->since, kTen - 5);
  EXPECT_EQ(SpySignalPartner(loose, 4), 0u);
}

TEST_F(SignalWatchTest, AnEntrySignalOpeningOnItsApproachSendsCodeNinetyWithTheTrackOfTheRoute) {
  Settings("П1=вкл\r\n");
  const recstore::DbAddr entry = Section("Ч");
  recstore::DbAddr owner = 0, faced = 0;
  SpySignalTarget(entry, &owner, &faced);
  ASSERT_EQ(owner, Section("Ч3П"));
  ASSERT_NE(faced, 0u);
  EXPECT_EQ(Change(entry, 1, 0), 0);
  EXPECT_EQ(StatusOf(entry), kSpySignalOpenedStatus);
  const std::string stamp = Stamp(kTen + 10);
  EXPECT_EQ(Frames(), std::vector<std::string>{"(:004 05 12340 90 " + stamp + " 00/00 12350:0000 0000 000 0000 0000000000:)"});

  // The route set from the approach over the switch section to IIП, now
  // a numbered track: the frame names it and train 2 is no train of the
  // approach.
  Number(track_, "IIП'1");
  std::vector<uint8_t>& state = ModelMemory::Instance().StateView();
  for (recstore::DbAddr previous = owner, current = faced; current != 0 && current != track_;) {
    state[static_cast<size_t>(Index(current))] = 2;
    const recstore::DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  state[static_cast<size_t>(Index(track_))] = 2;
  EXPECT_EQ(InfoCentreSignalReportText(kInfoCentreApproachOpened, owner, faced, 1, kTen + 10),
            "(:004 05 12340 90 " + stamp + " 01/00 12350:0000 0000 000 0000 0000000000:)");
  // Without the station's signal key nothing is said.
  EXPECT_EQ(InfoCentreSignalReportText(kInfoCentreApproachOpened, owner, faced, 2, kTen + 10), "");
}

TEST_F(SignalWatchTest, AClosingExitSignalRecordsAProvisionalStopOnlyWithItsMoment) {
  Settings("операции_1=вкл\r\n");
  Number(track_, "IIП'1");
  const recstore::DbAddr exit = Section("Ч2");
  recstore::DbAddr owner = 0, faced = 0;
  SpySignalTarget(exit, &owner, &faced);
  ASSERT_EQ(owner, track_);
  struct Case {
    int32_t moment;
    bool reported;
  } cases[] = {{0, false}, {kTen - 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    for (const auto& e : std::filesystem::directory_iterator(catalogue_)) std::filesystem::remove(e.path());
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(track_, faced, track_, faced);
    u.Edit().ARRIVAL_PE = 1;
    u.Edit().ARRIVAL_WAY_PE = track_;
    u.Edit().TIMEG_PE = c.moment;
    u.Edit().KODF_PE = 3;
    ASSERT_TRUE(u.WriteBack());
    // A train signal's closing waits while the pass defers.
    EXPECT_EQ(Change(exit, 0, 1, true), 10);
    EXPECT_EQ(Change(exit, 0, 1), 0);
    EXPECT_EQ(StatusOf(exit), kSpySignalClosedStatus);
    const recstore::PeRec r = Record();
    EXPECT_EQ(r.ARRIVAL_PE, 0);
    EXPECT_EQ(r.KODF_PE, 0);
    EXPECT_EQ(qz::Value(r.ARRIVAL_WAY_PE), c.reported ? 0u : track_);
    const std::vector<std::string> frames = Frames();
    ASSERT_EQ(frames.size(), c.reported ? 1u : 0u);
    if (c.reported) EXPECT_EQ(frames[0].substr(0, 18), "(:004 05 12340 51 ");
  }
}

TEST_F(SignalWatchTest, AStationSignalOpeningBeforeAnEmptyOccupiedTrackPlacesAUnitThere) {
  const recstore::DbAddr track = Section("IП"), exit = Section("Н1");
  Number(track, "IП'1");
  EditObject(exit, [](recstore::ObjRec& r) { r.OBJTYPE = 8; });
  OccupiedWithoutUnit(track);
  ASSERT_TRUE(UnitsOn(track).empty());
  EXPECT_EQ(Change(exit, 0x81, 0), 0);
  const std::vector<recstore::PeRec> units = UnitsOn(track);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(qz::Value(units[0].ADDOPEN_PE), track);
  EXPECT_EQ(qz::Value(units[0].TIMEOPEN_PE), kTen + 10);
  // The unit now there starts: the signal opening again marks it.
  EXPECT_EQ(Change(exit, 0x81, 0), 0);
  ASSERT_EQ(UnitsOn(track).size(), 1u);
  EXPECT_EQ(UnitsOn(track)[0].OSOTM_PE, 1);
  // Another change than 0 -> 0x81 is no opening of a signal of kind 8.
  SpyObjectStatus* s = SpyStatusAt(static_cast<uint32_t>(Index(exit)));
  s->status = kSpySw;
  EXPECT_EQ(Change(exit, 0x81, 0x01), 0);
  EXPECT_EQ(s->status, kSpySw);
}

}  // namespace
