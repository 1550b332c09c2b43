// The hump dialogs on the sample model, offscreen: the sorting park of
// Березино's hump yard and the dialog of one of its tracks, the consist
// sheet of a unit placed by hand with its sorting sheet, and the list of
// rolling units. The dialogs are modal: each test acts in the modal hook.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Operator/HumpDialogs.h"
#include "Operator/OperatorDialogs.h"
#include "platform/codepage.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "placed_units.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

// The sample's hump station and the code of one of its destinations.
constexpr int32_t kBerezino = 12340;
constexpr int32_t kLesnaya = 12360;

class HumpDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    GameClock::Instance().Set(40000, 0);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Runs `act` on each modal dialog of type D as it opens (others are
  // cancelled); the dialogs seen.
  template <typename D>
  void OnModal(std::function<void(D&)> act) {
    wl::testing::SetModalHook([this, act](wl::TWindow& w) {
      if (auto* d = dynamic_cast<D*>(&w)) {
        ++seen_;
        act(*d);
      } else {
        w.Destroy(wl::IDCANCEL);
      }
    });
  }
  static std::vector<std::string> Column(wl::TListView& list, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(plat::FromUtf8(list.GetItemText(r, column)));
    return out;
  }
  // A double click on a row: the click that picks the row, then the
  // notice the list gives its dialog.
  static void DoubleClick(wl::TWindow& dialog, wl::TListView& list, int row) {
    ASSERT_TRUE(wl::testing::ClickListCell(list, row, 0));
    dialog.SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(list.GetId()), wl::LVN_DBLCLK),
                       static_cast<wl::LPARAM>(list.GetHandle()));
  }
  // A unit of cars only on Н2П, each car with its destination and cargo.
  static Unit CarsWith(int32_t number, const std::vector<std::pair<int32_t, int32_t>>& destinationAndCargo) {
    Unit u = Place(number, 1, 500, 0, false);
    for (size_t i = 0; i < destinationAndCargo.size(); ++i) {
      recstore::WagRec w{};
      w.NOMER_WAG = 50000001 + static_cast<int32_t>(i);
      w.LEN_WAG = 14;
      w.KODN_WAG = destinationAndCargo[i].first;
      w.GRUZ_WAG = destinationAndCargo[i].second;
      AddMember(u.at, Make(w));
    }
    return u;
  }
  static recstore::WagRec Wagon(const WagonSortItem& item) {
    recstore::WagRec w{};
    EXPECT_EQ(recstore::SetCurrentRecord(static_cast<DbAddr>(qz::Value(item.address))), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(w), recstore::kOk);
    return w;
  }

  testsupport::TempFolder dir_{"hump-dialogs"};
  int seen_ = 0;
};

TEST_F(HumpDialogsTest, TheSortingParkShowsEveryTrackColouredAndSortedByAColumn) {
  std::vector<std::string> names, fills, descending;
  std::string caption;
  OnModal<THillSortParkDlg>([&](THillSortParkDlg& d) {
    caption = d.GetCaption();
    names = Column(d.List(), 0);
    d.SortBy(3);  // capacity, ascending
    const std::vector<std::string> byCapacity = Column(d.List(), 0);
    EXPECT_EQ(byCapacity, (std::vector<std::string>{"4С", "3С", "2С", "1С"}));
    d.SortBy(3);
    descending = Column(d.List(), 0);
    d.SortBy(6);  // the push tracks are not sorted
    EXPECT_EQ(Column(d.List(), 0), descending);
    wl::testing::Click(d, THillSortParkDlg::kClose);
  });
  OpenHumpSortingPark(kBerezino);
  EXPECT_EQ(seen_, 1);
  EXPECT_EQ(caption, "Сортировочный парк горки Горка Березино");
  EXPECT_EQ(names, (std::vector<std::string>{"1С", "2С", "3С", "4С"}));
  EXPECT_EQ(descending, (std::vector<std::string>{"1С", "2С", "3С", "4С"}));
}

TEST_F(HumpDialogsTest, AStationWithoutAHumpYardGetsNoParkAndAnEmptyDialog) {
  OnModal<THillSortParkDlg>([](THillSortParkDlg& d) { d.Destroy(THillSortParkDlg::kClose); });
  OpenHumpSortingPark(99999);
  EXPECT_EQ(seen_, 0) << "procedure 20 said no";
  EXPECT_FALSE(StationHasHumpYard(99999));
  EXPECT_TRUE(StationHasHumpYard(kBerezino));
  int columns = -1;
  OnModal<THillSortParkDlg>([&](THillSortParkDlg& d) {
    columns = d.List().GetColumnCount();
    d.Destroy(THillSortParkDlg::kClose);
  });
  THillSortParkDlg park(nullptr, 99999);
  park.Execute();
  EXPECT_EQ(columns, 0);
  EXPECT_TRUE(park.Tracks().empty());
}

// A track's dialog offers the hump's destinations; confirming writes the
// chosen one (procedure 19) and the park reads its tracks again.
TEST_F(HumpDialogsTest, TheSortingTrackDialogWritesTheChosenDestination) {
  std::vector<std::string> choices;
  int32_t hump = 0;
  std::string parkDestination;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (auto* park = dynamic_cast<THillSortParkDlg*>(&w)) {
      if (seen_++ > 0) return;
      park->List().SetSelectedIndex(0);  // 1С, to Озёрная
      park->OpenTrack();
      parkDestination = park->List().GetItemCount() > 0 ? plat::FromUtf8(park->List().GetItemText(0, 2)) : "";
      park->Destroy(THillSortParkDlg::kClose);
    } else if (auto* track = dynamic_cast<TWaySortListDlg*>(&w)) {
      hump = track->HumpFlag();
      for (int i = 0; i < track->Choices().GetCount(); ++i) choices.push_back(track->Choices().GetString(i));
      for (int i = 0; i < track->Choices().GetCount(); ++i)
        if (track->Choices().GetString(i) == "Лесная") track->Choices().SetSelIndex(i);
      wl::testing::Click(*track, TWaySortListDlg::kConfirm);
    } else {
      w.Destroy(wl::IDCANCEL);
    }
  });
  RunHumpSortingPark(nullptr, kBerezino);
  EXPECT_EQ(hump, 1);
  EXPECT_EQ(choices, (std::vector<std::string>{"Озёрная", "Лесная"}));
  EXPECT_EQ(parkDestination, "12360") << "the park was read again";
  std::string name;
  std::vector<SortTrackRecord> tracks;
  ASSERT_TRUE(ReadHumpTracks(kBerezino, name, tracks));
  EXPECT_EQ(FieldText(tracks[0].Destination), "Лесная");
  EXPECT_EQ(qz::Value(tracks[0].DestinationCode), kLesnaya);
}

// The consist sheet: the sorting view gives 1С to the first two wagons and
// 3С to the third by double clicks; OK writes the wagons' ways.
TEST_F(HumpDialogsTest, TheSortingSheetAssignsTracksByDoubleClicksAndWritesThem) {
  const Unit u = CarsWith(53, {{0, 123456}, {0, 42}, {kLesnaya, 7}});
  std::vector<std::string> cargo, marks, column2;
  std::vector<int32_t> objects;
  OnModal<TNaturListDlg>([&](TNaturListDlg& d) {
    EXPECT_EQ(d.HumpStation(), kBerezino);
    wl::testing::Click(d, TNaturListDlg::kConsistView);
    cargo = Column(d.WagonList(), 5);
    wl::testing::Click(d, TNaturListDlg::kSortingView);
    ASSERT_TRUE(d.SortingShown());
    ASSERT_EQ(d.TrackRows().size(), 5u) << "the no-track row and the four tracks";
    for (const SortTrackRecord& t : d.TrackRows()) objects.push_back(qz::Value(t.Object));
    d.WagonList().SetItemSelected(0, true);
    d.WagonList().SetItemSelected(1, true);
    DoubleClick(d, d.TrackList(), 1);  // 1С
    d.WagonList().SetItemSelected(0, false);
    d.WagonList().SetItemSelected(1, false);
    d.WagonList().SetItemSelected(2, true);
    DoubleClick(d, d.TrackList(), 3);  // 3С
    column2 = Column(d.WagonList(), 2);
    for (int r = 0; r < d.WagonList().GetItemCount(); ++r) marks.push_back(d.WagonList().GetItemImage(r) == 0 ? "x" : "");
    wl::testing::Click(d, TNaturListDlg::kConfirm);
  });
  RunNaturListDlg(nullptr, u.at);
  ASSERT_EQ(seen_, 1);
  EXPECT_EQ(cargo, (std::vector<std::string>{"12346", "00042", "00007"}));
  // The sample describes 3С by its destination's code alone.
  EXPECT_EQ(column2, (std::vector<std::string>{"1С (Озёрная 12350)", "1С (Озёрная 12350)", "3С ( 12360)"}));
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "x"})) << "a cut mark where the track changes";
  const std::vector<WagonSortItem> wagons = ReadUnitWagons(static_cast<int32_t>(u.at));
  ASSERT_EQ(wagons.size(), 3u);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(static_cast<int32_t>(Wagon(wagons[0]).WAY_DEST_WAG), objects[1]);
  EXPECT_EQ(static_cast<int32_t>(Wagon(wagons[1]).WAY_DEST_WAG), objects[1]);
  EXPECT_EQ(static_cast<int32_t>(Wagon(wagons[2]).WAY_DEST_WAG), objects[3]);
  EXPECT_NE(objects[1], 0);
  // Shown again, the sheet reads the ways back from the model.
  OnModal<TNaturListDlg>([&](TNaturListDlg& d) {
    wl::testing::Click(d, TNaturListDlg::kSortingView);
    column2 = Column(d.WagonList(), 2);
    d.Destroy(wl::IDCANCEL);
  });
  RunNaturListDlg(nullptr, u.at);
  EXPECT_EQ(column2, (std::vector<std::string>{"1С (Озёрная)", "1С (Озёрная)", "3С ()"}));
}

// The no-track row takes a wagon's track away; a unit out of the tracking
// zone cannot be edited: OK warns and writes nothing.
TEST_F(HumpDialogsTest, TheNoTrackRowAndAUnitOutOfTheZone) {
  const Unit u = CarsWith(53, {{0, 1}});
  OnModal<TNaturListDlg>([&](TNaturListDlg& d) {
    wl::testing::Click(d, TNaturListDlg::kSortingView);
    d.WagonList().SetItemSelected(0, true);
    DoubleClick(d, d.TrackList(), 2);
    EXPECT_NE(AssignedTrack(d.Wagons()[0]), 0);
    DoubleClick(d, d.TrackList(), 0);
    EXPECT_EQ(AssignedTrack(d.Wagons()[0]), 0);
    EXPECT_EQ(plat::FromUtf8(d.WagonList().GetItemText(0, 2)), "");
    DoubleClick(d, d.TrackList(), 2);
    Change(u.at, [](recstore::PeRec& r) { r.OUT_OF_OBSCURE_PE = 1; });
    EXPECT_FALSE(d.EditingAllowed());
    d.CmConfirm();
  });
  wl::testing::BoxLog().clear();
  RunNaturListDlg(nullptr, u.at);
  ASSERT_EQ(seen_, 1);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(plat::FromUtf8(wl::testing::BoxLog()[0].caption), "Предупреждение");
  const std::vector<WagonSortItem> wagons = ReadUnitWagons(static_cast<int32_t>(u.at));
  ASSERT_EQ(wagons.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(Wagon(wagons[0]).WAY_DEST_WAG), 0);
}

// The sheet's pane holds the two lists: the sorting sheet splits it at the
// stored share (960 lies outside: one fifth), the consist sheet gives the
// wagon list all of it; a real double click on the track list reaches the
// sheet through the pane; the bar where it was dragged is stored on
// closing.
TEST_F(HumpDialogsTest, ThePaneSplitsTheListsAndKeepsTheDraggedBar) {
  const Unit u = CarsWith(53, {{0, 1}});
  WriteSplitterValue(960);
  int width = 0;
  OnModal<TNaturListDlg>([&](TNaturListDlg& d) {
    TClientWindow& pane = d.Pane();
    EXPECT_EQ(d.WagonList().GetParent(), &pane);
    EXPECT_EQ(d.TrackList().GetParent(), &pane);
    wl::testing::Click(d, TNaturListDlg::kSortingView);
    width = pane.GetClientRect().Width();
    ASSERT_GT(width, 100);
    EXPECT_DOUBLE_EQ(d.SplitFraction(), 0.2);
    EXPECT_EQ(pane.SplitterPosition(), static_cast<int>(0.2 * width) - TClientWindow::kBarWidth / 2);
    EXPECT_EQ(d.WagonList().GetWindowRect().Width(), pane.SplitterPosition());
    EXPECT_EQ(d.TrackList().GetWindowRect().Width(), width - pane.SplitterPosition() - TClientWindow::kBarWidth);
    EXPECT_TRUE(d.TrackList().IsWindowEnabled());
    wl::testing::Click(d, TNaturListDlg::kConsistView);
    EXPECT_EQ(d.WagonList().GetWindowRect().Width(), width - TClientWindow::kBarWidth);
    EXPECT_EQ(d.TrackList().GetWindowRect().Width(), 0);
    EXPECT_FALSE(d.TrackList().IsWindowEnabled());
    wl::testing::Click(d, TNaturListDlg::kSortingView);
    d.WagonList().SetItemSelected(0, true);
    ASSERT_TRUE(wl::testing::ClickListAt(d.TrackList(), 2, 5, true));
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    EXPECT_NE(AssignedTrack(d.Wagons()[0]), 0) << "the double click came through the pane";
    // The operator drags the bar to the middle.
    pane.MoveSplitter(width / 2 - TClientWindow::kBarWidth);
    d.Destroy(wl::IDCANCEL);
  });
  RunNaturListDlg(nullptr, u.at);
  ASSERT_EQ(seen_, 1);
  EXPECT_EQ(ReadSplitterValue(), SplitterStoredValue(static_cast<double>(width / 2) / width));
  WriteSplitterValue(500);
}

// The reads of the sheet take two record-store slots and give them back on
// every path: a thousand sheets leave every slot free.
TEST_F(HumpDialogsTest, RepeatedSheetsLeaveNoSlot) {
  const Unit u = CarsWith(53, {{0, 1}, {0, 2}});
  OnModal<TNaturListDlg>([](TNaturListDlg& d) { d.Destroy(wl::IDCANCEL); });
  for (int i = 0; i < 1000; ++i) RunNaturListDlg(nullptr, u.at);
  EXPECT_EQ(seen_, 1000);
  for (int slot : DbSlotTable()) EXPECT_EQ(slot, 0);
  RunNaturListDlg(nullptr, 0);  // a unit the model does not have
  for (int slot : DbSlotTable()) EXPECT_EQ(slot, 0);
}

// The units list: empty on opening with both place boxes off; "all" lists
// the placed unit; a double click opens its consist sheet for the list's
// hump station.
TEST_F(HumpDialogsTest, TheUnitsListOpensAUnitsConsistSheet) {
  const Unit u = CarsWith(53, {{0, 1}, {0, 2}});
  int32_t sheetUnit = 0, sheetHump = 0;
  size_t listed = 0;
  bool emptyAtFirst = false, boxesOff = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (auto* list = dynamic_cast<TListPEstation*>(&w)) {
      emptyAtFirst = list->List().GetItemCount() == 0;
      boxesOff = !wl::testing::FindControl(*list, TListPEstation::kStations)->IsWindowEnabled() &&
                 !wl::testing::FindControl(*list, TListPEstation::kHauls)->IsWindowEnabled();
      wl::testing::Click(*list, TListPEstation::kAll);
      listed = list->Units().size();
      for (size_t r = 0; r < list->Units().size(); ++r)
        if (qz::Value(list->Units()[r].view.address) == static_cast<int32_t>(u.at)) {
          EXPECT_EQ(plat::FromUtf8(list->List().GetItemText(static_cast<int>(r), 2)), "2");
          DoubleClick(*list, list->List(), static_cast<int>(r));
        }
      list->Destroy(wl::IDCANCEL);
    } else if (auto* sheet = dynamic_cast<TNaturListDlg*>(&w)) {
      sheetUnit = sheet->Unit();
      sheetHump = sheet->HumpStation();
      sheet->Destroy(wl::IDCANCEL);
    } else {
      w.Destroy(wl::IDCANCEL);
    }
  });
  RunListPEstation(nullptr);
  EXPECT_TRUE(emptyAtFirst);
  EXPECT_TRUE(boxesOff);
  EXPECT_GE(listed, 1u);
  EXPECT_EQ(sheetUnit, static_cast<int32_t>(u.at));
  EXPECT_EQ(sheetHump, kBerezino);
}

}  // namespace
