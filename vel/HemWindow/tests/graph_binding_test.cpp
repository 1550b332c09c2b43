// The graph window's commands on the sample haul (12340 at 104.0 km, 12350
// at 108.5 km, two tracks): every command of the window's table answers its
// enabler; an empty place's menu puts a dispatcher's mark of a chosen type
// and enters a speed warning there; a mark's text flag, its deletion and a
// possession window's dialogs change the warnings table on the road.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningsOnGraph.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemLoading.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemMarkDialogs.h"
#include "HemWindow/HemThreadDialogs.h"
#include "Net/HemNetState.h"
#include "Net/PeerLinkRights.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningList.h"
#include "WarningInput/WarningEntry.h"
#include "WarningInput/WarningStandIns.h"
#include "engine/CommandRoad.h"
#include "platform/local_fields.h"
#include "graph_frame.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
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
constexpr time_t kTen = 10 * 3600;

wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

// A button of a modal window pressed; a window without it is closed, so a
// failing test never waits on it.
void Press(wl::TWindow& w, int id) {
  if (wt::Click(w, id)) return;
  ADD_FAILURE() << "no button " << id;
  if (auto* d = dynamic_cast<wl::TDialog*>(&w)) d->Destroy(wl::IDCANCEL);
}

bool Offers(const std::vector<wl::TMenuItem>& items, unsigned id) {
  for (const wl::TMenuItem& it : items)
    if ((!it.separator && it.id == id && !it.grayed) || Offers(it.popup, id)) return true;
  return false;
}

class GraphBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.Set((dir_.path() / "cfg").string());
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    ASSERT_EQ(CountSpanRecords(A, B), 2);
    LoadLanguage(25);
    GameClock::Instance().Set(kTen, 0);
    GameCommandRoad() = CommandRoad(RoadMode::LocalModel, nullptr);
    HEM_global().graphOn = true;
    InstallWarningsOnGraph();
    // The comment dialog the start-up gives the warnings' commands.
    SetWarningCommentDialog([](wl::TWindow* owner, WarningRecord& record, const std::string& caption) {
      TCommentDialog dialog(owner, record, caption.c_str());
      return dialog.Execute();
    });
    SetExchangeMode(Exchange::Field);
    HemNetState::Instance().Clear();
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes_.push_back(b.text);
      return wl::IDOK;
    });
    layout_ = OpenGraphFrame(frame_);
    ASSERT_NE(layout_, nullptr);
    frame_->Show(wl::SW_SHOW);
    wt::Pump();
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetPopupMenuHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    frame_.reset();
    SetWarningCommentDialog(nullptr);
    HemNetState::Instance().Clear();
    ClearWarningsTable();
    HemSetWarningStore({});
    HEM_global().graphOn = false;
    HEM_global().markedThreadId = 0;
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  THemGraph* Graph() { return layout_->Graph(); }
  // A point of the row of `first` (and `second` for a span) at moment t.
  wl::TPoint RowPoint(int32_t first, int32_t second, time_t t) {
    for (const HemStationRow& r : HEM_global().stationRows)
      if (r.FirstESR == first && r.SecondESR == second && r.y >= 0)
        return {Graph()->TimeToX(t), r.y + std::max(r.height, 1) / 3};
    ADD_FAILURE() << "no row " << first << "-" << second;
    return {};
  }
  // A right click at p choosing `command` from the menu shown there; false
  // when the menu did not offer it.
  bool ChooseAt(wl::TPoint p, unsigned command) {
    bool offered = false;
    wt::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) {
      offered = Offers(items, command);
      return offered ? command : 0u;
    });
    Graph()->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, At(p));
    Graph()->SendMessage(wl::WM_RBUTTONUP, 0, At(p));
    wt::Pump();
    wt::SetPopupMenuHook(nullptr);
    return offered;
  }
  // Each modal window in turn goes to the next of `acts`.
  void OnModals(std::vector<std::function<void(wl::TWindow&)>> acts) {
    modals_ = 0;
    wt::SetModalHook([this, acts](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      const size_t i = modals_++;
      if (i < acts.size()) acts[i](w);
    });
  }
  struct Enabled {
    bool handled, enabled;
    int check;
  };
  Enabled Enabler(unsigned id) {
    wl::TCommandEnabler ce(id);
    Graph()->EvCommandEnable(ce);
    return {ce.WasHandled(), ce.Enabled(), ce.Check()};
  }
  // The warnings table's entries of a type.
  static std::vector<WarningRecord> EntriesOfType(uint8_t type) {
    std::vector<WarningRecord> out;
    WarningEntry e{};
    for (size_t i = 0; WarningsTableAt(i, e); ++i)
      if (qz::Value(e.record.Type) == type) out.push_back(e.record);
    return out;
  }
  static uint16_t ContextMark() {
    Vect_thread& v = HEM_global().vReal;
    for (int32_t i = 0; i < v.Count(); ++i)
      if (const HemThread* t = v.At(i); t && !t->IsUnitBound() && t->IsContextInfoMark()) return t->ThId;
    return 0;
  }
  static uint16_t MarkOfWarning(uint16_t id) {
    const int32_t at = HEM_global().vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{id});
    return at < 0 ? 0 : HEM_global().vReal.At(at)->ThId;
  }
  // A dispatcher's mark at A at 10:00 with a text, entered on the road.
  uint16_t EnterMark(const char* text, int32_t flags) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 4;
    r.EsrOne = A;
    r.TimeStart = int32_t(kTen);
    r.TimeEnd = kWarningUntilCancelled;
    r.Org = 7103;
    r.Flags = flags;
    SetWarningCommentBlock(r, NewWarningComment(text));
    EXPECT_TRUE(RoadEnterWarning(r));
    return ContextMark();
  }
  // A possession window on track 1 of the haul from 10:00 to 11:00.
  WarningRecord EnterPossession() {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = A;
    r.EsrTwo = B;
    r.Way = 1;
    r.TimeStart = int32_t(kTen);
    r.TimeEnd = int32_t(kTen + 3600);
    EXPECT_TRUE(RoadEnterWarning(r));
    return r;
  }

  testsupport::TempFolder dir_{"graph-binding"};
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
  GameSlots game_;
  std::unique_ptr<wl::TWindow> frame_;
  THemLayoutGraph* layout_ = nullptr;
  size_t modals_ = 0;
  std::vector<std::string> boxes_;
};

// Every command of the window's table, with a thread of the kind its row
// names marked (none for the commands at a place), is answered by the
// window's enabler, never left to the frame's.
TEST_F(GraphBindingTest, EveryCommandOfTheWindowsTableAnswersItsEnabler) {
  THemGlobal& g = HEM_global();
  HemEvent events[2];
  events[0].Cat = ha_START;
  events[0].Moment = kTen - 600;
  events[0].ESR = A;
  events[1].Cat = ha_MOVE;
  events[1].Moment = kTen - 540;
  events[1].ESR = A;
  events[1].Park = B;
  HemThread train;
  train.Init(2, 0, events);
  train.ident.numberTrain = 2;
  train.PeDBA = 5;
  const int32_t at = g.vReal.Append(train);
  ASSERT_GE(at, 0);
  const uint16_t trainId = g.vReal.At(at)->ThId;
  const uint16_t mark = EnterMark("пометка", 0);
  ASSERT_NE(mark, 0);
  const WarningRecord possession = EnterPossession();
  const uint16_t window = MarkOfWarning(possession.Id);
  ASSERT_NE(window, 0);
  enum Marked { None, Train, Mark, Window };
  const struct {
    Marked marked;
    std::vector<unsigned> ids;
  } rows[] = {
      {Train,
       {kCmGraphAsoupTrainInfo, kCmGraphTrainInfo, kCmGraphThreadDebug, kCmGraphTraceUnit, kCmGraphAsoupReference,
        kCmGraphShowSchedule, kCmGraphDeviations, kCmObjectIdentify, kCmGraphDeleteThread, kCmGraphEditEvent,
        kCmGraphStartThreadEdit, kCmGraphDeleteSpanStop, kCmGraphSpanStop, kCmGraphCandidate0, kCmGraphCandidate9,
        kCmGraphNormForecast, kCmGraphClearAll, kCmGraphForecastList, kCmGraphIncludeAccount, kCmGraphExcludeAccount,
        kCmSpecInfoDelay, kCmSpecInfoCoupling, kCmSpecInfoList, kCmSpecInfoEditDelay, kCmSpecInfoEditCoupling,
        kCmObjectWarningFind, kCmObjectWarningFind2, kCmObjectTrackWork, 0x85}},
      {Mark, {kCmGraphMarkShowText, kCmGraphMarkEditText, kCmGraphMarkDelete}},
      {Window,
       {kCmGraphMarkWindow, kCmGraphPossessionWindow, kCmGraphMarkEnd, kCmGraphPossessionEnd, kCmObjectWarningCancel,
        kCmGraphMarkAutoBlock, kCmGraphMarkTime}},
      {None, {kCmGraphMarkPut, kCmGraphWarningAtPoint}},
  };
  for (const auto& row : rows) {
    g.markedThreadId = row.marked == Train ? trainId : row.marked == Mark ? mark : row.marked == Window ? window : 0;
    for (const unsigned id : row.ids) EXPECT_TRUE(Enabler(id).handled) << id;
  }
  g.markedThreadId = 0;
}

// A normative thread's forecast command follows the train number's two
// ranges and a unit address within the records' (none, 0, included), and
// only while the forecast is shown; clearing the graph needs a thread of
// vReal.
TEST_F(GraphBindingTest, NormativeForecastAndClearingAreEnabledByTheirRules) {
  THemGlobal& g = HEM_global();
  HemEvent events[2];
  events[0].Cat = ha_START;
  events[0].Moment = kTen - 600;
  events[0].ESR = A;
  events[1].Cat = ha_MOVE;
  events[1].Moment = kTen - 540;
  events[1].ESR = A;
  events[1].Park = B;
  HemThread norm;
  norm.Init(2, 0, events);
  const int32_t at = g.vNorm.Append(norm);
  ASSERT_GE(at, 0);
  HemThread* n = g.vNorm.At(at);
  const uint16_t id = n->ThId;
  struct Case {
    int32_t number;
    int32_t unit;
    bool forecast;
    bool enabled;
  } const cases[] = {
      {1, 0, true, true},           {999, 0, true, true},           {1000, 0, true, false},
      {6000, 0, true, false},       {6001, 0, true, true},          {6999, 0, true, true},
      {7000, 0, true, false},       {0, 0, true, false},            {999, 0x0FFFFFFF, true, true},
      {999, 0x10000000, true, false}, {999, -1, true, false},       {999, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "number " << c.number << ", unit " << c.unit << ", forecast " << c.forecast);
    n = g.vNorm.FindById(id);
    ASSERT_NE(n, nullptr);
    n->ident.numberTrain = c.number;
    n->PeDBA = c.unit;
    g.options = c.forecast ? (g.options | PREDICT) : (g.options & ~uint32_t(PREDICT));
    g.markedThreadId = id;
    const Enabled e = Enabler(kCmGraphNormForecast);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(e.enabled, c.enabled);
  }
  g.options &= ~uint32_t(PREDICT);

  // The normative thread's menu: clearing is offered once vReal has one.
  ASSERT_EQ(g.vReal.Count(), 0);
  EXPECT_FALSE(Enabler(kCmGraphClearAll).enabled) << "an empty vReal";
  HemThread train;
  train.Init(2, 0, events);
  ASSERT_GE(g.vReal.Append(train), 0);
  EXPECT_TRUE(Enabler(kCmGraphClearAll).enabled);
  g.markedThreadId = 0;
}

// The empty place's menu offers the mark and the warning; the mark takes
// the type chosen and the text written, and nothing is entered when the
// choice is cancelled or the peer link keeps the place from this
// workstation.
TEST_F(GraphBindingTest, AMarkPutAtAnEmptyPlaceTakesTheChosenTypeAndItsText) {
  const struct Case {
    const char* name;
    bool refused;  // the peer link grants the station to another workstation
    int choice;    // the type button clicked, or 902
    bool stored;
  } cases[] = {
      {"the choice cancelled", false, kMarkChoiceNone, false},
      {"the place refused", true, 7105, false},
      // Last: its mark stands at the place the others click.
      {"a type and a text", false, 7105, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWarningsTable();
    HemNetState::Instance().Clear();
    if (c.refused) {
      HemNetState::Instance().SetPeer({0x0100007F, 0x1234}, 0x3F);
      // Only the span's other station is this workstation's.
      const auto route = [](int32_t a, int32_t b) { return a == b ? std::vector<int32_t>{a} : std::vector<int32_t>{a, b}; };
      ASSERT_TRUE(HemNetState::Instance().ParseRights("{АРМ_ДСП:[12350]}", route, false).ok);
      ASSERT_FALSE(HemNetAllowedByKind(4, A, 0));
    }
    boxes_.clear();
    bool choiceShown = false, commentShown = false;
    OnModals({[&](wl::TWindow& w) {
                choiceShown = dynamic_cast<TMarkTypeChoiceDlg*>(&w) != nullptr;
                Press(w, c.choice);
              },
              [&](wl::TWindow& w) {
                commentShown = dynamic_cast<TCommentDialog*>(&w) != nullptr;
                auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 102));
                if (edit) edit->SetText("Осмотр пути");
                Press(w, 901);
              }});
    const wl::TPoint p = RowPoint(A, 0, kTen + 300);
    ASSERT_TRUE(ChooseAt(p, kCmGraphMarkPut)) << "the empty place's menu offers the mark";
    wt::SetModalHook(nullptr);
    EXPECT_EQ(choiceShown, !c.refused);
    EXPECT_EQ(commentShown, c.stored);
    const std::vector<WarningRecord> marks = EntriesOfType(4);
    if (!c.stored) {
      EXPECT_TRUE(marks.empty());
      EXPECT_EQ(ContextMark(), 0);
      if (c.refused) {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], std::string(reinterpret_cast<const char*>(u8"Место нити не редактируется на этом АРМе"))) << "the box says the place is not this workstation's";
      }
      continue;
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(qz::Value(marks[0].Org), 7105);
    EXPECT_EQ(qz::Value(marks[0].EsrOne), A);
    EXPECT_EQ(qz::Value(marks[0].EsrTwo), 0);
    EXPECT_EQ(qz::Value(marks[0].Flags) & 0x100, 0x100) << "its text is shown";
    EXPECT_NEAR(double(qz::Value(marks[0].TimeStart)), double(kTen + 300), 120.0);
    EXPECT_EQ(WarningCommentText(marks[0]), "Осмотр пути");
    EXPECT_NE(ContextMark(), 0) << "the mark's thread on the graph";
  }
}

// The text flag is switched on the road, the text kept; the deletion asks
// first, and only Yes ends the mark and its thread.
TEST_F(GraphBindingTest, AMarksTextFlagAndItsDeletionChangeTheTableOnTheRoad) {
  THemGlobal& g = HEM_global();
  const uint16_t mark = EnterMark("пометка", 0);
  ASSERT_NE(mark, 0);
  g.markedThreadId = mark;
  for (const int expected : {0x100, 0}) {
    Graph()->SendMessage(wl::WM_COMMAND, kCmGraphMarkShowText, 0);
    const std::vector<WarningRecord> marks = EntriesOfType(4);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(qz::Value(marks[0].Flags) & 0x100, expected);
    EXPECT_EQ(WarningCommentText(marks[0]), "пометка") << "the text stays with the entry";
    g.markedThreadId = ContextMark();
    EXPECT_EQ(Enabler(kCmGraphMarkShowText).check, expected ? wl::TCommandEnabler::Checked : wl::TCommandEnabler::Unchecked);
  }
  for (const int answer : {wl::IDNO, wl::IDYES}) {
    OnModals({[&](wl::TWindow& w) { Press(w, answer); }});
    g.markedThreadId = ContextMark();
    ASSERT_NE(g.markedThreadId, 0);
    Graph()->SendMessage(wl::WM_COMMAND, kCmGraphMarkDelete, 0);
    wt::SetModalHook(nullptr);
    EXPECT_EQ(modals_, 1u) << "one question";
    EXPECT_EQ(EntriesOfType(4).size(), answer == wl::IDYES ? 0u : 1u);
    EXPECT_EQ(ContextMark() == 0, answer == wl::IDYES);
  }
  EXPECT_EQ(g.markedThreadId, 0) << "the deleted mark is no longer marked";
}

// A mark's text is edited in the comment dialog over the table's record:
// OK stores the new text on the road, Cancel keeps the old one.
TEST_F(GraphBindingTest, AMarksTextEditStoresOnlyAnAcceptedText) {
  THemGlobal& g = HEM_global();
  ASSERT_NE(EnterMark("старый", 0x100), 0);
  const struct {
    int button;
    const char* text;
  } cases[] = {{906, "старый"}, {901, "новый"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    g.markedThreadId = ContextMark();
    ASSERT_NE(g.markedThreadId, 0);
    EXPECT_TRUE(Enabler(kCmGraphMarkEditText).enabled);
    std::string shown;
    OnModals({[&](wl::TWindow& w) {
      auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 102));
      if (edit) {
        shown = edit->GetText();
        edit->SetText("новый");
      }
      Press(w, c.button);
    }});
    Graph()->SendMessage(wl::WM_COMMAND, kCmGraphMarkEditText, 0);
    wt::SetModalHook(nullptr);
    EXPECT_EQ(modals_, 1u);
    EXPECT_EQ(shown, "старый");
    const std::vector<WarningRecord> marks = EntriesOfType(4);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(WarningCommentText(marks[0]), c.text);
  }
  g.markedThreadId = 0;
}

// A possession window's automatic-block options and its times go through
// their dialogs and the road; Cancel changes nothing.
TEST_F(GraphBindingTest, APossessionWindowsDialogsStoreOnlyWhatOkAccepts) {
  THemGlobal& g = HEM_global();
  const WarningRecord entered = EnterPossession();
  const uint16_t window = MarkOfWarning(entered.Id);
  ASSERT_NE(window, 0);
  ASSERT_TRUE(g.vReal.FindById(window)->IsPossessionMark());
  const struct {
    unsigned command;
    int button;
    int32_t flags;  // the record's automatic-block bits after it
  } cases[] = {
      {kCmGraphMarkAutoBlock, 902, 0},
      {kCmGraphMarkAutoBlock, 901, 0x20},
      {kCmGraphMarkTime, 902, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << c.button);
    g.markedThreadId = MarkOfWarning(entered.Id);
    ASSERT_NE(g.markedThreadId, 0);
    EXPECT_TRUE(Enabler(c.command).enabled);
    OnModals({[&](wl::TWindow& w) {
      if (c.command == kCmGraphMarkAutoBlock && c.button == 901)
        if (auto* box = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, 121))) box->SetCheck(wl::TCheckBox::BF_CHECKED);
      Press(w, c.button);
    }});
    Graph()->SendMessage(wl::WM_COMMAND, c.command, 0);
    wt::SetModalHook(nullptr);
    EXPECT_EQ(modals_, 1u) << "the dialog opened";
    WarningRecord stored{};
    ASSERT_GE(FindWarningById(stored, entered.Id), 0);
    EXPECT_EQ(qz::Value(stored.Flags) & 0x60, c.flags);
    EXPECT_EQ(qz::Value(stored.TimeEnd), qz::Value(entered.TimeEnd));
  }
  g.markedThreadId = 0;
}

// A possession window's end: the moment dialog, preset to the game time
// past the window's start, gives the new end, changed on the road;
// cancelling the dialog leaves the end.
TEST_F(GraphBindingTest, APossessionWindowsEndIsTheMomentPickedAndChangedOnTheRoad) {
  THemGlobal& g = HEM_global();
  const WarningRecord entered = EnterPossession();
  const struct {
    int32_t moment;  // 0: the dialog cancelled
    int32_t end;
  } cases[] = {{0, int32_t(kTen + 3600)}, {int32_t(kTen + 1800), int32_t(kTen + 1800)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    g.markedThreadId = MarkOfWarning(entered.Id);
    ASSERT_NE(g.markedThreadId, 0);
    int32_t preset = 0;
    OnModals({[&](wl::TWindow& w) {
      auto* picker = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 101));
      if (!picker) return Press(w, 902);
      SYSTEMTIME shown{};
      picker->GetTime(shown);
      preset = static_cast<int32_t>(plat::MomentOfLocalFields(shown));
      if (c.moment == 0) return Press(w, 902);
      picker->SetTime(plat::LocalFields(c.moment));
      dynamic_cast<TCancelWarningTime&>(w).AcceptCancelTime();
    }});
    Graph()->SendMessage(wl::WM_COMMAND, kCmGraphPossessionEnd, 0);
    wt::SetModalHook(nullptr);
    EXPECT_EQ(modals_, 1u);
    EXPECT_EQ(preset, int32_t(kTen)) << "the game time, the window having begun";
    WarningRecord stored{};
    ASSERT_GE(FindWarningById(stored, entered.Id), 0);
    EXPECT_EQ(qz::Value(stored.TimeEnd), c.end);
  }
  g.markedThreadId = 0;
}

// The span's positions from the span table, in the order asked; a station
// unknown gives none. A warning entered at a span point opens the span
// dialog at the point's kilometre, and its Cancel enters nothing.
TEST_F(GraphBindingTest, AWarningAtASpanPointOpensTheSpanDialogAtItsKilometre) {
  const struct {
    int32_t a, b;
    std::pair<int32_t, int32_t> positions;
  } pairs[] = {{A, B, {104000, 108500}}, {B, A, {108500, 104000}}, {A, 0, {0, 0}}, {A, 99990, {0, 0}}};
  for (const auto& c : pairs) EXPECT_EQ(WarningStationPair(c.a, c.b), c.positions) << c.a << "-" << c.b;

  const wl::TPoint p = RowPoint(A, B, kTen + 600);
  HemEvent place;
  ASSERT_TRUE(Graph()->PlaceAtPoint(p, place));
  ASSERT_EQ(place.ESR, A);
  ASSERT_EQ(place.Park, B);
  const int32_t kilometre = (104000 + place.Waynum) / 1000;
  std::string shown;
  bool span = false;
  OnModals({[&](wl::TWindow& w) {
    span = dynamic_cast<CWarnToSpan_Dlg*>(&w) != nullptr;
    if (wl::TWindow* from = wt::FindControl(w, 102)) shown = wt::TextOf(*from);
    Press(w, 902);
  }});
  ASSERT_TRUE(ChooseAt(p, kCmGraphWarningAtPoint));
  wt::SetModalHook(nullptr);
  EXPECT_TRUE(span) << "the span's dialog";
  EXPECT_EQ(shown, std::to_string(kilometre));
  EXPECT_EQ(WarningsTableCount(), 0u);
}

}  // namespace

namespace {

// A press on a dispatcher's mark that is let go within 500 ms edits its
// text; a longer one only moves the mark along the pointer.
TEST_F(GraphBindingTest, AShortPressOnAMarkEditsItsTextAndALongerDragOnlyMovesIt) {
  THemGlobal& g = HEM_global();
  const uint16_t mark = EnterMark("пометка", 0x100);
  ASSERT_NE(mark, 0);
  Graph()->QueueChangedThreads();
  wt::Pump();
  // A point on the mark's image.
  std::optional<wl::TPoint> on;
  const wl::TRect client = Graph()->GetClientRect();
  for (int32_t y = client.top; y < client.bottom && !on; ++y)
    for (int32_t x = client.left; x < client.right && !on; ++x)
      if (Graph()->ThreadAt({x, y}) == mark) on = wl::TPoint{x, y};
  ASSERT_TRUE(on) << "the mark is drawn";
  struct Case {
    const char* what;
    int64_t heldMs;
    bool edited;
  } cases[] = {{"a short press", 0, true}, {"a press of a second", 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool commentShown = false;
    OnModals({[&](wl::TWindow& w) {
      commentShown = dynamic_cast<TCommentDialog*>(&w) != nullptr;
      Press(w, 906);
    }});
    Graph()->SendMessage(wl::WM_MOUSEMOVE, 0, At(*on));
    ASSERT_EQ(g.markedThreadId, mark);
    Graph()->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(*on));
    Graph()->SetPressTime(Graph()->PressTime() - c.heldMs);
    Graph()->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(*on));
    Graph()->SendMessage(wl::WM_LBUTTONUP, 0, At(*on));
    wt::Pump();
    wt::SetModalHook(nullptr);
    EXPECT_EQ(commentShown, c.edited);
    EXPECT_EQ(modals_, c.edited ? 1u : 0u);
    EXPECT_EQ(WarningCommentText(EntriesOfType(4).at(0)), "пометка") << "Cancel keeps the text";
  }
}

}  // namespace

namespace {

// A point on the image of thread `id`, when it is drawn.
std::optional<wl::TPoint> PointOnThread(THemGraph& graph, uint16_t id) {
  const wl::TRect client = graph.GetClientRect();
  for (int32_t y = client.top; y < client.bottom; ++y)
    for (int32_t x = client.left; x < client.right; ++x)
      if (graph.ThreadAt({x, y}) == id) return wl::TPoint{x, y};
  return std::nullopt;
}

// A dispatcher's mark taken with the left button and let go keeps, in the
// warnings table, the time it was let go at (the change goes on the road,
// its text stays): the table and the graph show it at one time, dragged
// or not. The peers are told of it by its warning's number.
TEST_F(GraphBindingTest, AMarkLetGoKeepsItsNewTimeInTheTable) {
  THemGlobal& g = HEM_global();
  const uint16_t mark = EnterMark("пометка", 0x100);
  ASSERT_NE(mark, 0);
  const uint16_t number = EntriesOfType(4).at(0).Id;
  ASSERT_NE(number, mark) << "the warning's number and the thread's id must differ to tell them apart";
  const Nx_ChanId_t peer{0x0100007F, 0x1234};
  HemNetState::Instance().SetPeer(peer, 0x3F);
  // Both stations of the haul are this workstation's.
  const auto route = [](int32_t a, int32_t b) { return a == b ? std::vector<int32_t>{a} : std::vector<int32_t>{a, b}; };
  ASSERT_TRUE(HemNetState::Instance().ParseRights("{АРМ_ДСП:[12340],[12350]}", route, false).ok);
  ASSERT_TRUE(HemNetAllowedByKind(4, A, 0));
  Graph()->QueueChangedThreads();
  wt::Pump();
  const std::optional<wl::TPoint> on = PointOnThread(*Graph(), mark);
  ASSERT_TRUE(on) << "the mark is drawn";
  const struct {
    const char* what;
    int dx;
  } cases[] = {{"let go where it was pressed", 0}, {"dragged 60 points later", 60}};
  int32_t before = int32_t(kTen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (HemNetPeerQueue& q : HemNetState::Instance().SendQueues) q.queue.clear();
    const wl::TPoint to{on->x + c.dx, on->y};
    Graph()->SendMessage(wl::WM_MOUSEMOVE, 0, At(*on));
    ASSERT_EQ(g.markedThreadId, mark);
    Graph()->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(*on));
    Graph()->SetPressTime(Graph()->PressTime() - 1000);  // held: no text edit
    Graph()->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(to));
    Graph()->SendMessage(wl::WM_LBUTTONUP, 0, At(to));
    wt::Pump();
    const std::vector<WarningRecord> marks = EntriesOfType(4);
    ASSERT_EQ(marks.size(), 1u);
    const HemThread* t = g.vReal.FindById(mark);
    ASSERT_NE(t, nullptr) << "the mark stays on the graph";
    EXPECT_EQ(qz::Value(marks[0].TimeStart), int32_t(t->ArrayBody[0].Moment)) << "the table has it where the graph shows it";
    if (c.dx != 0) EXPECT_GT(qz::Value(marks[0].TimeStart), before) << "dragged later";
    before = qz::Value(marks[0].TimeStart);
    EXPECT_EQ(WarningCommentText(marks[0]), "пометка") << "the text stays with the entry";
    bool told = false;
    for (const HemNetPeerQueue& q : HemNetState::Instance().SendQueues)
      for (const HemNetSendItem& item : q.queue)
        if (item.kind == 10) {
          EXPECT_EQ(item.thread.thId, number) << "the peers are told the warning's number";
          told = true;
        }
    EXPECT_TRUE(told) << "the peers are told of the mark";
  }
  g.markedThreadId = 0;
}

// The train thread's warning command (kCmObjectWarningFind2) ends the
// warning of the marked train's thread on the road; a thread with fewer
// events than a train's thread has is refused, the warning kept and the
// program going on.
TEST_F(GraphBindingTest, ATrainThreadsWarningEndsOnTheRoadAndADamagedThreadIsRefused) {
  THemGlobal& g = HEM_global();
  InstallWarningEntry();  // the train rights, as the start-up gives them
  recstore::PeRec pe{};
  pe.NOMER_PE = 2;
  pe.VBAD_PE = -1;
  std::memcpy(pe.INDEX_PE, "1234 567 8901", 13);
  ASSERT_EQ(recstore::CreateRecord(pe), 0);
  recstore::DbAddr unit = 0;
  recstore::GetCurrentRecord(&unit);
  HemEvent events[3];
  for (int i = 0; i < 3; ++i) {
    events[i].Cat = i == 0 ? ha_START : ha_MOVE;
    events[i].Moment = kTen - 600 + 60 * i;
    events[i].ESR = A;
    events[i].Park = i == 0 ? 1 : B;
  }
  HemThread train;
  train.Init(3, 0, events);
  train.ident.numberTrain = 2;
  train.PeDBA = int32_t(unit);
  const int32_t at = g.vReal.Append(train);
  ASSERT_GE(at, 0);
  const uint16_t trainId = g.vReal.At(at)->ThId;
  WarningRecord warning = FreshWarningRecord();
  warning.Type = 1;
  warning.DistanceFrom = int32_t(unit);
  warning.DistanceTo = 2;
  warning.Way = -1;
  std::memcpy(warning.IndexPE, "1234 567 8901", 13);
  warning.Vpas = warning.Vgr = warning.Vels = 40;
  warning.TimeStart = int32_t(kTen);
  warning.TimeEnd = kWarningUntilCancelled;
  ASSERT_TRUE(WorkstationMayOperatePe(unit)) << "the unit is this workstation's";
  // The warning in force before the command (entered as a peer's or the
  // file's would be).
  ASSERT_TRUE(ApplyWarning(warning, kWarningNew)) << WarningLastError();
  ASSERT_TRUE(g.vReal.FindById(trainId)->flags_data & TF_WARNED) << "the graph marks the warned train";
  g.markedThreadId = trainId;
  const struct {
    const char* what;
    int32_t events;
    bool ended;
  } cases[] = {{"a thread of two events", 2, false}, {"a train's thread", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.FindById(trainId)->fact = c.events;
    Graph()->SendMessage(wl::WM_COMMAND, kCmObjectWarningFind2, 0);
    wt::Pump();
    WarningRecord kept{};
    EXPECT_EQ(FindWarningById(kept, warning.Id) >= 0, !c.ended) << "the table's warning";
    EXPECT_EQ((g.vReal.FindById(trainId)->flags_data & TF_WARNED) != 0, !c.ended);
  }
  g.markedThreadId = 0;
}

}  // namespace
