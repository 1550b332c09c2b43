// The span stop sheet on the sample haul (12340 at 104.0 km, 12350 at
// 108.5 km, two tracks): the graph window's command opens it at the press,
// the page proposes the stop's place and times, Apply writes the stop's
// three events, a comment makes a note through the road, and deleting the
// stop takes its note with it.
#include <gtest/gtest.h>

#include "qzlib/Packed.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningsOnGraph.h"
#include "Hem/HemLoading.h"
#include "Hem/HemWarnings.h"
#include "WarningInput/WarningEntry.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemRubber.h"
#include "HemWindow/HemSpanStop.h"
#include "HemWindow/HemThreadTips.h"
#include "engine/CommandRoad.h"
#include "graph_frame.h"
#include "platform/local_fields.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/menu.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;
constexpr int32_t A = 12340, B = 12350;
// Positions are in metres: 104.0 km is 104000, and the haul is 4500 m long.
constexpr int32_t kmA = 104000, kmB = 108500;
constexpr time_t kNine = 9 * 3600;

// Packs a point as mouse messages carry it, x in the low word and y in the high one: (3, 2)
// becomes 0x00020003. The casts to 16 bits keep a negative x from spilling into y.
wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

// For a movement or a stop on a span, `esr` is the first station and `park` carries the code of
// the second one, not a park.
HemEvent Event(uint32_t cat, time_t moment, int32_t esr, int32_t park = 0) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  e.Park = park;
  return e;
}

TEST(SpanStopValues, DurationTextsAndTheReasonOrder) {
  // The text is in minutes, and what gives no positive number falls back to 600 s. Only the first
  // four characters count, so "12345" is 1234 minutes, and reading stops at a line break, so
  // "7\r\n9" is 7.
  const struct {
    const char* text;
    int32_t seconds;
  } cases[] = {{"60", 3600}, {"1", 60}, {"0", 600}, {"-5", 600}, {"ab", 600}, {"", 600},
               {"12345", 1234 * 60}, {"7\r\n9", 420}};
  for (const auto& c : cases) EXPECT_EQ(HemSpanStopSeconds(c.text), c.seconds) << c.text;
  // Three reasons lead the list in this order; the rest of 7101 to 7120 follow ascending without
  // them, 20 in all.
  std::vector<uint32_t> expected = {7107, 7110, 7108};
  for (uint32_t id = 7101; id <= 7120; ++id)
    if (id != 7107 && id != 7110 && id != 7108) expected.push_back(id);
  EXPECT_EQ(HemSpanStopReasons(), expected);
}

class SpanStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.Set((dir_.path() / "cfg").string());
    game_.Install();
    // The model is loaded from a copy, so the events and notes the tests write do not reach the
    // sample itself.
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    // The sample's graph shows the haul 12340-12350.
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    // The span table comes from the loaded model, so it is built after it. The two records
    // expected next are the haul's two tracks.
    BuildSpanTable();
    ASSERT_EQ(CountSpanRecords(A, B), 2);
    LoadLanguage(25);
    GameClock::Instance().Set(10 * 3600, 0);
    // The road runs commands against the local model, so a note or a cancellation has taken effect
    // when the call returns and can be checked at once.
    GameCommandRoad() = CommandRoad(RoadMode::LocalModel, nullptr);
    HEM_global().graphOn = true;
    // The warnings table shows its notes on the graph, as the start-up sets it.
    InstallWarningsOnGraph();
    // A dispatcher's workstation: the span stop sheet is no simulation's.
    SetExchangeMode(Exchange::Field);
    // Message boxes are answered by themselves; otherwise one would hold up the test run.
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
    layout_ = OpenGraphFrame(frame_);
    ASSERT_NE(layout_, nullptr);
    frame_->Show(wl::SW_SHOW);
    wt::Pump();
  }
  void TearDown() override {
    // The hooks go first, then the window, and only after it the tables and the record store that
    // the window draws from.
    wt::SetModalHook(nullptr);
    wt::SetPopupMenuHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    frame_.reset();
    ClearWarningsTable();
    HemSetWarningStore({});
    HEM_global().graphOn = false;
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    // Leaves no current directory inside dir_, which is destroyed after this method as a member of
    // the fixture.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Train 2 over `events` in vReal, drawn; its id.
  uint16_t AddTrain(std::vector<HemEvent> events) {
    HemThread t;
    t.Init(int32_t(events.size()), 0, events.data());
    t.ident.numberTrain = 2;
    t.PeDBA = 5;
    const int32_t i = HEM_global().vReal.Append(t);
    EXPECT_GE(i, 0);
    // The appended thread has no points on screen until the queued change is drawn. Pumping here
    // lets Between and OpenSheetAt ask for them straight away.
    layout_->Graph()->QueueChangedThreads();
    wt::Pump();
    // Gives the thread's id, not its index: indexes shift as threads come and go, ids do not. 0
    // means the append failed.
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  // The point `share` of the way from event `a`'s point to event `a + 1`'s.
  wl::TPoint Between(uint16_t id, int32_t a, double share) {
    // Interpolates on a straight line between the two drawn points: with x 100 and 220, a share of
    // 0.25 gives 130. If either event is not drawn, the check fails and the point is (0, 0).
    THemGraph* graph = layout_->Graph();
    const std::optional<wl::TPoint> p = graph->EventPointById(id, a), q = graph->EventPointById(id, a + 1);
    EXPECT_TRUE(p && q) << "events " << a << " and " << a + 1 << " are drawn";
    if (!p || !q) return {};
    return {p->x + int(double(q->x - p->x) * share), p->y + int(double(q->y - p->y) * share)};
  }
  // The pointer over p, a right click there choosing the span stop sheet;
  // `act` runs in the sheet.
  void OpenSheetAt(wl::TPoint p, std::function<void(wl::TWindow&)> act) {
    THemGraph* graph = layout_->Graph();
    // The menu belongs to the marked thread, and moving the pointer over it is what marks it.
    // Without this message the right click would find no train.
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(p));
    ASSERT_NE(HEM_global().markedThreadId, 0) << "the thread is under the pointer";
    opened_ = 0;
    // The first modal window runs `act`; further ones are just counted, so an unexpected second
    // window shows up as opened_ greater than 1.
    wt::SetModalHook([this, act](wl::TWindow& w) {
      if (!w.IsWindow() || opened_++ > 0) return;
      act(w);
    });
    bool offered = false, tracked = false;
    wt::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) {
      tracked = graph->TrackedMenu() != nullptr;
      // The command may lie in a submenu, so the search goes down into each popup. A grayed item
      // does not count as offered.
      std::function<bool(const std::vector<wl::TMenuItem>&)> has = [&](const std::vector<wl::TMenuItem>& list) {
        for (const wl::TMenuItem& it : list)
          if ((!it.separator && it.id == kCmGraphSpanStop && !it.grayed) || has(it.popup)) return true;
        return false;
      };
      offered = has(items);
      // The hook's result is the operator's choice; 0 chooses nothing, and the sheet then stays
      // shut.
      return offered ? kCmGraphSpanStop : 0u;
    });
    graph->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, At(p));
    graph->SendMessage(wl::WM_RBUTTONUP, 0, At(p));
    wt::Pump();
    // The hook refers to `offered` and `tracked` of this call, so it must be gone before they are.
    wt::SetPopupMenuHook(nullptr);
    wt::SetModalHook(nullptr);
    EXPECT_TRUE(offered) << "the thread's menu offers the span stop sheet";
    EXPECT_TRUE(tracked) << "the window knows its menu while it is open";
    EXPECT_EQ(graph->TrackedMenu(), nullptr) << "and forgets it after";
    EXPECT_EQ(opened_, 1) << "the sheet opened";
  }
  // Null for a dialog that is not a property sheet, for a sheet without pages and for a first page
  // of another type. Callers check it before use.
  static THemSpanStopWin* PageOf(wl::TWindow& sheet) {
    auto* s = dynamic_cast<wl::TPropertySheet*>(&sheet);
    return s && !s->Pages().empty() ? dynamic_cast<THemSpanStopWin*>(s->Pages()[0]) : nullptr;
  }
  static std::string Text(wl::TWindow& sheet, int id) {
    wl::TWindow* c = wt::FindControl(sheet, id);
    return c ? wt::TextOf(*c) : std::string("<none>");
  }
  // A failed ASSERT here leaves just this helper; the calling test goes on with the edit
  // unchanged.
  static void SetEdit(wl::TWindow& page, int id, const char* text) {
    auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(page, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetText(text);
  }
  static std::vector<uint32_t> Kinds(const HemThread& t) {
    std::vector<uint32_t> k;
    for (int32_t i = 0; i < t.UsedEvents(); ++i) k.push_back(t.ArrayBody[i].Cat);
    return k;
  }
  // Walks the warnings table until WarningsTableAt reports no further entry. Type 4 is the kind
  // under which a span stop's comment is kept.
  static size_t NotesOfKind4() {
    size_t n = 0;
    WarningEntry e{};
    for (size_t i = 0; WarningsTableAt(i, e); ++i) n += e.record.Type == 4;
    return n;
  }

  // Members are destroyed in reverse order, so the folder outlives the game and the window that
  // use its files.
  testsupport::TempFolder dir_{"span-stop"};
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
  GameSlots game_;
  std::unique_ptr<wl::TWindow> frame_;
  // A plain pointer to the layout of frame_; it must not be used once TearDown has reset the
  // frame.
  THemLayoutGraph* layout_ = nullptr;
  int opened_ = 0;
};

TEST_F(SpanStopTest, ANewStopClickedAfterAnEventStartsThereEndsFiveMinutesLaterAndIsWrittenAsThreeEvents) {
  // Train 2 leaves 12340 at 09:41 and passes 12350 at 10:10; the press lies
  // two minutes after the departure.
  const uint16_t id = AddTrain({Event(ha_STOP, kNine + 1800, A), Event(ha_START, kNine + 2400, A),
                                Event(ha_MOVE, kNine + 2460, A, B), Event(ha_THROUGH, kNine + 4200, B)});
  // The run from the departure to 12350 takes 4200 - 2460 = 1740 s, so 120 / 1740 of the way is
  // two minutes after the departure.
  const wl::TPoint p = Between(id, 2, 120.0 / 1740.0);
  // The point was rounded to whole pixels, so the pressed time is read back from its x. Expecting
  // exactly two minutes would depend on the graph's scale.
  const time_t clicked = layout_->Graph()->Geometry().XToTime(p.x);
  int32_t shownPosition = 0;
  OpenSheetAt(p, [&](wl::TWindow& sheet) {
    THemSpanStopWin* page = PageOf(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->Failed());
    EXPECT_FALSE(page->EditsExisting());
    EXPECT_EQ(page->StopKind(), 0);
    EXPECT_EQ(page->IndexA(), 2);
    EXPECT_EQ(page->IndexB(), 3);
    EXPECT_EQ(page->StationA().code, A);
    EXPECT_EQ(page->StationB().code, B);
    EXPECT_EQ(page->StationA().km, kmA);
    EXPECT_EQ(page->StationB().km, kmB);
    EXPECT_EQ(Text(*page, 108), "104.0-108.5");
    // The start is held to the departure, the end 5 minutes after the press.
    EXPECT_EQ(page->StartShown(), kNine + 2460);
    EXPECT_EQ(page->EndShown(), clicked + 300);
    // The place follows from the pressed pixel, so it is bounded here and kept for comparison with
    // the distance that is written.
    shownPosition = page->Position();
    EXPECT_GE(shownPosition, kmA);
    EXPECT_LE(shownPosition, kmB);
    // Control 901 on the sheet, not on the page, has the stop written. The thread is looked up
    // again afterwards.
    EXPECT_TRUE(wt::Click(sheet, 901));
  });
  const HemThread* t = HEM_global().vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(Kinds(*t), (std::vector<uint32_t>{ha_STOP, ha_START, ha_MOVE, ha_SPANSTOP, ha_SPANSTOP_END,
                                              ha_SPANSTOP_INFO, ha_THROUGH}));
  // The stop goes in behind the movement at index 2, so it takes 3, its end 4 and its info event
  // 5, and the passage moves on to 6.
  const HemEvent& stop = t->ArrayBody[3];
  const HemEvent& end = t->ArrayBody[4];
  const HemEvent& info = t->ArrayBody[5];
  EXPECT_EQ(stop.ESR, A);
  EXPECT_EQ(stop.Park, B);
  // Waynum of a span stop is the distance in metres from the first station, not the kilometre
  // position.
  EXPECT_EQ(stop.Waynum, shownPosition - kmA);
  EXPECT_EQ(end.Waynum, stop.Waynum);
  // Compared by the minute, since the seconds of the written start are not what this test fixes.
  EXPECT_EQ(stop.Moment / 60, (kNine + 2460) / 60);
  EXPECT_EQ(end.Moment - stop.Moment, 60 * ((end.Moment - stop.Moment) / 60)) << "whole minutes";
  // The info event uses its fields for other things than a time and a way: Moment holds the
  // reason's number or -1, Waynum the block of the note or 0.
  EXPECT_EQ(info.Moment, -1) << "no reason chosen";
  EXPECT_EQ(info.Waynum, 0) << "no comment";
  EXPECT_EQ(NotesOfKind4(), 0u) << "a stop without a comment has no note";
  EXPECT_FALSE(t->flags_data & TF_OWNER_THREAD);
}

TEST_F(SpanStopTest, OnASpanWhoseKilometresFallTheDistanceIsCountedFromTheFirstStation) {
  // From 12350 (108.5 km) to 12340 (104.0 km): a stop at 105.3 km lies
  // 3200 m from the first station.
  const uint16_t id = AddTrain({Event(ha_STOP, kNine + 1800, B), Event(ha_START, kNine + 2400, B),
                                Event(ha_MOVE, kNine + 2460, B, A), Event(ha_THROUGH, kNine + 4200, A)});
  // The press just has to hit the span here; the place is typed over below.
  OpenSheetAt(Between(id, 2, 0.5), [&](wl::TWindow& sheet) {
    THemSpanStopWin* page = PageOf(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->Failed());
    EXPECT_EQ(page->StationA().code, B);
    EXPECT_EQ(page->StationA().km, kmB);
    // Controls 102 and 104 hold whole kilometres and hundreds of metres: 105 and 3 make 105300.
    // From the first station at 108500 that leaves 3200 m.
    SetEdit(*page, 102, "105");
    SetEdit(*page, 104, "3");
    EXPECT_EQ(page->Position(), 105300);
    EXPECT_TRUE(wt::Click(sheet, 901));
  });
  const HemThread* t = HEM_global().vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->UsedEvents(), 7);
  EXPECT_EQ(t->ArrayBody[3].Cat, uint32_t(ha_SPANSTOP));
  EXPECT_EQ(t->ArrayBody[3].ESR, B);
  EXPECT_EQ(t->ArrayBody[3].Waynum, 3200);
}

TEST_F(SpanStopTest, AnExistingStopProposesItsOwnMinutesAndDeletingItTakesAllThree) {
  // The stop lasts 3420 - 2700 = 720 s, the 12 minutes the sheet must show in place of the 5 it
  // proposes for a new one.
  HemEvent stop = Event(ha_SPANSTOP, kNine + 2700, A, B), end = Event(ha_SPANSTOP_END, kNine + 3420, A, B);
  // Both events carry the same distance and track. 1500 m from 12340 is the position 105500.
  stop.Waynum = end.Waynum = 1500;
  stop.Spanway = end.Spanway = 2;
  const uint16_t id = AddTrain({Event(ha_START, kNine + 2400, A), Event(ha_MOVE, kNine + 2460, A, B), stop, end,
                                Event(ha_SPANSTOP_INFO, -1, A, B), Event(ha_THROUGH, kNine + 4200, B)});
  // Events 2 and 3 are the stop and its end, so a press between them lies on the stop itself and
  // opens it for editing.
  OpenSheetAt(Between(id, 2, 0.5), [&](wl::TWindow& sheet) {
    THemSpanStopWin* page = PageOf(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->Failed());
    EXPECT_TRUE(page->EditsExisting());
    EXPECT_EQ(page->IndexA(), 2);
    EXPECT_EQ(Text(sheet, 202), "12") << "the stop's own 12 minutes";
    EXPECT_EQ(page->Position(), kmA + 1500);
    EXPECT_EQ(Text(sheet, 110), "2") << "the stop's track";
    EXPECT_EQ(page->StartShown(), kNine + 2700);
    // Control 109 on the page deletes the stop. It takes effect from inside the sheet, with no
    // click on 901.
    EXPECT_TRUE(wt::Click(*page, 109));
  });
  const HemThread* t = HEM_global().vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  for (const uint32_t kind : Kinds(*t))
    EXPECT_TRUE(kind != ha_SPANSTOP && kind != ha_SPANSTOP_END && kind != ha_SPANSTOP_INFO) << kind;
  // The passage of 12350 has to stay the last event: deleting one event too many would take it
  // along.
  EXPECT_EQ(Kinds(*t).back(), uint32_t(ha_THROUGH));
}

// The writes themselves: a comment added later makes the note (through the
// road) and marks the thread as its owner; deleting removes the note too;
// a stop without an info event loses its two events only.
TEST_F(SpanStopTest, ACommentMakesTheNoteAndDeletingTheStopRemovesIt) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain({Event(ha_START, kNine + 2400, A), Event(ha_MOVE, kNine + 2460, A, B),
                                Event(ha_THROUGH, kNine + 4200, B)});
  // The distance is counted from stationA. No comment or reason is given, so the first write must
  // leave the warnings table empty.
  HemSpanStopValues v;
  v.stationA = A;
  v.stationB = B;
  v.distance = 2000;
  v.track = 1;
  v.start = kNine + 2700;
  v.end = kNine + 3300;
  // Index 2 is where the stop is to stand, right behind the movement, and the call gives that
  // index back. `false` asks for a new stop, `true` below rewrites the one already there.
  ASSERT_EQ(HemWriteSpanStop(g, id, 2, false, v), 2);
  EXPECT_EQ(NotesOfKind4(), 0u);
  EXPECT_FALSE(g.vReal.FindById(id)->flags_data & TF_OWNER_THREAD);

  v.comment = "Неисправность локомотива";
  v.reason = 7107;
  // Counted before the comment is added, because the note brings a mark thread of its own into
  // vReal.
  const int32_t threads = g.vReal.Count();
  ASSERT_EQ(HemWriteSpanStop(g, id, 2, true, v), 2);
  // The thread is found by id again after each write, since the write adds or removes threads in
  // vReal.
  HemThread* t = g.vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->UsedEvents(), 6) << "the stop is rewritten in place";
  EXPECT_TRUE(t->flags_data & TF_OWNER_THREAD);
  ASSERT_EQ(NotesOfKind4(), 1u);
  // Events 2 and 3 are the stop and its end, 4 the info event. It is copied, so its links can
  // still be used after later changes to the thread.
  const HemEvent info = t->ArrayBody[4];
  // The stop and its note are tied through the info event: Waynum leads to the stored note, Park
  // to the thread that draws its mark.
  const std::optional<WarningRecord> note = HemStoredNoteOfBlock(uint32_t(info.Waynum));
  ASSERT_TRUE(note);
  EXPECT_EQ(qz::Value(note->Org), 7107);
  // (2700 + 3300) / 2 = 3000 s after nine.
  EXPECT_EQ(qz::Value(note->TimeStart), int32_t(kNine + 3000)) << "the middle of the stop";
  EXPECT_EQ(WarningCommentText(*note), v.comment);
  EXPECT_EQ(g.vReal.Count(), threads + 1) << "the note's mark thread";
  const HemThread* mark = g.vReal.FindById(uint16_t(info.Park));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->flags_data & TF_CHILD_THREAD);
  // The way back: from the note's block the train's thread is found again.
  EXPECT_EQ(HemSpanStopThreadOf(g, 0, info.Waynum), id);

  // One deletion must undo three things: the events, the stored note with its mark thread, and the
  // owner flag on the train.
  ASSERT_TRUE(HemDeleteSpanStopAt(g, id, 2));
  EXPECT_EQ(NotesOfKind4(), 0u);
  EXPECT_EQ(g.vReal.Count(), threads) << "the mark thread went with the note";
  t = g.vReal.FindById(id);
  for (const uint32_t kind : Kinds(*t)) EXPECT_TRUE(kind != ha_SPANSTOP && kind != ha_SPANSTOP_INFO) << kind;
  EXPECT_FALSE(t->flags_data & TF_OWNER_THREAD);

  // Without an info event: the stop and its end only.
  HemEvent s = Event(ha_SPANSTOP, kNine + 2700, A, B), e = Event(ha_SPANSTOP_END, kNine + 3000, A, B);
  const uint16_t two = AddTrain({Event(ha_MOVE, kNine + 2460, A, B), s, e, Event(ha_THROUGH, kNine + 4200, B)});
  // The stop is at index 1 here, and what follows its end is the passage, not an info event. A
  // deletion that took three events regardless would remove it.
  ASSERT_TRUE(HemDeleteSpanStopAt(g, two, 1));
  for (const uint32_t kind : Kinds(*g.vReal.FindById(two)))
    EXPECT_TRUE(kind != ha_SPANSTOP && kind != ha_SPANSTOP_END) << kind;
  EXPECT_EQ(Kinds(*g.vReal.FindById(two)).back(), uint32_t(ha_THROUGH)) << "the event after the stop stays";
  // Index 0 is the movement. The call refuses an index at which no stop begins.
  EXPECT_FALSE(HemDeleteSpanStopAt(g, two, 0)) << "no stop begins there";
}

// The marks' menus: a speed warning's mark offers the warning's items, not
// the possession's, and its cancellation goes through the road; the note
// of a span stop has the context mark's menu.
TEST_F(SpanStopTest, AMarksMenuFitsItsKindAndTheWarningsCancellationTakesTheMark) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  // The warning lies inside the haul, from 105.6 to 106.9 km, and starts at the clock's present
  // time. The three speeds are equal so that a single "40" can be looked for in the tip.
  WarningRecord r = FreshWarningRecord();
  r.Type = 1;
  r.EsrOne = A;
  r.EsrTwo = B;
  r.Way = 2;
  r.DistanceFrom = 105600;
  r.DistanceTo = 106900;
  r.Vpas = r.Vgr = r.Vels = 40;
  r.TimeStart = 10 * 3600;
  r.TimeEnd = 11 * 3600;
  ASSERT_TRUE(RoadEnterWarning(r));
  // A mark is a thread whose number is kHemWarningPseudoBase plus the warning's id. That is how it
  // is found here, and how its absence is proved after the cancellation.
  const int32_t at = g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{r.Id});
  ASSERT_GE(at, 0) << "the warning's mark";
  ASSERT_TRUE(g.vReal.At(at)->IsWarningMark());
  // Marked by hand in place of a pointer over it; both the menu and the cancellation command act
  // on the marked thread.
  g.markedThreadId = g.vReal.At(at)->ThId;
  // Its tip: the warning's title, speeds and place, the period after them.
  HemThreadTip tip;
  ASSERT_TRUE(ComposeThreadTip(g, g.markedThreadId, tip));
  EXPECT_FALSE(tip.parts[0].empty()) << "the title";
  EXPECT_NE(tip.parts[1].find("40"), std::string::npos) << "the speeds: " << tip.parts[1];
  EXPECT_FALSE(tip.parts[4].empty()) << "the period";
  HemTipParts line;
  WarningMarkText(*g.vReal.At(at), line, true);
  EXPECT_EQ(line[3].find("\r\n"), std::string::npos) << "one line for the graph's label";
  // A std::function and not a plain lambda, because the search calls itself for submenus.
  std::function<bool(const std::vector<wl::TMenuItem>&, unsigned)> has = [&](const std::vector<wl::TMenuItem>& list,
                                                                              unsigned id) {
    for (const wl::TMenuItem& it : list)
      if ((!it.separator && it.id == id) || has(it.popup, id)) return true;
    return false;
  };
  const std::vector<wl::TMenuItem> items = graph->ContextMenu();
  EXPECT_TRUE(has(items, kCmGraphMarkWindow));
  EXPECT_TRUE(has(items, kCmGraphMarkEnd));
  EXPECT_TRUE(has(items, kCmObjectWarningCancel));
  EXPECT_FALSE(has(items, kCmGraphPossessionWindow)) << "no possession's items";
  // The cancellation asks first; no keeps the warning.
  int answer = wl::IDNO, asked = 0;
  // The hook reads `answer` when the question comes, so changing the variable below is enough to
  // turn the same command from refused to confirmed.
  wt::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    ++asked;
    EXPECT_TRUE(wt::Click(w, answer));
  });
  graph->SendMessage(wl::WM_COMMAND, kCmObjectWarningCancel, 0);
  EXPECT_EQ(asked, 1);
  // After a no the mark must still be found: asking alone may not remove anything.
  EXPECT_GE(g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{r.Id}), 0);
  answer = wl::IDYES;
  graph->SendMessage(wl::WM_COMMAND, kCmObjectWarningCancel, 0);
  EXPECT_LT(g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{r.Id}), 0) << "the mark went with its warning";
  EXPECT_EQ(WarningsTableCount(), 0u);
  // Removed here because it refers to the locals `answer` and `asked`.
  wt::SetModalHook(nullptr);

  // A span stop's note: the context mark's menu.
  const uint16_t id = AddTrain({Event(ha_START, kNine + 2400, A), Event(ha_MOVE, kNine + 2460, A, B),
                                Event(ha_THROUGH, kNine + 4200, B)});
  HemSpanStopValues v;
  v.stationA = A;
  v.stationB = B;
  v.distance = 1000;
  v.start = kNine + 2700;
  v.end = kNine + 3300;
  v.comment = "Остановка у светофора";
  ASSERT_EQ(HemWriteSpanStop(g, id, 2, false, v), 2);
  const HemThread* t = g.vReal.FindById(id);
  // Park of the info event names the note's mark thread; marking it gives the menu of the note
  // instead of the train's.
  g.markedThreadId = uint16_t(t->ArrayBody[4].Park);
  const std::vector<wl::TMenuItem> note = graph->ContextMenu();
  EXPECT_TRUE(has(note, kCmGraphMarkEditText));
  EXPECT_TRUE(has(note, kCmGraphMarkDelete));
  EXPECT_FALSE(has(note, kCmGraphMarkWindow));
  // The mark set by hand is taken back before the window is torn down.
  g.markedThreadId = 0;
}

}  // namespace
