// The rows of the approaching trains list: their order, their editing, and
// their fill and refresh from the approach queue of the sample model, with
// trains waiting outside the polygon at Ч1П'2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Dspr/SpanTable.h"
#include "Operator/ApproachTrainList.h"
#include "Operator/OperatorDialogs.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"
#include "placed_units.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

// A row of train `number` (also its address) on the approach `approach`.
ApproachTrainRecord Row(int32_t number, int32_t track, bool accepted, int32_t order, int32_t second,
                        int32_t approach = 1) {
  ApproachTrainRecord r{};
  r.unit.NOMER_PE = number;
  r.address = number;
  r.track = track;
  r.accepted = accepted ? 1 : 0;
  r.order = order;
  r.second = second;
  r.approach = approach;
  return r;
}

std::vector<int32_t> Sorted(const ApproachTrainRows& rows, int column, int direction) {
  std::vector<int32_t> trains;
  for (const ApproachTrainRecord& r : rows.rows) trains.push_back(r.address);
  std::stable_sort(trains.begin(), trains.end(),
                   [&](int32_t a, int32_t b) { return rows.Before(a, b, column, direction); });
  return trains;
}

// Train numbers sort as text, always within ascending arrival tracks; the
// first column puts the accepted trains first by their places.
TEST(ApproachTrainRows, SortByAColumnKeepsTheArrivalTracksAscending) {
  ApproachTrainRows rows(12340, 12350);
  rows.rows = {Row(998, 2, true, 0, 100), Row(1002, 2, false, -1, 200), Row(5, 1, true, 1, 300),
               Row(77, 1, true, 0, 400), Row(1500, 1, false, -1, 500)};
  struct Case {
    int column, direction;
    std::vector<int32_t> order;
  } cases[] = {
      {2, 1, {1500, 5, 77, 1002, 998}},
      {2, -1, {77, 5, 1500, 998, 1002}},
      {0, 1, {77, 5, 1500, 998, 1002}},
      {0, -1, {5, 77, 1500, 998, 1002}},
      {1, 1, {998, 1002, 5, 77, 1500}},  // the track column compares equal: the stored order stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " direction " << c.direction);
    EXPECT_EQ(Sorted(rows, c.column, c.direction), c.order);
  }
  EXPECT_EQ(rows.Compare(998, 4444, 2, 1), 0) << "a train without a row";
  EXPECT_EQ(ApproachTrainRows::CellText(rows.rows[1], 0), "не принимать");
  EXPECT_EQ(ApproachTrainRows::CellText(rows.rows[3], 0), "1");
}

// Moving the edited train from place 1 to 3 gives it the time of the train
// at 3 plus the interval, and the trains at 2 and 3 move to 1 and 2; a time
// gives the place among the others, and the apply button waits for a time
// not before the scheduled one.
TEST(ApproachTrainRows, TheEditedTrainTakesItsPlaceFromItsTimeOrItsTimeFromItsPlace) {
  ApproachTrainRows rows(12340, 12350);
  rows.rows = {Row(1, 1, true, 0, 1000), Row(2, 1, true, 1, 1100), Row(3, 1, true, 2, 1200),
               Row(4, 1, false, -1, 1150), Row(5, 1, true, 0, 900, 2)};
  ApproachEdit edit;
  ASSERT_EQ(edit.Choose(rows, 1), 1);
  ASSERT_EQ(edit.same.size(), 3u) << "the accepted trains of its approach";
  edit.MoveTo(3, 60);
  EXPECT_EQ(qz::Value(edit.record.order), 2);
  EXPECT_EQ(qz::Value(edit.record.second), 1260);
  std::vector<int32_t> places;
  for (const ApproachTrainRecord& r : edit.same)
    if (r.address != 1) places.push_back(qz::Value(r.order));
  EXPECT_EQ(places, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(qz::Value(rows.rows[1].order), 1) << "the rows themselves wait for the apply";

  ASSERT_EQ(edit.Choose(rows, 3), 3);
  edit.MoveTo(1, 60);
  EXPECT_EQ(qz::Value(edit.record.second), 940) << "moving up: the time before the first";

  ASSERT_EQ(edit.Choose(rows, 1), 1);
  edit.SetTime(1150);
  EXPECT_EQ(qz::Value(edit.record.order), 1);
  edit.record.unit.TIMEG_PE = 1200;
  EXPECT_FALSE(edit.MayApply());
  edit.SetTime(1200);
  EXPECT_TRUE(edit.MayApply());
  EXPECT_EQ(edit.Choose(rows, 99), -1);

  // Applied: the train leaves its place and takes the edited one.
  edit.SetTime(1250);
  rows.Apply(edit.record);
  ASSERT_TRUE(rows.Find(1).has_value());
  EXPECT_EQ(qz::Value(rows.rows[*rows.Find(1)].order), 2);
  EXPECT_EQ(qz::Value(rows.rows[*rows.Find(2)].order), 0);
  EXPECT_EQ(qz::Value(rows.rows[*rows.Find(3)].order), 1);
  EXPECT_EQ(qz::Value(rows.rows[*rows.Find(5)].order), 0) << "another approach";
}

// Refusing the first of three accepted trains moves the others to 0 and 1;
// accepting it again puts it after the trains expected before it.
TEST(ApproachTrainRows, ToggledAcceptanceMovesTheOtherTrainsOfTheApproach) {
  ApproachTrainRows rows(12340, 12350);
  rows.rows = {Row(1, 1, true, 0, 1000), Row(2, 1, true, 1, 1100), Row(3, 1, true, 2, 1200)};
  rows.Toggle(0);
  EXPECT_EQ(qz::Value(rows.rows[0].accepted), 0);
  EXPECT_EQ(qz::Value(rows.rows[1].order), 0);
  EXPECT_EQ(qz::Value(rows.rows[2].order), 1);
  rows.rows[0].second = 1150;
  rows.Toggle(0);
  EXPECT_EQ(qz::Value(rows.rows[0].order), 1);
  EXPECT_EQ(qz::Value(rows.rows[1].order), 0);
  EXPECT_EQ(qz::Value(rows.rows[2].order), 2);
}

// Day positions count calendar days from the opening day, across a year's
// end too; the controls' day, hours and minutes give the time back.
TEST(ApproachTrainRows, TheDayPositionCountsCalendarDaysFromTheOpeningDay) {
  const int32_t opening = 1798758000;  // 31.12.2026 23:00
  struct Case {
    int32_t time;
    int day;
    const char* date;
  } cases[] = {{opening + 5400, kOpeningDayPosition + 1, "1.01.2027"},
               {opening - 3600, kOpeningDayPosition, "31.12.2026"},
               {opening - 86400, kOpeningDayPosition - 1, "30.12.2026"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ApproachDayPosition(opening, c.time), c.day);
    EXPECT_EQ(ApproachDateText(opening, c.day), c.date);
    const int32_t seconds = ((c.time % 86400) + 86400) % 86400;
    EXPECT_EQ(ApproachTimeOf(opening, c.day, seconds / 3600, seconds / 60 % 60), c.time - seconds % 60);
  }
  EXPECT_EQ(ApproachClockText(opening + 1800), "23:30");
}

class ApproachQueueRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    BuildApproachDirectory();
    SimSecond() = kNow;
    ClearWaitingLists();
    LoadLanguage(25);
    wl::EnsureToolkit();
  }
  void TearDown() override {
    for (wl::TWindow* w : opened_)
      if (w->IsWindow()) w->Destroy(935);
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    ClearWaitingLists();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // A train with its locomotive outside the polygon, due at Ч1П'2.
  static DbAddr Outside(int32_t number, int32_t second, bool accepted = true) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    pe.LEN_PE = 20;
    pe.SG_PE = Section("Ч1П'2");
    pe.T_BEG = pe.TIMEG_PE = second;
    pe.FEATURES = 0x04;
    const DbAddr at = Make(pe);
    recstore::LokRec l{};
    l.NOMER_LOK = number;
    l.LEN_LOK = 20;
    AddMember(at, Make(l));
    AddWaitingUnit(at, accepted);
    return at;
  }
  static const StationRecord* StationOf(int32_t code) {
    for (int n = 1; n <= SeGlobal().StationCount(); ++n)
      if (SeGlobal().Station(n)->EsrCode == code) return SeGlobal().Station(n);
    return nullptr;
  }
  static constexpr int32_t kNow = 40000;
  std::vector<wl::TWindow*> opened_;
  testsupport::TempFolder dir_{"approach-rows"};
};

// With a range of 30 minutes a train held beyond it comes in only at the
// refresh that brings it in range, after the train expected before it; a
// train gone from the queue leaves, and the one after it moves up.
TEST_F(ApproachQueueRowsTest, TheRangeAndTheQueueDecideWhichTrainsAreRows) {
  const DbAddr first = Outside(3001, kNow + 600), later = Outside(3002, kNow + 3000);
  ApproachTrainRows rows(12340, 12350);
  rows.Fill(FetchApproachEntries(10), kNow, 1800);
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(qz::Value(rows.rows[0].address), static_cast<int32_t>(first));
  EXPECT_EQ(qz::Value(rows.rows[0].track), 2);
  EXPECT_EQ(qz::Value(rows.rows[0].station), 12340);
  EXPECT_EQ(qz::Value(rows.rows[0].second), kNow + 600);
  EXPECT_FALSE(rows.Refresh(FetchApproachEntries(1), kNow + 1000, 1800)) << "still out of range";
  EXPECT_TRUE(rows.Refresh(FetchApproachEntries(1), kNow + 1300, 1800));
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(qz::Value(rows.rows[1].address), static_cast<int32_t>(later));
  EXPECT_EQ(qz::Value(rows.rows[1].order), 1);
  RemoveWaitingUnit(first);
  EXPECT_TRUE(rows.Refresh(FetchApproachEntries(1), kNow + 1300, 1800));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(qz::Value(rows.rows[0].order), 0);

  // Another pair sees none of them; no range shows them all.
  ApproachTrainRows other(12350, 12360);
  other.Fill(FetchApproachEntries(10), kNow, 0);
  EXPECT_TRUE(other.rows.empty());
  ApproachTrainRows all(12350, 12340);
  all.Fill(FetchApproachEntries(10), kNow, 0);
  EXPECT_EQ(all.rows.size(), 1u);
}

// A queue larger than the first buffer is fetched whole.
TEST_F(ApproachQueueRowsTest, AQueueLargerThanTheFirstBufferIsFetchedWhole) {
  std::vector<int32_t> units;
  for (int i = 0; i < 12; ++i) units.push_back(static_cast<int32_t>(Outside(3100 + i, kNow + 100 * i)));
  for (int32_t room : {1, 10, 25}) {
    SCOPED_TRACE(room);
    const std::vector<ApproachQueueEntry> entries = FetchApproachEntries(room);
    std::vector<int32_t> fetched;
    for (const ApproachQueueEntry& e : entries) fetched.push_back(qz::Value(e.unit));
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, units);
  }
}

// One window per station and neighbour; a click on a row's image refuses
// its train, and the model's queue hears it (procedure 85).
TEST_F(ApproachQueueRowsTest, OneWindowPerPairAndAClickOnTheImageRefusesTheTrain) {
  const DbAddr first = Outside(3001, kNow + 600);
  Outside(3002, kNow + 900);
  const StationRecord* station = StationOf(12340);
  ASSERT_NE(station, nullptr);
  wl::TWindow* list = OpenApproachTrainListOfNeighbour(station, 0, nullptr);
  ASSERT_NE(list, nullptr);
  opened_.push_back(list);
  EXPECT_EQ(OpenApproachTrainListOfNeighbour(station, 1, nullptr), nullptr) << "one neighbour only";
  EXPECT_EQ(OpenApproachTrainList(station, 12350, nullptr), list);
  wl::TWindow* other = OpenApproachTrainList(station, 12360, nullptr);
  ASSERT_NE(other, nullptr);
  opened_.push_back(other);
  EXPECT_NE(other, list);
  EXPECT_EQ(OpenApproachTrainListCount(), 2u);
  wl::testing::Pump();

  auto& rows = dynamic_cast<wl::TListView&>(*wl::testing::FindControl(*list, 102));
  ASSERT_EQ(rows.GetItemCount(), 2);
  EXPECT_EQ(rows.GetItemText(0, 2), "3001");
  EXPECT_EQ(rows.GetItemImage(0), 1);
  ASSERT_TRUE(wl::testing::ClickListCell(rows, 0, 0));
  wl::testing::Pump();
  EXPECT_EQ(rows.GetItemImage(rows.GetItemText(0, 2) == "3001" ? 0 : 1), 2);
  const WaitingRecord* record = FindWaitingRecord(first);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(qz::Value(record->accepted), 0) << "refused by the list";
}

}  // namespace
