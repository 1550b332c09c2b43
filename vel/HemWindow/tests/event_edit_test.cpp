// The event editor's correction of a station event.
#include <vector>

#include "Hem/HemEvents.h"
#include "HemWindow/HemEventEdit.h"
#include "Net/HemNetState.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

// Checks how an edited event is written back to a thread, first through the plain functions and
// then through the dialog that calls for the edit. The fixtures build on one another: the first
// puts a thread with fixed id 5 into the shared vReal and clears the shared HemNetState around
// each test, the next adds track rows and drives modal windows through a hook, the last keeps
// settings in a folder of its own. Since vReal, HemNetState and the modal hook are global, a test
// has to leave them cleared for the next one.
constexpr int32_t A = 12340, B = 12350, C = 12360;
constexpr time_t kDay = 19967 * 86400;
constexpr time_t kHour = 3600, kMinute = 60;

// An entered time has no date, so the day is chosen that puts it closest to the old moment. From
// 23:50, an entered 00:10 would lie 23 h 40 min back on the same day, so the next day is taken.
// From 12:00, 23:59 is 11 h 59 min ahead, just under half a day, and stays on the same day.
TEST(EventEdit, TheEnteredTimeIsTakenOnTheDayNearestTheOldMoment) {
  struct Case {
    time_t old;
    int32_t hour, minute;
    time_t want;
  } const cases[] = {
      {kDay + 23 * kHour + 50 * kMinute, 0, 10, kDay + 86400 + 10 * kMinute},  // 20 minutes later
      {kDay + 10 * kMinute, 23, 50, kDay - 10 * kMinute},
      {kDay + 10 * kHour, 11, 30, kDay + 11 * kHour + 30 * kMinute},
      {kDay + 10 * kHour + 42, 10, 0, kDay + 10 * kHour},  // the seconds go
      {kDay + 12 * kHour, 23, 59, kDay + 23 * kHour + 59 * kMinute},
  };
  for (const Case& c : cases) EXPECT_EQ(HemEditedMoment(c.old, c.hour, c.minute), c.want) << (c.old - kDay) / 60;
}

TEST(EventEdit, TheMinuteButtonsCarryIntoTheHour) {
  struct Case {
    int32_t hour, minute;
    int step;
    int32_t wantHour, wantMinute;
  } const cases[] = {
      {10, 59, 1, 11, 0}, {23, 59, 1, 0, 0}, {10, 0, -1, 9, 59}, {0, 0, -1, 23, 59}, {10, 30, 1, 10, 31},
  };
  for (const Case& c : cases) {
    // HemStepMinute changes both numbers in place, so it works on copies and the case keeps its
    // start values for the failure text.
    int32_t h = c.hour, m = c.minute;
    HemStepMinute(h, m, c.step);
    EXPECT_EQ(h, c.wantHour) << c.hour << ":" << c.minute << " " << c.step;
    EXPECT_EQ(m, c.wantMinute) << c.hour << ":" << c.minute << " " << c.step;
  }
}

TEST(EventEdit, ASpanOfOneTrackShowsItAndCannotBeChanged) {
  // The first argument is the number of tracks, the second the track asked for. With one track,
  // track 1 is shown although 2 was asked for; with three, the 2 is kept and the range is 1 to 3.
  const HemSpanTrackChoice none = HemSpanTrackChoiceOf(0, 2), one = HemSpanTrackChoiceOf(1, 2),
                           three = HemSpanTrackChoiceOf(3, 2);
  EXPECT_FALSE(none.editable);
  EXPECT_EQ(none.shown, 0);
  EXPECT_FALSE(one.editable);
  EXPECT_EQ(one.shown, 1);
  EXPECT_TRUE(three.editable);
  EXPECT_EQ(three.shown, 2);
  EXPECT_EQ(three.low, 1);
  EXPECT_EQ(three.high, 3);
}

class EventEditThread : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    HemNetState::Instance().Clear();
  }
  void TearDown() override { HemNetState::Instance().Clear(); }
  // The thread is added first and its events are then loaded at the index AddRaw returned. The id
  // is the same on each call, so a test that adds more than once must clear vReal in between.
  uint16_t Add(std::vector<HemEvent> events) {
    HemThread t = Thread(events.data(), int32_t(events.size()), 2);
    t.ThId = 5;
    t.PeDBA = 7;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(t, true);
    v.LoadEvents(i, std::span<const HemEvent>(events.data(), events.size()), int32_t(events.size()));
    return 5;
  }
  // Reads just the first `fact` events, and expects the id to be in vReal.
  static std::vector<time_t> Moments(uint16_t id) {
    const HemThread* t = HEM_global().vReal.FindById(id);
    std::vector<time_t> out;
    for (int32_t k = 0; k < t->fact; ++k) out.push_back(t->ArrayBody[k].Moment);
    return out;
  }
};

TEST_F(EventEditThread, ALaterTimeMovesTheNextEventsAlongUnlessThePeerLinkKeepsTheirPlace) {
  const time_t t0 = kDay + 10 * kHour;
  HemEvent run = Event(ha_MOVE, t0 + 10 * kMinute, A, B);
  const std::vector<HemEvent> events = {Event(ha_START, t0, A, 1), run, Event(ha_THROUGH, t0 + 20 * kMinute, B, 1),
                                        Event(ha_STOP, t0 + 40 * kMinute, C, 1)};
  struct Case {
    const char* what;
    bool peerGovernsB;
    std::vector<time_t> want;
  } const cases[] = {
      {"all ours", false, {t0 + 30 * kMinute, t0 + 30 * kMinute, t0 + 30 * kMinute, t0 + 40 * kMinute}},
      // The run from A is ours through A; the pass at B is the peer's.
      {"B a peer's", true, {t0 + 30 * kMinute, t0 + 30 * kMinute, t0 + 20 * kMinute, t0 + 40 * kMinute}},
  };
  for (const Case& c : cases) {
    HEM_global().vReal.Clear(true);
    HemNetState& st = HemNetState::Instance();
    st.Clear();
    // With a peer set, B is left out of the own stations, so the pass at B keeps 10:20 even though
    // the events before it move to 10:30.
    if (c.peerGovernsB) {
      st.SetPeer(Nx_ChanId_t{0x0100007F, 9002}, 0);
      st.OwnStations.push_back({A, 0x18});
      st.OwnStations.push_back({C, 0x18});
    }
    const uint16_t id = Add(events);
    HemEventEditValues v;
    v.hour = 10;
    v.minute = 30;
    v.park = 2;
    v.way = 3;
    HemThread* t = HEM_global().vReal.FindById(id);
    // Set by hand so that the last check can show the edit takes the flag off.
    t->ArrayBody[0].Ops |= TE_ASOUP;
    // The result is the index of the edited event, here 0.
    EXPECT_EQ(HemApplyEventEdit(HEM_global(), id, t->ArrayBody[0], v, true), 0) << c.what;
    EXPECT_EQ(Moments(id), c.want) << c.what;
    EXPECT_EQ(qz::Value(t->ArrayBody[0].Park), 2);
    EXPECT_EQ(t->ArrayBody[0].Waynum, 3);
    EXPECT_EQ(t->ArrayBody[0].Ops & TE_ASOUP, 0);
  }
}

TEST_F(EventEditThread, AnEarlierTimeMovesTheEarlierEventsAndTheTrackParityTurnsTheWrongWayMark) {
  const time_t t0 = kDay + 10 * kHour;
  const uint16_t id = Add({Event(ha_START, t0, A, 1), Event(ha_STOP, t0 + 20 * kMinute, B, 1)});
  HemThread* t = HEM_global().vReal.FindById(id);
  // An odd track to start from: 1 to 2 changes the parity and sets the mark, 2 to 4 does not
  // change it.
  t->ArrayBody[1].Spanway = 1;
  HemEventEditValues v;
  v.hour = 9;
  v.minute = 55;
  v.spanway = 2;
  EXPECT_EQ(HemApplyEventEdit(HEM_global(), id, t->ArrayBody[1], v, false), 1);
  // The stop goes from 10:20 to 9:55, ahead of the start at 10:00, so the start is pulled back to
  // 9:55 as well.
  EXPECT_EQ(Moments(id), (std::vector<time_t>{t0 - 5 * kMinute, t0 - 5 * kMinute}));
  EXPECT_EQ(t->ArrayBody[1].Ops & TE_WRONG_WAY, TE_WRONG_WAY);
  EXPECT_EQ(t->ArrayBody[1].Spanway, 2);
  // The same parity leaves the mark; an event no longer there changes nothing.
  v.spanway = 4;
  EXPECT_EQ(HemApplyEventEdit(HEM_global(), id, t->ArrayBody[1], v, false), 1);
  EXPECT_EQ(t->ArrayBody[1].Ops & TE_WRONG_WAY, TE_WRONG_WAY);
  HemEvent gone = t->ArrayBody[1];
  // With another station the copy matches no event of the thread, which gives -1; so does a thread
  // id that does not exist.
  gone.ESR = 1;
  EXPECT_EQ(HemApplyEventEdit(HEM_global(), id, gone, v, false), -1);
  EXPECT_EQ(HemApplyEventEdit(HEM_global(), 99, t->ArrayBody[1], v, false), -1);
}


// ---- the dialog ----

class EventEditDialog : public EventEditThread {
 protected:
  void SetUp() override {
    EventEditThread::SetUp();
    LoadLanguage(25);
    // Three (park, way) pairs of station A: (1, 1), (1, 2) and (2, 5). The dialog's track button
    // walks through them in this order.
    HEM_global().trackRows = {{A, 1, 1, 0}, {A, 1, 2, 0}, {A, 2, 5, 0}};
  }
  void TearDown() override {
    // The tests' hooks capture local variables by reference, so a hook must not outlive its test.
    wl::testing::SetModalHook(nullptr);
    EventEditThread::TearDown();
  }
  static std::string Text(wl::TWindow& w, int id) { return wl::testing::TextOf(*wl::testing::FindControl(w, id)); }
  // Gives an empty string when the control is no combo box or has no selection, so the comparison
  // fails instead of the program.
  static std::string Selected(wl::TWindow& w, int id) {
    auto* box = dynamic_cast<wl::TComboBox*>(wl::testing::FindControl(w, id));
    return box && box->GetSelIndex() >= 0 ? box->GetString(box->GetSelIndex()) : std::string();
  }
};

TEST_F(EventEditDialog, TheDialogShowsTheEventAndOkAppliesTheTimeAndTrack) {
  const time_t t0 = kDay + 10 * kHour + 59 * kMinute + 40;  // shown as 11:00
  const uint16_t id = Add({Event(ha_START, t0, A, 1), Event(ha_STOP, t0 + 20 * kMinute, B, 1)});
  HemThread* t = HEM_global().vReal.FindById(id);
  t->ArrayBody[0].Waynum = 2;
  std::string hours, minutes, afterUp, park, way;
  // Each flag starts opposite to the value expected, so the checks fail if the hook never ran.
  bool locked = false, previous = true, next = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    // The thread is marked as not to be changed while the dialog is open.
    locked = (HEM_global().vReal.FindById(id)->flags_data & TF_MUSNT_CHANGE) != 0;
    hours = Text(w, 1100);
    minutes = Text(w, 102);
    park = Selected(w, 783);
    way = Selected(w, 785);
    // The event is the thread's first, so there is none to go back to, but one follows.
    previous = wl::testing::FindControl(w, 107)->IsWindowEnabled();
    next = wl::testing::FindControl(w, 106)->IsWindowEnabled();
    // 11:00 up to 11:01, then the next (park, way) pair: park 2, way 5.
    EXPECT_TRUE(wl::testing::Click(w, 913));
    afterUp = Text(w, 102);
    EXPECT_TRUE(wl::testing::Click(w, 912));
    EXPECT_TRUE(wl::testing::Click(w, wl::IDOK));
  });
  TEditEventDialog dialog(nullptr, HEM_global(), id, t->ArrayBody[0], kDialogEventEdit);
  EXPECT_EQ(dialog.Execute(), wl::IDOK);
  EXPECT_TRUE(locked);
  EXPECT_EQ(hours, "11");
  EXPECT_EQ(minutes, "00");
  EXPECT_EQ(afterUp, "01");
  EXPECT_EQ(park, "1");
  EXPECT_EQ(way, "2");
  EXPECT_FALSE(previous);
  EXPECT_TRUE(next);
  // Starting from 10:59:40, the stored moment is 11:01:00: the minute step counts from the time
  // shown, and the seconds are dropped.
  EXPECT_EQ(t->ArrayBody[0].Moment, kDay + 11 * kHour + kMinute);
  EXPECT_EQ(qz::Value(t->ArrayBody[0].Park), 2);
  EXPECT_EQ(t->ArrayBody[0].Waynum, 5);
}

TEST_F(EventEditDialog, TheCaptionNamesTheKindAndPlaceWithinItsLength) {
  const uint16_t id = Add({Event(ha_START, kDay + 10 * kHour, A, 1)});
  TEditEventDialog dialog(nullptr, HEM_global(), id, HEM_global().vReal.FindById(id)->ArrayBody[0], kDialogEventEdit);
  const std::string caption = dialog.GroupCaption();
  EXPECT_LE(caption.size(), 49u);
  // A match at position 0 means the caption begins with the operation's name; the greater length
  // below shows that more follows it.
  EXPECT_EQ(caption.rfind(HemOperationName(ha_START), 0), 0u) << caption;
  EXPECT_GT(caption.size(), HemOperationName(ha_START).size());
}

// The dialog opens where it was last closed: the placement kept under
// "\HEM\EventEditWindow" is read at set-up and written on every way out;
// without the key, and when the caller does not ask for it, nothing is kept.
class EventEditPlacement : public EventEditDialog {
 protected:
  void SetUp() override {
    // Set before the base set-up, so that set-up already runs with this folder.
    config_.Set((folder_.path() / "cfg").string());
    EventEditDialog::SetUp();
  }
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
};

TEST_F(EventEditPlacement, TheDialogOpensWhereItWasClosed) {
  constexpr const char* kKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\EventEditWindow";
  const uint16_t id = Add({Event(ha_START, kDay + 10 * kHour, A, 1)});
  const HemEvent event = HEM_global().vReal.FindById(id)->ArrayBody[0];
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kKey, key), plat::RegOk);
  key.SetDword("Pos.X", 120);
  key.SetDword("Pos.Y", 90);
  struct Case {
    const char* what;
    int close;
    bool remember;
    wl::TPoint opened, stored;
  } const cases[] = {
      {"OK", wl::IDOK, true, {120, 90}, {130, 95}},
      {"cancel", wl::IDCANCEL, true, {130, 95}, {140, 100}},
      {"not asked for", wl::IDOK, false, {-1, -1}, {140, 100}},
  };
  for (const Case& c : cases) {
    wl::TPoint opened{-1, -1};
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      const wl::TRect r = w.GetWindowRect();
      // Read before the move. Without remembering, the place is not recorded and stays at (-1,
      // -1).
      if (c.remember) opened = {r.left, r.top};
      w.MoveWindow({r.left + 10, r.top + 5, r.right + 10, r.bottom + 5});
      w.SendMessage(wl::WM_COMMAND, c.close, 0);
    });
    TEditEventDialog dialog(nullptr, HEM_global(), id, event, kDialogEventEdit, nullptr, c.remember);
    EXPECT_EQ(dialog.Execute(), c.close) << c.what;
    EXPECT_EQ(opened, c.opened) << c.what;
    uint32_t x = 0, y = 0;
    ASSERT_EQ(key.GetDword("Pos.X", x), plat::RegOk);
    ASSERT_EQ(key.GetDword("Pos.Y", y), plat::RegOk);
    EXPECT_EQ(wl::TPoint(int(x), int(y)), c.stored) << c.what;
  }
}

}  // namespace
