// The destination lists a train may still be forecast to (a list box, a
// combo box and the graph window's pop-up list) and whether a predicted
// event may be moved from this workstation beside the graph exchange's
// peers.
#include <gtest/gtest.h>

#include "Net/HemNetState.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "forecast_support.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/window.h"

namespace {

using namespace forecast_test;

// The district with a name for each of its stations, so the station rows
// name them and the station list lists them.
class ForecastDestinations : public ForecastNamedDistrict {
 protected:
  void SetUp() override {
    ForecastNamedDistrict::SetUp();
    ASSERT_EQ(StationDisplayName(kS2), "Бета");
    ForecastStationListReset(HEM_global());
    ASSERT_EQ(ForecastStationList().size(), 4u);
    window_.Attr.W = 400;
    window_.Attr.H = 300;
    list_ = new wl::TListBox(&window_, 10, 0, 0, 150, 200);  // the window deletes its controls
    combo_ = new wl::TComboBox(&window_, 11, 200, 0, 150, 200);
    ASSERT_TRUE(window_.Create());
  }
  void TearDown() override {
    ForecastNamedDistrict::TearDown();
  }

  // The list's item data (station codes) in order.
  static std::vector<int32_t> Codes(const wl::TListBox& l) {
    std::vector<int32_t> out;
    for (int i = 0; i < l.GetCount(); ++i) out.push_back(static_cast<int32_t>(l.GetItemData(i)));
    return out;
  }
  static std::vector<int32_t> Codes(const ForecastPopupDestinations& p) {
    std::vector<int32_t> out;
    for (const ForecastStationEntry& e : p.items) out.push_back(e.station);
    return out;
  }

  wl::TWindow window_{nullptr, "destinations"};
  wl::TListBox* list_ = nullptr;
  wl::TComboBox* combo_ = nullptr;
};

// Trains of the district: where they were seen gives what is left ahead
// and the station next on their way.
struct Way {
  const char* what;
  std::vector<HemEvent> events;
  int32_t predicted;
  bool virtualPath;
  std::vector<int32_t> left;
  int selected;         // in a list of its own
  int popupSelection;   // the item of the far end of the district
};

std::vector<Way> Ways() {
  return {
      // Towards the last row: the next station is the first item, so the
      // last item is selected instead.
      {"S1 to S2", {Ev(ha_START, kT0, kS1), Ev(ha_MOVE, kT0 + 60, kS1, kS2), Ev(ha_THROUGH, kT0 + 300, kS2)}, 0,
       false, {kS3, kS4}, 1, 1},
      // Towards the first row: the next station is the one before S3.
      {"S4 to S3", {Ev(ha_START, kT0, kS4), Ev(ha_THROUGH, kT0 + 300, kS3)}, 0, false, {kS1, kS2}, 1, 0},
      {"S1 to S3", {Ev(ha_START, kT0, kS1), Ev(ha_THROUGH, kT0 + 300, kS2), Ev(ha_STOP, kT0 + 600, kS3)}, 0, false,
       {kS4}, 0, 0},
      // A stay of two events at one station is one station passed.
      {"stay at S2", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 300, kS2)}, 0, false, {kS1, kS3, kS4}, 2, 2},
      // Seen at one station and then on the span from the other one: that
      // one is where it came from.
      {"S3 and a span of S4", {Ev(ha_THROUGH, kT0, kS3), Ev(ha_MOVE, kT0 + 60, kS4, kS3)}, 0, false,
       {kS1, kS2, kS4}, 1, 0},
      // A virtual path counts its first predicted event as passed; a real
      // one does not.
      {"virtual S1 then S2", {Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0 + 300, kS2)}, 1, true, {kS3, kS4}, 1, 1},
      // Its last fact event on the span from kS1 gives the span's other
      // end as where it came from: towards the first row, from the first
      // entry on the next is the last row's station.
      {"real S1 then predicted S2", {Ev(ha_START, kT0, kS1), Ev(ha_MOVE, kT0 + 60, kS1, kS2),
                                     Ev(ha_STOP, kT0 + 300, kS2)}, 1, false, {kS2, kS3, kS4}, 2, 0},
  };
}

TEST_F(ForecastDestinations, AListOffersTheStationsAheadAndSelectsTheNextOne) {
  THemGlobal& g = HEM_global();
  wl::TListBox* const lists[] = {list_, combo_};
  for (wl::TListBox* l : lists) {
    for (const Way& w : Ways()) {
      const int32_t i = AddThread(g.vReal, 2001, w.events, 77, w.predicted);
      HemThread& t = *g.vReal.At(i);
      if (w.virtualPath) t.flags_data |= TF_PREDICT;
      l->AddString("старое");
      ForecastFillDestinations(&t, l);
      EXPECT_EQ(Codes(*l), w.left) << w.what;
      EXPECT_EQ(l->GetSelIndex(), w.selected) << w.what;
      if (!w.left.empty()) {
        EXPECT_EQ(l->GetString(0), StationDisplayName(w.left[0])) << w.what;
      }
    }
  }
}

TEST_F(ForecastDestinations, ThePopUpListRemembersTheTrainAndTheFarEnd) {
  THemGlobal& g = HEM_global();
  for (const Way& w : Ways()) {
    const int32_t i = AddThread(g.vReal, 2001, w.events, 77, w.predicted);
    HemThread& t = *g.vReal.At(i);
    if (w.virtualPath) t.flags_data |= TF_PREDICT;
    ForecastFillDestinations(&t, nullptr);
    const ForecastPopupDestinations& p = ForecastPopupDestinationList();
    EXPECT_EQ(Codes(p), w.left) << w.what;
    EXPECT_EQ(p.selected, w.selected) << w.what;
    EXPECT_EQ(p.selection, w.popupSelection) << w.what;
    EXPECT_EQ(p.thId, t.ThId) << w.what;
  }
}

TEST_F(ForecastDestinations, WithoutATrainEveryStationIsOfferedAndTheLastSelected) {
  ForecastFillDestinations(nullptr, list_);
  EXPECT_EQ(Codes(*list_), (std::vector<int32_t>{kS1, kS2, kS3, kS4}));
  EXPECT_EQ(list_->GetSelIndex(), 3);
  ForecastFillDestinations(nullptr, nullptr);
  const ForecastPopupDestinations& p = ForecastPopupDestinationList();
  EXPECT_EQ(Codes(p), (std::vector<int32_t>{kS1, kS2, kS3, kS4}));
  EXPECT_EQ(p.selected, 3);
  EXPECT_EQ(p.selection, 3);
}

TEST_F(ForecastDestinations, ATrainOfOneEventGetsAnEmptyListAndNoRunningTimesLeaveTheListAlone) {
  THemGlobal& g = HEM_global();
  const int32_t one = AddThread(g.vReal, 2001, {Ev(ha_START, kT0, kS1)});
  list_->AddString("старое");
  ForecastFillDestinations(g.vReal.At(one), list_);
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_EQ(list_->GetSelIndex(), -1);
  ForecastPopupDestinationList().selection = 2;
  ForecastFillDestinations(g.vReal.At(one), nullptr);
  EXPECT_TRUE(ForecastPopupDestinationList().items.empty());
  EXPECT_EQ(ForecastPopupDestinationList().selection, -1);

  g.runTimes.clear();
  list_->AddString("старое");
  const int32_t two = AddThread(g.vReal, 2002, {Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0 + 300, kS2)});
  ForecastFillDestinations(g.vReal.At(two), list_);
  ASSERT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(list_->GetString(0), "старое");
}

// The graph exchange with a peer: this workstation controls kS2 (flag 8)
// and watches kS3 (flag 0x10).
class ForecastMovable : public ForecastDistrict {
 protected:
  void SetUp() override {
    ForecastDistrict::SetUp();
    HemNetState::Instance().Clear();
  }
  void TearDown() override {
    HemNetState::Instance().Clear();
    ForecastDistrict::TearDown();
  }
  static void LinkToAPeer() {
    HemNetState& s = HemNetState::Instance();
    s.Peers.push_back(HemNetPeer{});
    s.OwnStations = {{kS2, 8}, {kS3, 0x10}};
  }
};

TEST_F(ForecastMovable, OnlyPredictedEventsMoveAndWithPeersOnlyWhereThisWorkstationControls) {
  THemGlobal& g = HEM_global();
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    int32_t predicted;
    int32_t index;
    bool alone, linked;
  } cases[] = {
      {"a fact event", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 60, kS2)}, 1, 0, false, false},
      {"past the events", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 60, kS2)}, 1, 2, false, false},
      {"no predicted part", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 60, kS2)}, 0, 1, false, false},
      {"controlled station", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 60, kS2)}, 1, 1, true, true},
      {"watched station", {Ev(ha_STOP, kT0, kS2), Ev(ha_STOP, kT0 + 300, kS3)}, 1, 1, true, false},
      {"foreign station", {Ev(ha_STOP, kT0, kS2), Ev(ha_STOP, kT0 + 300, kS4)}, 1, 1, true, false},
      {"train last seen abroad", {Ev(ha_STOP, kT0, kS1), Ev(ha_STOP, kT0 + 300, kS2)}, 1, 1, true, false},
      {"no fact part", {Ev(ha_STOP, kT0, kS2), Ev(ha_START, kT0 + 60, kS2)}, 2, 0, true, true},
      // A span event's far end counts as its place too.
      {"last seen on a span into kS2", {Ev(ha_MOVE, kT0, kS1, kS2), Ev(ha_STOP, kT0 + 300, kS2)}, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    const int32_t i = AddThread(g.vReal, 2001, c.events, 77, c.predicted);
    const HemThread& t = *g.vReal.At(i);
    HemNetState::Instance().Clear();
    EXPECT_EQ(ForecastEventMovable(t, c.index), c.alone) << c.what << " without peers";
    LinkToAPeer();
    EXPECT_EQ(ForecastEventMovable(t, c.index), c.linked) << c.what << " with a peer";
  }
}

}  // namespace
