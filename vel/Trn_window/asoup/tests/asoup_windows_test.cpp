// The ASOUP message windows of a train on a station table of two stations
// and the run's store: one window per train index and kind, refreshed by a
// second request; the message list's rows, its shared sort and its content
// list; the operation list's rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMessage.h"
#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTrainInfo.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "TrnAsoup/AsoupWindows.h"
#include "Trn_window/AsoupLists.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

// Has 13 characters, one fewer than the key length, so the windows search with the whole string.
constexpr const char* kIndex = "1234 056 5678";
constexpr const char* kOtherIndex = "4321 011 8765";

// Brings text read from a control back to the code page, in which the station, field and operation
// names are compared.
std::string Cp(const std::string& utf8) { return plat::FromUtf8(utf8); }

// The station table, its caches and the message store are global, so each test sets them up and
// puts them back. The shared sort is not reset: a test that depends on row order must set it
// through SortBy.
class AsoupWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    // Kept so that TearDown can give later tests the table they would have had.
    saved_ = StationTable();
    StationTable().assign(2, StationRecord{});
    Station(0, "Березино", 12340);
    Station(1, "Аист", 12350);
    // Must follow the change of the table, or lookups could still answer from the earlier
    // stations.
    ResetStationIdentityCaches();
    AsoupStore().entries.clear();
    ASSERT_TRUE(main_.Create());
  }
  void TearDown() override {
    // Iterates over a copy, since closing windows may change the registry during the loop.
    for (TrainInfoWnd* w : std::vector<TrainInfoWnd*>(TrainInfoWnd::Windows()))
      if (auto* d = dynamic_cast<TRpcDialog*>(w); d && d->IsWindow()) d->Destroy();
    // Destroy only posts the delete; pumping here frees the windows while main_ and the temporary
    // folder still exist.
    Pump();
    AsoupStore().entries.clear();
    StationTable() = saved_;
    ResetStationIdentityCaches();
  }
  static void Station(size_t i, const char* name, int32_t code) {
    StationRecord& s = StationTable()[i];
    std::snprintf(s.StationName, sizeof s.StationName, "%s", name);
    s.EsrCode = code;
    // Station numbers count from 1, table positions from 0.
    s.Number = static_cast<uint8_t>(i + 1);
  }
  static void Pump() {
    // Several rounds, so that a call posted while another is being handled gets its turn as well.
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  // A train-operation message of the train at a station, with `phrases`
  // phrases, stored at `time`.
  static void Store(const char* index, int32_t station, int32_t operation, int phrases, int32_t time) {
    auto m = std::make_shared<AsoupMessage>();
    m->code = "1042";
    m->valid = true;
    m->trainIndex = index;
    m->trainNumber = 2001;
    auto place = [&](int32_t code, const std::string& value) { m->places.push_back(std::make_unique<Place>(code, value)); };
    // The place codes are those the operation list reads: 4 station, 5 train, 10 operation, 11
    // direction, 15 to 18 day, month, hours and minutes. The date is fixed, so every message reads
    // 01.09 10:05 there whatever `time` it is stored at.
    place(4, std::to_string(station));
    place(5, "2001");
    place(10, std::to_string(operation));
    place(11, "12350");
    place(15, "01");
    place(16, "09");
    place(17, "10");
    place(18, "05");
    // Each phrase adds one more field name to the message's composition text, which makes the
    // messages distinguishable when sorted by that column.
    for (int i = 0; i < phrases; ++i) m->phrases.push_back(std::make_unique<Phrase>(5, "2001"));
    // The key must be in place before the merge, as the windows ask the store for messages by
    // train index.
    m->trainKeys.push_back(m->OwnKey());
    AsoupStoreMerge(AsoupStore(), {time, m});
  }
  // The id must belong to a list control of the dialog, because the cast result is dereferenced
  // directly.
  static wl::TListView& List(TRpcDialog& d, int id) { return *dynamic_cast<wl::TListView*>(d.GetDlgItem(id)); }
  static std::vector<std::string> Column(wl::TListView& list, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(Cp(list.GetItemText(i, column)));
    return out;
  }
  // Takes the same path as a user request: the first call for an index creates the window, later
  // ones refresh it and return the same object.
  ASOUPlist& OpenList(const char* index = kIndex) {
    auto* w = dynamic_cast<ASOUPlist*>(OpenAsoupWindow(&main_, index, 2001, TrainInfoWnd::kAsoupList));
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Clicks the header until the shared sort is on `column` in `direction`.
  static void SortBy(ASOUPlist& w, int column, int direction) {
    // Two clicks are enough from any state. From column 0, direction -1, to column 1, direction 1,
    // the first click gives (1, -1) and the second (1, 1). The limit of three ends the loop if
    // clicks have no effect.
    for (int i = 0; i < 3 && (ASOUPlist::SortColumn() != column || ASOUPlist::SortDirection() != direction); ++i)
      ASSERT_TRUE(wl::testing::ClickColumnHeader(List(w, 101), column));
    // Repeated after the loop, which also ends when its clicks run out.
    ASSERT_EQ(ASOUPlist::SortColumn(), column);
    ASSERT_EQ(ASOUPlist::SortDirection(), direction);
  }

  testsupport::TempFolder folder_{"asoupwnd"};
  // Parent of the windows under test. It is declared after folder_ and therefore destroyed before
  // it.
  wl::TWindow main_{nullptr, "main"};
  std::vector<StationRecord> saved_;
};

TEST_F(AsoupWindows, ASecondRequestForOneTrainRefreshesItsWindowAndAnotherTrainGetsItsOwn) {
  Store(kIndex, 12340, 1, 1, 36000);
  ASOUPlist& first = OpenList();
  EXPECT_EQ(List(first, 101).GetItemCount(), 1);
  Store(kIndex, 12350, 3, 1, 36100);
  EXPECT_EQ(List(first, 101).GetItemCount(), 1) << "a window follows the store only on a refresh";
  EXPECT_EQ(&OpenList(), &first);
  EXPECT_EQ(List(first, 101).GetItemCount(), 2);
  // The second request added nothing to the registry of open windows.
  EXPECT_EQ(TrainInfoWnd::Windows().size(), 1u);

  ASOUPlist& other = OpenList(kOtherIndex);
  EXPECT_NE(&other, &first);
  // A train without messages still gets a window, with an empty list.
  EXPECT_EQ(List(other, 101).GetItemCount(), 0);
  EXPECT_EQ(OpenAsoupWindow(nullptr, "no such", 1, TrainInfoWnd::kAsoupList), nullptr) << "no parent: none made";
  EXPECT_EQ(OpenAsoupWindow(nullptr, kIndex, 1, TrainInfoWnd::kAsoupList), &first) << "refreshed without a parent";
}

TEST_F(AsoupWindows, TheListSortsByTheClickedColumnSharedByEveryListAndShowsUnknownStationsByCode) {
  // The stations, phrase counts and times are each in a different order, so a sort by the wrong
  // column shows. 777 is in no station record.
  Store(kIndex, 12340, 1, 2, 36000);
  Store(kIndex, 777, 3, 0, 36200);
  Store(kIndex, 12350, 3, 1, 36100);
  ASOUPlist& w = OpenList();
  SortBy(w, 1, +1);
  // A code missing from the table is shown as a number padded to four digits.
  const std::string unknown = "-- 0777 --";
  // In direction 1 the unknown station follows both known ones; the reversed sort below puts it
  // first.
  EXPECT_EQ(Column(List(w, 101), 1), (std::vector<std::string>{StationDisplayName(12350), StationDisplayName(12340), unknown}));
  ASSERT_TRUE(wl::testing::ClickColumnHeader(List(w, 101), 1));
  EXPECT_EQ(ASOUPlist::SortDirection(), -1) << "the same column twice reverses";
  EXPECT_EQ(Column(List(w, 101), 1), (std::vector<std::string>{unknown, StationDisplayName(12340), StationDisplayName(12350)}));
  ASSERT_TRUE(wl::testing::ClickColumnHeader(List(w, 101), 2));
  EXPECT_EQ(ASOUPlist::SortColumn(), 2);
  EXPECT_EQ(ASOUPlist::SortDirection(), -1) << "another column keeps the direction";
  const std::string two = std::string("ЮС, ") + AsoupFieldName(5) + ", " + AsoupFieldName(5);
  // Direction -1 on the composition puts the text with two phrases first and the one without
  // phrases last.
  EXPECT_EQ(Column(List(w, 101), 2), (std::vector<std::string>{two, std::string("ЮС, ") + AsoupFieldName(5), "ЮС"}));

  // A list opened later starts with the last sort.
  Store(kOtherIndex, 12340, 1, 0, 36000);
  // Stored later than the message without phrases, so the expected order below can't come from the
  // storing time in ascending order.
  Store(kOtherIndex, 12340, 1, 1, 36050);
  // No header is clicked for this window: it sorts by column 2, direction -1, from its first
  // filling.
  ASOUPlist& later = OpenList(kOtherIndex);
  EXPECT_EQ(Column(List(later, 101), 2), (std::vector<std::string>{std::string("ЮС, ") + AsoupFieldName(5), "ЮС"}));
}

TEST_F(AsoupWindows, SelectingAMessageFillsItsFieldsAndDeselectingEmptiesThem) {
  Store(kIndex, 12340, 1, 0, 36000);
  ASOUPlist& w = OpenList();
  wl::TListView& messages = List(w, 101);
  wl::TListView& content = List(w, 103);
  ASSERT_EQ(messages.GetItemCount(), 1);
  messages.SetSelectedIndex(0);
  // The test sends the notification itself, in the form EvCommand receives it: the list's id with
  // the selection-change code.
  w.SendMessage(wl::WM_COMMAND, wl::MakeWParam(101, wl::LVN_SELCHANGE), static_cast<wl::LPARAM>(messages.GetHandle()));
  // With one stored message, row 0 and snapshot entry 0 are the same message.
  const AsoupFlatFields fields = w.Snapshot()[0].message->FlattenFields();
  ASSERT_EQ(content.GetItemCount(), static_cast<int>(fields.size()));
  EXPECT_EQ(Cp(content.GetItemText(0, 0)), AsoupFieldName(fields[0].first));
  EXPECT_EQ(Cp(content.GetItemText(0, 1)), fields[0].second);
  // With nothing selected ShowContent stops right after clearing the list, so no fields remain.
  messages.SetSelectedIndex(-1);
  w.SendMessage(wl::WM_COMMAND, wl::MakeWParam(101, wl::LVN_SELCHANGE), static_cast<wl::LPARAM>(messages.GetHandle()));
  EXPECT_EQ(content.GetItemCount(), 0);
}

TEST_F(AsoupWindows, TheOperationListShowsStationTimeOperationDirectionAndNumber) {
  Store(kIndex, 12340, 11, 0, 36000);
  Store(kIndex, 12350, 14, 0, 36100);
  auto* w = dynamic_cast<CASOUP_TrainOperationList*>(
      OpenAsoupWindow(&main_, kIndex, 2001, TrainInfoWnd::kAsoupOperations));
  ASSERT_NE(w, nullptr);
  wl::TListView& list = List(*w, 101);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetColumnCount(), 6);
  // The rows follow the storing times, 36000 before 36100.
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{StationDisplayName(12340), StationDisplayName(12350)}));
  // Equal in both rows although the storing times differ: this column comes from the message's own
  // fields.
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"01.09  10:05", "01.09  10:05"}));
  // Operation 14 has no name here and appears as the text "null".
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"ПРОС", "null"}));
  EXPECT_EQ(Column(list, 3), (std::vector<std::string>{StationDisplayName(12350), StationDisplayName(12350)}));
  EXPECT_EQ(Column(list, 4), (std::vector<std::string>{"2001", "2001"}));
  // Shows that the train index reached the caption, where it takes the place of "%s".
  EXPECT_NE(w->GetCaption().find(kIndex), std::string::npos);
}


TEST_F(AsoupWindows, TheInformationShowsTenRollingStockEntriesAndItsRefreshReachesOnlyItsTrainsLists) {
  Store(kIndex, 12340, 4, 0, 36000);
  auto* info = dynamic_cast<CASOUP_TrainInfoDlg*>(OpenAsoupWindow(&main_, kIndex, 2001, TrainInfoWnd::kAsoupTrainInfo));
  ASSERT_NE(info, nullptr);
  AsoupTrainInfo record;
  // Collected with the same function the dialog uses, so the comparisons test which control shows
  // which value, not the collecting itself.
  CollectAsoupTrainInfo(AsoupStore(), kIndex, record);
  auto text = [info](int id) { return Cp(wl::testing::TextOf(*wl::testing::FindControl(*info, id))); };
  EXPECT_EQ(text(174), "ПРОС") << "operation 4";
  EXPECT_EQ(text(102), record.slots[0]);
  EXPECT_EQ(text(176), StationDisplayName(record.station));
  char caption[64];
  std::snprintf(caption, sizeof caption, "Сведения о поезде №%d <%s>", 2001, kIndex);
  EXPECT_EQ(info->GetCaption(), caption);

  // The buttons open the lists of this train; a refresh refreshes them, not
  // another train's.
  ASSERT_TRUE(wl::testing::Click(*info, 111));
  ASSERT_TRUE(wl::testing::Click(*info, 110));
  // Find only looks a window up, so both lists must have been opened by the two clicks.
  auto* list = dynamic_cast<ASOUPlist*>(TrainInfoWnd::Find(kIndex, TrainInfoWnd::kAsoupList));
  auto* operations = dynamic_cast<CASOUP_TrainOperationList*>(TrainInfoWnd::Find(kIndex, TrainInfoWnd::kAsoupOperations));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(operations, nullptr);
  ASOUPlist& other = OpenList(kOtherIndex);
  Store(kIndex, 12350, 1, 0, 36100);
  // The other train gets a new message too; its list would show one row if the refresh reached it.
  Store(kOtherIndex, 12350, 1, 0, 36100);
  ASSERT_TRUE(wl::testing::Click(*info, 161));
  EXPECT_EQ(List(*list, 101).GetItemCount(), 2);
  EXPECT_EQ(List(*operations, 101).GetItemCount(), 2);
  EXPECT_EQ(List(other, 101).GetItemCount(), 0) << "another train's list stays";
}

// Runs outside the fixture, so it prepares the language, profile and store itself and closes its
// window at the end.
TEST(AsoupInformationRollingStock, ElevenEntriesShowTen) {
  LoadLanguage(25);
  testsupport::TempFolder folder("asoupinfo");
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  AsoupStore().entries.clear();
  wl::TWindow main{nullptr, "main"};
  ASSERT_TRUE(main.Create());
  auto m = std::make_shared<AsoupMessage>();
  m->code = "1042";
  m->valid = true;
  m->trainIndex = kIndex;
  m->trainNumber = 2001;
  // Eleven rolling-stock entries: type codes 20..30, wagon counts 1..11.
  for (int k = 0; k < 11; ++k) {
    // Each type is directly followed by its count: k = 0 gives type 20 with 1 wagon, k = 10 gives
    // type 30 with 11.
    m->places.push_back(std::make_unique<Place>(asoup_code::kRollingStockCode, std::to_string(20 + k)));
    m->places.push_back(std::make_unique<Place>(asoup_code::kWagonCount, std::to_string(1 + k)));
  }
  m->trainKeys.push_back(m->OwnKey());
  AsoupStoreMerge(AsoupStore(), {36000, m});
  AsoupTrainInfo record;
  CollectAsoupTrainInfo(AsoupStore(), kIndex, record);
  // The collected record holds all eleven entries, so the limit of ten tested below is the
  // dialog's own.
  ASSERT_EQ(record.rollingStock.size(), 11u);
  auto* info = dynamic_cast<CASOUP_TrainInfoDlg*>(OpenAsoupWindow(&main, kIndex, 2001, TrainInfoWnd::kAsoupTrainInfo));
  ASSERT_NE(info, nullptr);
  for (int k = 0; k < 10; ++k) {
    // Entry k has its count in control 134 + k and its type in 163 + k, which ends at 143 and 172
    // for k = 9.
    EXPECT_EQ(Cp(wl::testing::TextOf(*wl::testing::FindControl(*info, 134 + k))), record.rollingStock[k].second) << k;
    EXPECT_EQ(Cp(wl::testing::TextOf(*wl::testing::FindControl(*info, 163 + k))), RpsName(20 + k)) << k;
  }
  EXPECT_EQ(wl::testing::FindControl(*info, 144), nullptr) << "the eleventh has no place";
  // The search for "11" works because the train index, the train number and the counts 1 to 10
  // don't contain it.
  for (wl::TWindow* child : info->Children())
    EXPECT_EQ(Cp(wl::testing::TextOf(*child)).find("11"), std::string::npos) << "the eleventh is not shown";
  info->Destroy();
  // Runs the posted delete of the dialog while `main` is still alive.
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  AsoupStore().entries.clear();
}

}  // namespace
