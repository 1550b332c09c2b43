// The list of all speed warnings and the cancel-time question, over the
// sample polygon's warnings table and the game's command road.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Lgk/StationPairTable.h"
#include "WarningInput/ObjWarnList.h"
#include "WarningInput/WarningList.h"
#include "platform/local_fields.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "warn_fixture.h"

namespace {

// The moment the records' times are written against, as offsets in seconds: kNow + 3600 ends an
// hour ahead. Enter puts the game clock back to this moment after each entry, so what the window
// judges to be in force, over or still to come agrees with the offsets. Moving the clock without
// restoring it would shift warnings into another state.
constexpr int32_t kNow = kWarnTestTime;

// Builds a span warning from a fresh record, with all three speeds equal and a fixed stretch from
// 105000 to 106000 metres. The station order is kept as given, so a and b can be swapped to
// describe the same span from its other end. A speed of 0 yields a record that the list treats as
// a window.
WarningRecord Span(int32_t a, int32_t b, int32_t speed, int32_t start, int32_t end) {
  WarningRecord r = FreshWarningRecord();
  r.Type = 1;
  r.EsrOne = a;
  r.EsrTwo = b;
  r.Way = 2;
  r.DistanceFrom = 105000;
  r.DistanceTo = 106000;
  r.Vpas = r.Vgr = r.Vels = speed;
  r.TimeStart = start;
  r.TimeEnd = end;
  return r;
}

FullWarningItem Item(const WarningRecord& r) {
  FullWarningItem item;
  item.record = r;
  item.state = WarningDisplayState(r, kNow, 0);
  return item;
}

// Both time bounds are strict. With kNow strictly between start and end the warning is in force,
// but with kNow equal to either bound neither comparison decides, and the state passed in as
// previous comes back. The two boundary rows therefore pass a previous state, while the others
// pass 0 and must get their state from the times alone.
TEST(FullWarningListRules, FullWarningListStatesFollowTheGameTime) {
  // Its times would put it in force (100 s either side of kNow), yet the expected state is
  // kWrnNoPlace. With no station set, the missing place has to be decided before the times are
  // looked at.
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.TimeStart = kNow - 100;
  train.TimeEnd = kNow + 100;
  const struct {
    const char* what;
    WarningRecord record;
    uint32_t previous;
    uint32_t state;
  } cases[] = {
      {"in force", Span(12340, 12350, 40, kNow - 1, kNow + 1), 0, kWrnInForce},
      {"until cancelled, started", Span(12340, 12350, 40, kNow - 1, kWarningUntilCancelled), 0, kWrnInForce},
      {"over", Span(12340, 12350, 40, kNow - 10, kNow - 1), 0, kWrnOver},
      {"not yet in force", Span(12340, 12350, 40, kNow + 1, kNow + 10), 0, kWrnNotYet},
      {"now at its start keeps the state", Span(12340, 12350, 40, kNow, kNow + 10), kWrnNotYet, kWrnNotYet},
      {"now at its end keeps the state", Span(12340, 12350, 40, kNow - 10, kNow), kWrnInForce, kWrnInForce},
      {"a train warning has no place", train, 0, kWrnNoPlace},
  };
  for (const auto& c : cases) EXPECT_EQ(WarningDisplayState(c.record, kNow, c.previous), c.state) << c.what;
}

TEST(FullWarningListRules, WrnListComparatorOrdersByEachKey) {
  const WarningRecord slow = Span(12340, 12350, 25, kNow - 100, kNow + 100);
  // Its first station code, 12350, is higher than that of slow, but its stretch starts lower, at
  // 104000 against 105000. Key 4 must put it first, which shows that spans are ordered by metres
  // and not by station code.
  WarningRecord fast = Span(12350, 12340, 60, kNow - 50, kWarningUntilCancelled);
  fast.DistanceFrom = 104000;
  // With no passenger speed but a freight one it sorts behind slow under key 0. Under key 4 its
  // place is the station code itself, so 12340 is compared with the 105000 metres of slow and
  // comes first.
  WarningRecord station = FreshWarningRecord();
  station.Type = 1;
  station.EsrOne = 12340;
  station.Vpas = 0;
  station.Vgr = 40;
  station.TimeEnd = kNow + 50;
  // windowB is copied here, before either record is edited, so the two differ just in the end
  // fields set below. windowA then has a length of 7200 - 3600 = 3600 s. Key 9 compares
  // TimeFactEnd, kNow + 60 against kNow + 7200, and puts windowB first.
  WarningRecord windowA = Span(12340, 12350, 0, kNow, kNow + 3600), windowB = windowA;
  windowA.TimeFactEnd = kNow + 7200;  // 1 h beyond its end
  windowB.TimeEnd = kWarningUntilCancelled;
  windowB.TimeFactEnd = kNow + 60;  // no length: its end never comes
  // The two records are set up so that keys 6 and 7 disagree: by DistanceTo trainB comes first
  // (2001 before 2002), by ObjName trainA does ("1234" before "12345"). A comparator that read the
  // wrong field for either key would fail one of the rows.
  WarningRecord trainA = FreshWarningRecord(), trainB = FreshWarningRecord();
  std::memcpy(trainA.ObjName, "1234", 4);
  std::memcpy(trainB.ObjName, "12345", 5);
  trainA.DistanceTo = 2002;
  trainB.DistanceTo = 2001;
  const struct {
    const char* what;
    WarningRecord a, b;
    int key, direction, result;
  } cases[] = {
      {"0: with a passenger speed first", slow, station, 0, 1, -1},
      {"1: passenger speed", slow, fast, 1, 1, -1},
      {"1: descending", slow, fast, 1, -1, 1},
      {"2: start time", slow, fast, 2, 1, -1},
      {"3: an until-cancelled end after a dated one", fast, slow, 3, 1, 1},
      {"3: a dated end before it", station, fast, 3, 1, -1},
      {"4: span by its first position", fast, slow, 4, 1, -1},
      {"4: a station by its code, below a span's metres", station, slow, 4, 1, -1},
      {"5: all equal", slow, fast, 5, 1, 0},
      {"6: second position", trainB, trainA, 6, 1, -1},
      {"7: the record's text byte by byte, the shorter first", trainA, trainB, 7, 1, -1},
      {"9: window end", windowB, windowA, 9, 1, -1},
      {"10: a window without length before one with", windowB, windowA, 10, 1, -1},
  };
  // Each pair is compared both ways round, and the swapped result must be the exact negative. A
  // sort needs this consistency: a key that answered -1 in both directions would give no valid
  // order. For the equal pair of key 5 both answers are 0.
  for (const auto& c : cases) {
    EXPECT_EQ(WrnListComparator(c.key, c.direction).Compare(c.a, c.b), c.result) << c.what;
    EXPECT_EQ(WrnListComparator(c.key, c.direction).Compare(c.b, c.a), -c.result) << c.what << " (swapped)";
  }
}

// The sample's warnings as the list finds them: on the span Березино -
// Озёрная in force (40), not yet in force and until cancelled (25, its
// stations the other way round), over, a window in force and one to come,
// a warning at the station, a train's warning, and one on a span to a
// station outside the polygon that the list may not change.
class FullWarningListTest : public WarnGameTest {
 protected:
  void SetUp() override {
    WarnGameTest::SetUp();
    SetExchangeMode(Exchange::Field);
    BuildSpanTable();
    // Keeps the stretch from 105000 to 106000 that Span sets. The other entries on this span are
    // moved to stretches that do not overlap it.
    inForce_ = Enter(Span(12340, 12350, 40, kNow - 600, kNow + 3600));
    // Each at a zone of its own: the table takes no two at one place at once.
    future_ = Enter(Zone(Span(12350, 12340, 25, kNow + 1800, kWarningUntilCancelled), 104600, 104900));
    // Ended 60 s before kNow. Enter can still place it because it turns the clock back to the
    // record's start, two hours earlier, for the entry.
    WarningRecord over = Span(12340, 12350, 15, kNow - 7200, kNow - 60);
    over.DistanceFrom = 104200;
    over.DistanceTo = 104500;
    over_ = Enter(over);
    // Speed 0 sends this one to list 102. Its end is at kNow + 600 and its TimeFactEnd at kNow +
    // 4200, a difference of 3600 s, which the list has to show as "01:00".
    WarningRecord window = Span(12340, 12350, 0, kNow - 300, kNow + 600);
    window.TimeFactEnd = kNow + 4200;
    window.Org = kTextWrnColWindowKind;  // a service whose text the pack holds
    window_ = Enter(Zone(window, 106100, 106400));
    futureWindow_ = Enter(Zone(Span(12340, 12350, 0, kNow + 600, kNow + 1200), 106500, 106800));
    WarningRecord station = FreshWarningRecord();
    station.Type = 1;
    station.EsrOne = 12340;
    // For a station warning DistanceFrom carries the number of an object at the station, not
    // metres.
    station.DistanceFrom = static_cast<int32_t>(Object("1"));
    station.Vpas = station.Vgr = station.Vels = 50;
    station.TimeStart = kNow - 60;
    station.TimeEnd = kNow + 60;
    station_ = Enter(station);
    train_ = Enter(TrainWarning(2001));
    WarningRecord foreign = Span(12340, 13330, 30, kNow - 60, kNow + 600);
    // The Id is set by hand because this record goes straight into the table. It bypasses
    // ApplyWarning, from which the other entries get theirs.
    foreign.Id = 700;
    WarningsTableAppend(MakeWarningEntry(foreign));
    foreign_ = 700;
  }
  static WarningRecord Zone(WarningRecord r, int32_t from, int32_t to) {
    r.DistanceFrom = from;
    r.DistanceTo = to;
    return r;
  }
  uint16_t Enter(WarningRecord r) {
    // Entered as at its start, so that an ended one is taken too.
    GameClock::Instance().Set(std::min(kNow, qz::Value(r.TimeStart)), 0);
    // EXPECT rather than ASSERT, since gtest's fatal checks do not compile in a function that
    // returns a value. After a refusal the test therefore runs on, and the warning's own checks
    // fail later as well; the first failure reported is the one to read.
    EXPECT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
    GameClock::Instance().Set(kNow, 0);
    return r.Id;
  }
  // A train's warning uses the distance fields for something else: DistanceFrom holds what
  // UnitRecord returned for the number, and DistanceTo the number itself, which the list shows in
  // its first column. The end is left as the fresh record has it.
  static WarningRecord TrainWarning(int32_t number) {
    const uint32_t at = UnitRecord(number);
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.DistanceFrom = static_cast<int32_t>(at);
    r.DistanceTo = number;
    r.Way = -1;
    std::memcpy(r.IndexPE, kUnitRecordIndex, sizeof r.IndexPE);
    r.Vpas = r.Vgr = r.Vels = 20;
    r.TimeStart = kNow;
    return r;
  }
  // The cast is to a reference, so it throws std::bad_cast if the modal that opened is some other
  // window.
  static FullWarningList& List(wl::TWindow& w) { return dynamic_cast<FullWarningList&>(w); }
  static wl::TListWindowEx& Rows(wl::TWindow& w, int id) {
    return *dynamic_cast<wl::TListWindowEx*>(wt::FindControl(w, id));
  }
  // The Ids of a list's rows, top to bottom.
  static std::vector<uint16_t> Ids(wl::TWindow& w, int id) {
    std::vector<uint16_t> out;
    wl::TListWindowEx& list = Rows(w, id);
    const auto& items = List(w).Items();
    // A row's item data is an index into Items(), not the row number. Sorting and filtering can
    // rearrange rows freely, and reading Items() by row number would return the wrong warning as
    // soon as the two orders differ.
    for (int row = 0; row < list.GetItemCount(); ++row) out.push_back(items[list.GetItemData(row)].record.Id);
    return out;
  }
  // Returns -1 when the warning is not shown, which the tests use to check that a filter hides it.
  // Callers that need the row must rule out -1 before they index with it.
  static int RowOf(wl::TWindow& w, int id, uint16_t warning) {
    const std::vector<uint16_t> ids = Ids(w, id);
    const auto at = std::find(ids.begin(), ids.end(), warning);
    return at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
  }
  // Selects exactly the rows of these warnings.
  static void Select(wl::TWindow& w, int id, std::initializer_list<uint16_t> warnings) {
    wl::TListWindowEx& list = Rows(w, id);
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemSelected(row, false);
    for (uint16_t warning : warnings) {
      const int row = RowOf(w, id, warning);
      // A failed ASSERT leaves only Select, not the test that called it. OnSelectionChanged is
      // then skipped, and the buttons still reflect the earlier selection.
      ASSERT_GE(row, 0) << "warning " << warning << " is not in list " << id;
      list.SetItemSelected(row, true);
    }
    // The rows are selected from code, so the window is told explicitly; this call brings the
    // buttons into line with the new selection.
    List(w).OnSelectionChanged();
  }
  // Clicks only the boxes that are still clear, because a click toggles and would hide rows that
  // are already shown. Box 114, for what is in force, starts checked and needs no click.
  static void ShowAllStates(wl::TWindow& w) {
    for (int box : {104, 106})
      if (!Checked(w, box)) EXPECT_TRUE(wt::Click(w, box));
  }
  static bool InTable(uint16_t id, WarningRecord& out) { return FindWarningById(out, id) >= 0; }
  uint16_t inForce_ = 0, future_ = 0, over_ = 0, window_ = 0, futureWindow_ = 0, station_ = 0, train_ = 0,
           foreign_ = 0;
};

TEST_F(FullWarningListTest, FullWarningListFiltersByStateAndShowsIconsAndEnds) {
  // The steps are handed over first and run while RunFullWarningList has the window open. They
  // capture the fixture by reference and use the Ids stored by SetUp.
  OnModal([&](wl::TWindow& w) {
    // Only 114 checked: what is in force.
    EXPECT_TRUE(Checked(w, 114));
    EXPECT_FALSE(Checked(w, 104));
    EXPECT_FALSE(Checked(w, 106));
    std::vector<uint16_t> shown = Ids(w, 101);
    // Both sides are sorted because this check is about which warnings pass the filter, not the
    // order in which the current sort column puts them.
    std::sort(shown.begin(), shown.end());
    std::vector<uint16_t> expected = {inForce_, station_, foreign_};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Ids(w, 102), std::vector<uint16_t>{window_});
    EXPECT_EQ(Rows(w, 102).GetItemImage(0), 3) << "a window in force";
    EXPECT_EQ(Rows(w, 102).GetItemText(0, 4), "01:00") << "the window's length beyond its end";
    // The icon combines state and kind: 0 to come, 1 a window to come, 2 in force, 3 a window in
    // force, 4 over.
    EXPECT_EQ(Rows(w, 101).GetItemImage(RowOf(w, 101, inForce_)), 2);
    // 106 shows what is to come: icon 0, a window's 1; the end until
    // cancelled as the pack's text.
    EXPECT_TRUE(wt::Click(w, 106));
    const int future = RowOf(w, 101, future_);
    ASSERT_GE(future, 0);
    EXPECT_EQ(Rows(w, 101).GetItemImage(future), 0);
    EXPECT_EQ(Rows(w, 101).GetItemText(future, 3), Utf8(kTextWrnUntilCancelled));
    EXPECT_EQ(Rows(w, 101).GetItemText(future, 1), "25" + Utf8(kTextWrnSpeedUnit));
    EXPECT_EQ(Rows(w, 102).GetItemImage(RowOf(w, 102, futureWindow_)), 1);
    EXPECT_EQ(RowOf(w, 101, over_), -1);
    EXPECT_TRUE(wt::Click(w, 104));
    EXPECT_EQ(Rows(w, 101).GetItemImage(RowOf(w, 101, over_)), 4);
    EXPECT_TRUE(wt::Click(w, 114));
    EXPECT_EQ(RowOf(w, 101, inForce_), -1) << "114 cleared hides what is in force";
  });
  RunFullWarningList(nullptr);
  EXPECT_EQ(modals_, 1);
}

TEST_F(FullWarningListTest, FullWarningListSortsByTheClickedColumnAndReversesOnTheSecondClick) {
  OnModal([&](wl::TWindow& w) {
    ShowAllStates(w);
    wl::TListWindowEx& list = Rows(w, 101);
    ASSERT_TRUE(wt::ClickColumnHeader(list, 3));  // the end, key 3
    const std::vector<uint16_t> ascending = Ids(w, 101);
    ASSERT_GE(ascending.size(), 3u);
    EXPECT_EQ(ascending.back(), future_) << "the until-cancelled end after every dated end";
    // By end time the list runs over_ (-60 s), station_ (+60), foreign_ (+600), inForce_ (+3600),
    // then future_, which has no dated end. No two ends are equal, so the descending order below
    // can be required to be the exact reverse.
    EXPECT_EQ(ascending.front(), over_);
    const int ascendingMark = list.SortImageOf(3);
    EXPECT_GE(ascendingMark, 0);
    EXPECT_EQ(list.SortImageOf(0), -1) << "the mark moved to the clicked column";
    ASSERT_TRUE(wt::ClickColumnHeader(list, 3));
    std::vector<uint16_t> descending = Ids(w, 101);
    EXPECT_EQ(descending.front(), future_);
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, ascending);
    EXPECT_GE(list.SortImageOf(3), 0);
    EXPECT_NE(list.SortImageOf(3), ascendingMark) << "the mark turns round";
    // The comment's column (key 5) sorts nothing.
    ASSERT_TRUE(wt::ClickColumnHeader(list, 4));
    // The vector was turned round above for the comparison with ascending. Turning it back gives
    // the order on screen, which the click on the comment's column must leave as it was.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(Ids(w, 101), descending);
  });
  RunFullWarningList(nullptr);
}

TEST_F(FullWarningListTest, FullWarningListTrainTabDisablesThePlaceAndStateControls) {
  OnModal([&](wl::TWindow& w) {
    auto* tabs = dynamic_cast<wl::TTabControl*>(wt::FindControl(w, 112));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCount(), 3);
    for (int id : {114, 104, 106, 108, 109}) EXPECT_TRUE(Enabled(w, id)) << id;
    tabs->SetSel(2);
    // SetSel moves the tab without sending a change notification, so the handler is called
    // directly. Without it the lists and controls would stay as they were for the first tab.
    List(w).OnTabChanged();
    for (int id : {114, 104, 106, 108, 109}) EXPECT_FALSE(Enabled(w, id)) << id;
    EXPECT_TRUE(Checked(w, 107));
    EXPECT_EQ(Ids(w, 103), std::vector<uint16_t>{train_});
    EXPECT_EQ(Rows(w, 103).GetItemText(0, 0), "2001");
    EXPECT_TRUE(Rows(w, 103).IsWindowVisible());
    EXPECT_FALSE(Rows(w, 101).IsWindowVisible());
  });
  RunFullWarningList(nullptr);
}

TEST_F(FullWarningListTest, FullWarningListButtonsFollowTheSelection) {
  OnModal([&](wl::TWindow& w) {
    ShowAllStates(w);
    // Viewing needs exactly one row. Cancelling and deleting take several, but one row the list
    // may not change blocks both for the whole selection. An ended warning can be deleted but not
    // cancelled, while one not yet in force can be cancelled.
    const struct {
      const char* what;
      std::vector<uint16_t> rows;
      bool view, cancel, remove;
    } cases[] = {
        {"nothing", {}, false, false, false},
        {"one in force", {inForce_}, true, true, true},
        {"two", {inForce_, future_}, false, true, true},
        {"one that is over", {over_}, true, false, true},
        {"one this list may not change", {foreign_}, true, false, false},
        {"with one it may not change", {inForce_, foreign_}, false, false, false},
    };
    for (const auto& c : cases) {
      wl::TListWindowEx& list = Rows(w, 101);
      for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemSelected(row, false);
      for (uint16_t id : c.rows) list.SetItemSelected(RowOf(w, 101, id), true);
      List(w).OnSelectionChanged();
      EXPECT_EQ(Enabled(w, 907), c.view) << c.what;
      EXPECT_EQ(Enabled(w, 906), c.cancel) << c.what;
      EXPECT_EQ(Enabled(w, 903), c.remove) << c.what;
      EXPECT_TRUE(Enabled(w, 909)) << c.what;
    }
  });
  RunFullWarningList(nullptr);
}

TEST_F(FullWarningListTest, FullWarningListSpanFilterTakesTheSpanInEitherOrder) {
  OnModal([&](wl::TWindow& w) {
    ShowAllStates(w);
    auto* spans = dynamic_cast<wl::TComboBox*>(wt::FindControl(w, 110));
    ASSERT_NE(spans, nullptr);
    ASSERT_GE(spans->GetCount(), 1);
    EXPECT_FALSE(spans->IsWindowEnabled());
    EXPECT_TRUE(wt::Click(w, 108));
    EXPECT_TRUE(spans->IsWindowEnabled());
    // The item data is an index into the station pair table. The pair may be stored from either
    // end, so both orders are accepted.
    int span = -1;
    for (int i = 0; i < spans->GetCount(); ++i)
      if (StationPairEntry(static_cast<int>(spans->GetItemData(i))) == StationPair{12340, 12350} ||
          StationPairEntry(static_cast<int>(spans->GetItemData(i))) == StationPair{12350, 12340})
        span = i;
    ASSERT_GE(span, 0) << "the sample's span is offered";
    spans->SetSelIndex(span);
    // Choosing an entry from code raises no CBN_SELCHANGE, so the test sends the message a user's
    // choice would cause: control id in the low word, notification in the high word, the combo's
    // handle as the last argument.
    w.SendMessage(wl::WM_COMMAND, 110 | (wl::CBN_SELCHANGE << 16), static_cast<wl::LPARAM>(spans->GetHandle()));
    std::vector<uint16_t> shown = Ids(w, 101);
    std::sort(shown.begin(), shown.end());
    // future_ belongs here although its stations are the other way round. station_ and foreign_
    // each share station 12340 with the span and must still be left out, so matching a single code
    // is not enough.
    std::vector<uint16_t> expected = {inForce_, future_, over_};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << "the span's warnings in either station order, no station's, no other span's";
    // The mask picks out three neighbouring flag bits, and exactly one of them, 0x10, may be set
    // while the span filter is chosen.
    EXPECT_EQ(List(w).FilterFlags() & 0x38u, 0x10u);
    EXPECT_TRUE(wt::Click(w, 107));
    EXPECT_GE(Ids(w, 101).size(), 5u);
  });
  RunFullWarningList(nullptr);
}

TEST_F(FullWarningListTest, FullWarningListCancelAsksOnceThenTheTimeOfEachAndStopsAtItsCancel) {
  boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDYES; };
  std::vector<uint16_t> order;
  int timeDialogs = 0;
  OnModal(
      [&](wl::TWindow& w) {
        ShowAllStates(w);
        Select(w, 101, {inForce_, future_, station_});
        // The questions follow the rows from top to bottom, not the order in which Select was
        // given the warnings. The order is read from the list and cut down to the three selected,
        // so order[0] is the one whose time is accepted.
        order = Ids(w, 101);
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](uint16_t id) { return id != inForce_ && id != future_ && id != station_; }),
                    order.end());
        EXPECT_TRUE(Enabled(w, 906));
        EXPECT_TRUE(wt::Click(w, 906));
      },
      [&](wl::TWindow& dialog) {
        ++timeDialogs;
        // The first is accepted at the proposed moment, the second cancelled.
        EXPECT_TRUE(wt::Click(dialog, timeDialogs == 1 ? 906 : 902));
      });
  RunFullWarningList(nullptr);
  ASSERT_EQ(order.size(), 3u);
  ASSERT_EQ(wt::BoxLog().size(), 1u);
  EXPECT_NE(wt::BoxLog()[0].text.find("3 " + Utf8(kTextWrnCancelFew)), std::string::npos) << wt::BoxLog()[0].text;
  // Two dialogs for three warnings: the cancelled second question ends the run, and the third
  // warning is never asked about.
  EXPECT_EQ(timeDialogs, 2);
  WarningRecord r{};
  ASSERT_TRUE(InTable(order[0], r));
  EXPECT_EQ(qz::Value(r.TimeEnd), kNow) << "the first ends at the proposed moment";
  // order[1] was cancelled in its dialog and order[2] never reached. None of the three ended at
  // kNow to begin with, so an end of kNow here could only come from the command.
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_TRUE(InTable(order[i], r));
    EXPECT_NE(qz::Value(r.TimeEnd), kNow) << "warning " << order[i] << " is unchanged";
  }
}

TEST_F(FullWarningListTest, FullWarningListCancelEndsATrainWarningAtOnceAndDeleteRemoves) {
  boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDYES; };
  int confirmations = 0;
  OnModal(
      [&](wl::TWindow& w) {
        auto* tabs = dynamic_cast<wl::TTabControl*>(wt::FindControl(w, 112));
        tabs->SetSel(2);
        List(w).OnTabChanged();
        Select(w, 103, {train_});
        EXPECT_TRUE(wt::Click(w, 906));
        EXPECT_TRUE(Ids(w, 103).empty());
        tabs->SetSel(0);
        List(w).OnTabChanged();
        Select(w, 101, {station_});
        EXPECT_TRUE(wt::Click(w, 903));
        EXPECT_EQ(RowOf(w, 101, station_), -1);
      },
      [&](wl::TWindow& box) {
        // The deletion's confirmation; no time is asked for either.
        ++confirmations;
        // The Yes button tells the two dialogs apart: a confirmation has one, the cancel-time
        // dialog is expected not to. The count of one at the end then shows that cancelling the
        // train's warning opened nothing.
        EXPECT_NE(wt::FindControl(box, wl::IDYES), nullptr) << "a cancel-time dialog opened";
        if (wt::FindControl(box, wl::IDYES) != nullptr) wt::Click(box, wl::IDYES);
      });
  RunFullWarningList(nullptr);
  WarningRecord r{};
  EXPECT_FALSE(InTable(train_, r));
  EXPECT_FALSE(InTable(station_, r));
  EXPECT_TRUE(InTable(inForce_, r));
  EXPECT_EQ(confirmations, 1);
  EXPECT_TRUE(wt::BoxLog().empty()) << "a single row asks no count";
}

TEST_F(FullWarningListTest, FullWarningListSkipsAWarningThatVanishedMeanwhile) {
  boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDYES; };
  OnModal([&](wl::TWindow& w) {
    Select(w, 101, {inForce_, station_});
    // The timed pass (or a peer) takes one away while the list shows it.
    WarningRecord gone{};
    const int at = FindWarningById(gone, station_);
    ASSERT_GE(at, 0);
    WarningsTableRemove(static_cast<size_t>(at));
    // Counted after the removal behind the list's back. Two rows are still selected but only
    // inForce_ is left in the table, so the count may drop by one and no other warning may be
    // taken in place of the missing one.
    const size_t before = WarningsTableCount();
    EXPECT_TRUE(wt::Click(w, 903));
    EXPECT_EQ(WarningsTableCount(), before - 1) << "only the one still there is removed";
  });
  RunFullWarningList(nullptr);
  WarningRecord r{};
  EXPECT_FALSE(InTable(inForce_, r));
  EXPECT_TRUE(InTable(future_, r));
}

// ------------------------------------------------------------ cancel time

class CancelWarningTimeTest : public WarnGameTest {
 protected:
  static wl::TDateTimePicker& Picker(wl::TWindow& w) {
    return *dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 101));
  }
  static bool Shown(wl::TWindow& w, int id) {
    wl::TWindow* c = wt::FindControl(w, id);
    return c != nullptr && c->IsWindowVisible();
  }
};

TEST_F(CancelWarningTimeTest, CancelWarningTimeRefusesAMomentBeforeTheEarliestAndStays) {
  int32_t refused = -1;
  OnModal([&](wl::TWindow& w) {
    // The earliest moment allowed is 60 minutes before kNow. 61 minutes back is one minute too
    // early and must be refused; 59 minutes back, tried below, is one minute inside and must be
    // accepted.
    Picker(w).SetTime(plat::LocalFields(kNow - 61 * 60));
    EXPECT_TRUE(wt::Click(w, 906));
    EXPECT_TRUE(w.IsWindow()) << "the dialog stays after the refusal";
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    EXPECT_EQ(wt::BoxLog()[0].caption, Utf8(kTextCancelTimeEarliestCaption));
    char earliest[64];
    const time_t t = kNow - 3600;
    struct tm local {};
    localtime_r(&t, &local);
    // The resource text is itself a strftime pattern in the narrow encoding, so the expected
    // message is formatted first and converted to UTF-8 afterwards. Local time is used, as in the
    // picker.
    std::strftime(earliest, sizeof earliest, ResourceText(kTextCancelTimeEarliest).narrow, &local);
    EXPECT_EQ(wt::BoxLog()[0].text, plat::ToUtf8(earliest));
    // Reached only if the ASSERT above held, since a failed one leaves the lambda. The starting
    // value of -1 would then remain and fail the last check.
    refused = 0;
    Picker(w).SetTime(plat::LocalFields(kNow - 59 * 60));
    EXPECT_TRUE(wt::Click(w, 906));
  });
  EXPECT_EQ(AskCancelTime(nullptr, kNow, kNow - 3600, kCancelTimeWarning), kNow - 59 * 60);
  EXPECT_EQ(refused, 0);
}

TEST_F(CancelWarningTimeTest, CancelWarningTimeOffersFourHoursAheadAndCancelAnswersNothing) {
  OnModal([&](wl::TWindow& w) {
    SYSTEMTIME min{}, max{};
    Picker(w).GetRange(min, max);
    EXPECT_EQ(plat::MomentOfLocalFields(max), kNow + kCancelTimeLatest);
    // Ten minutes past the limit. The picker itself holds the value to its range, so a late time
    // is corrected without the message box that an early one brings up.
    Picker(w).SetTime(plat::LocalFields(kNow + kCancelTimeLatest + 600));
    SYSTEMTIME held{};
    Picker(w).GetTime(held);
    EXPECT_EQ(plat::MomentOfLocalFields(held), kNow + kCancelTimeLatest) << "held to the latest";
    EXPECT_TRUE(wt::Click(w, 902));
  });
  // Cancel is reported as 0, so callers have to treat 0 as no answer and not as a moment.
  EXPECT_EQ(AskCancelTime(nullptr, kNow, kNow - 3600, kCancelTimeWarning), 0);
  // The train graph's end-time question is the same dialog.
  EXPECT_EQ(AskWarningEndTime(nullptr, kNow, kNow - 3600, kCancelTimeWarning), 0);
}

TEST_F(CancelWarningTimeTest, CancelWarningTimeModeChoosesTheAcceptButtonTextsAndColour) {
  const struct {
    int mode;
    int shown, hidden;
    uint32_t caption;
    wl::TColor colour;
  } cases[] = {
      {kCancelTimeWarning, 906, 901, kTextCancelTimeWarning, kWarnYellow},
      {kCancelTimeWindow, 901, 906, kTextCancelTimeWindow, kWarnRed},
  };
  for (const auto& c : cases) {
    OnModal([&](wl::TWindow& w) {
      EXPECT_TRUE(Shown(w, c.shown)) << c.mode;
      EXPECT_FALSE(Shown(w, c.hidden)) << c.mode;
      EXPECT_EQ(wt::TextOf(w), Utf8(c.caption)) << c.mode;
      // The text of control 102 is looked up as the caption's id plus one. The two resource ids
      // have to stay next to each other for both modes.
      EXPECT_EQ(Text(w, 102), Utf8(c.caption + 1)) << c.mode;
      EXPECT_EQ(dynamic_cast<TCancelWarningTime&>(w).CaptionColor(), c.colour) << c.mode;
      EXPECT_TRUE(wt::Click(w, c.shown));
    });
    // The picker is left untouched, so accepting returns the proposed moment, kNow, whichever of
    // the two buttons the mode shows.
    EXPECT_EQ(AskCancelTime(nullptr, kNow, kNow - 3600, c.mode), kNow) << c.mode;
  }
}

TEST_F(CancelWarningTimeTest, CancelWarningTimeCancelClearsTheOwnersPointerAndTheTime) {
  TCancelWarningTime* open = nullptr;
  // Starts as kNow so that the 0 expected at the end can only have been written by the dialog.
  int32_t time = kNow;
  TCancelWarningTime dialog(nullptr, &time, kNow - 3600, kCancelTimeWarning);
  // The owner's pointer is filled in at once, before the dialog runs, and cleared by the time
  // Execute returns. An owner can thus test it to see whether the dialog is open, and the variable
  // must outlive the dialog's run.
  dialog.SetOwnerPointer(&open);
  EXPECT_EQ(open, &dialog);
  OnModal([&](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, 902)); });
  EXPECT_EQ(dialog.Execute(), 902);
  EXPECT_EQ(open, nullptr);
  EXPECT_EQ(time, 0);
}

}  // namespace
