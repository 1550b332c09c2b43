// The depot dialog on the sample's locomotive depot ТЧ-Березино (track 7П
// of Березино, two stands, 30 minutes), run modally as the station window
// runs it, with the workstation's network model installed as at start-up.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Info/ReferenceTexts.h"
#include "Net/NetModel.h"
#include "Net/NetModelCalls.h"
#include "Tu/DepotDialog.h"
#include "movement/CPe.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

std::string Utf8(uint32_t text) { return plat::ToUtf8(ResourceText(text).narrow); }

class DepotDlgTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    LoadLanguage(25);
    InstallNetModel();
    ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-Березино,2,2,30,7П"));
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    ClearLocomotiveYards();
    SetNetModel(nullptr);
    SampleUnitsFixture::TearDown();
  }

  // A lone locomotive of that number, series and kind of use, taken into
  // the depot; its maintenance began at `begin`.
  recstore::DbAddr Locomotive(int32_t number, const char* series, int16_t kind, int32_t begin) {
    const recstore::DbAddr unit = UnitOfMembers(number, "L", A("7П"));
    EXPECT_TRUE(EnterYardByName("ТЧ-Березино", static_cast<int32_t>(unit)));
    const std::vector<CPe::Member> members = CPe(unit).Members();
    EXPECT_EQ(members.size(), 1u);
    recstore::LokRec lok{};
    recstore::SetCurrentRecord(members.at(0).address);
    recstore::ReadRecord(lok);
    std::memcpy(lok.TIP_LOK, series, std::min(std::strlen(series), sizeof lok.TIP_LOK));
    lok.POD_LOK = kind;
    lok.BEGIN_TO_TIME_LOK = begin;
    recstore::SetCurrentRecord(members.at(0).address);
    EXPECT_EQ(recstore::WriteRecord(lok), recstore::kOk);
    return unit;
  }

  // The dialog of the section, run modally; `act` sees it open.
  int Run(recstore::DbAddr section, std::function<void(CDepo&)> act) {
    CDepo dialog(nullptr, static_cast<int32_t>(section));
    wt::SetModalHook([&](wl::TWindow& w) {
      if (w.IsWindow()) act(dialog);
    });
    return dialog.Execute();
  }

  static wl::TListView& List(CDepo& d) { return *dynamic_cast<wl::TListView*>(wt::FindControl(d, kDepotList)); }
  static std::vector<std::string> Row(CDepo& d, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < 7; ++c) cells.push_back(List(d).GetItemText(row, c));
    return cells;
  }
  static std::string TextOf(CDepo& d, int id) { return wt::TextOf(*wt::FindControl(d, id)); }
};

// The dialog of a depot track shows the depot's numbers after the
// template's texts, one row a locomotive with its times as hh:mm (none
// for 0) and its texts, and the dialog's own track chosen by its bare name.
TEST_F(DepotDlgTest, ItShowsTheDepotsLocomotivesAndChoosesItsOwnTrack) {
  const recstore::DbAddr loco = Locomotive(3001, "ЧМЭ3", 1, 30600);
  std::string caption, capacity, stands, time, track;
  std::vector<std::string> row;
  int rows = -1;
  Run(A("7П"), [&](CDepo& d) {
    caption = d.GetCaption();
    capacity = TextOf(d, kDepotCapacityText);
    stands = TextOf(d, kDepotStandsText);
    time = TextOf(d, kDepotTimeText);
    rows = List(d).GetItemCount();
    if (rows > 0) row = Row(d, 0);
    const auto* tracks = dynamic_cast<wl::TComboBox*>(wt::FindControl(d, kDepotTracks));
    track = tracks->GetStringUtf8(tracks->GetSelIndex());
    EXPECT_EQ(List(d).GetItemData(0), static_cast<intptr_t>(loco));
    d.CloseWindow(2);
  });
  EXPECT_EQ(caption, std::string(ResourceText(kTextDepotCaption).narrow) + "ТЧ-Березино");
  EXPECT_EQ(capacity, plat::ToUtf8("Вместимость: 2"));
  EXPECT_EQ(stands, plat::ToUtf8("Стойл: 2"));
  EXPECT_EQ(time, plat::ToUtf8("Время ТО: 30 мин"));
  ASSERT_EQ(rows, 1) << "the free stand has no row";
  EXPECT_EQ(row, (std::vector<std::string>{"3001", plat::ToUtf8("ЧМЭ3"), Utf8(kTextKindOfUseFirst + 1), "00:16", "08:30", "",
                                            Utf8(kTextDepotStatusFirst + 2)}));
  EXPECT_EQ(track, plat::ToUtf8("7П"));
}

// The kinds of use by code, the last text for any code it does not know.
TEST_F(DepotDlgTest, EachKindOfUseHasItsText) {
  const struct {
    int32_t code;
    uint32_t text;
  } cases[] = {{0, kTextKindOfUseFirst},     {3, kTextKindOfUseFirst + 3}, {4, kTextKindOfUseFour},
               {5, kTextKindOfUseOther},     {-1, kTextKindOfUseOther}};
  for (const auto& c : cases) {
    EXPECT_EQ(LocomotiveStatusText(c.code), ResourceText(c.text).narrow) << c.code;
    char cut[4];
    ASSERT_TRUE(KindOfUseText(c.code, cut, sizeof cut));
    EXPECT_EQ(std::string(cut), std::string(ResourceText(c.text).narrow).substr(0, 3)) << c.code;
  }
  char none[1] = {'x'};
  EXPECT_FALSE(KindOfUseText(0, nullptr, 8));
  EXPECT_FALSE(LocomotiveStatusText(0, none, 0));
  EXPECT_EQ(none[0], 'x') << "a size of 0 writes nothing";
}

// Sending out: with two rows selected nothing goes; with one, that
// locomotive leaves onto 7П, and the depot's change notice refills the
// open dialog, which then lists only the other one.
TEST_F(DepotDlgTest, OneSelectedLocomotiveIsSentOutAndTheListRefills) {
  const recstore::DbAddr first = Locomotive(3001, "ЧМЭ3", 1, 0);
  const recstore::DbAddr second = Locomotive(3002, "ТЭМ2", 1, 0);
  LocomotiveYard* depot = DepotByName("ТЧ-Березино");
  ASSERT_NE(depot, nullptr);
  std::vector<std::string> after;
  Run(A("7П"), [&](CDepo& d) {
    ASSERT_EQ(List(d).GetItemCount(), 2);
    List(d).SetItemSelected(0, true);
    List(d).SetItemSelected(1, true);
    EXPECT_TRUE(wt::Click(d, kDepotSendOut));
    EXPECT_EQ(depot->Units.size(), 2u) << "two rows selected: nothing is sent out";
    List(d).SetItemSelected(1, false);
    EXPECT_TRUE(wt::Click(d, kDepotSendOut));
    EXPECT_EQ(depot->Units, (std::vector<int32_t>{static_cast<int32_t>(second)}));
    wt::Pump();
    for (int r = 0; r < List(d).GetItemCount(); ++r) after.push_back(List(d).GetItemText(r, 0));
    d.CloseWindow(2);
  });
  EXPECT_EQ(qz::Value(CPe(first).SG_PE), A("7П")) << "out on the depot's track";
  EXPECT_EQ(after, std::vector<std::string>{"3002"});
}

// A refill reaches the open dialogs of that depot and of its track's
// station only; a section of no depot opens empty and takes none.
TEST_F(DepotDlgTest, ARefillReachesOnlyTheDialogsOfItsDepotAndStation) {
  Locomotive(3001, "ЧМЭ3", 1, 0);
  const recstore::DbAddr later = UnitOfMembers(3005, "L", A("7П"));
  LocomotiveYard* depot = DepotByName("ТЧ-Березино");
  ASSERT_NE(depot, nullptr);
  const int32_t code = SeGlobal().Station(1)->EsrCode;
  std::vector<int> counts;
  Run(A("7П"), [&](CDepo& d) {
    // The depot changes without its notice.
    depot->Units.push_back(static_cast<int32_t>(later));
    for (const auto& [name, station] : std::vector<std::pair<std::string, int32_t>>{
             {"ТЧ-Озёрная", code}, {"ТЧ-Березино", code + 1}, {"ТЧ-Березино", code}}) {
      RefreshDepotDialogs(name, station);
      wt::Pump();
      counts.push_back(List(d).GetItemCount());
    }
    d.CloseWindow(2);
  });
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));

  int rows = -1, tracks = -1;
  std::string caption;
  Run(A("3П"), [&](CDepo& d) {
    rows = List(d).GetItemCount();
    tracks = dynamic_cast<wl::TComboBox*>(wt::FindControl(d, kDepotTracks))->GetCount();
    caption = d.GetCaption();
    d.CloseWindow(2);
  });
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(tracks, 0);
  EXPECT_EQ(caption, "Депо") << "the template's caption";
}

// Below 470 by 180 pixels the dialog takes that size again.
TEST_F(DepotDlgTest, ItIsNeverSmallerThanItsLeastSize) {
  wl::TRect after;
  Run(A("7П"), [&](CDepo& d) {
    const wl::TRect r = d.GetWindowRect();
    d.SetWindowPos(r.left, r.top, 200, 100, wl::SWP_NOZORDER | wl::SWP_NOMOVE);
    wt::Pump();
    after = d.GetWindowRect();
    d.CloseWindow(2);
  });
  EXPECT_GE(after.Width(), kDepotMinWidth);
  EXPECT_GE(after.Height(), kDepotMinHeight);
}

}  // namespace
