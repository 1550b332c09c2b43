// The speed warnings on the command road: the dry run decides by the
// warning's rights and changes nothing; only this workstation's road
// entries reach the table; every dialog template of both packs has its
// statics.
#include <fstream>
#include <sstream>
#include <string>

#include <vector>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningMarks.h"
#include "Dspr/WarningServices.h"
#include "Hem/HemRecords.h"
#include "warn_fixture.h"
#include "qzlib/Packed.h"

namespace {

// Each test starts on the WarnGameTest ground with the span table built on top of it. The order in
// SetUp matters, since the base must be set up before the table is built.
class WarningRoadTest : public WarnGameTest {
 protected:
  void SetUp() override {
    WarnGameTest::SetUp();
    BuildSpanTable();
  }
  // A complete order for a warning on span 12340 to 12350, way 2, from 105000 to 106000, with 25
  // for all three speeds and no end time. The caller is left at its default, so a test about
  // callers has to set it itself.
  static OperatorCommand Enter() {
    OperatorCommand c;
    c.kind = OperatorCommand::Kind::WarningEnter;
    c.warning = FreshWarningRecord();
    c.warning.Type = 1;
    c.warning.EsrOne = 12340;
    c.warning.EsrTwo = 12350;
    c.warning.Way = 2;
    c.warning.DistanceFrom = 105000;
    c.warning.DistanceTo = 106000;
    c.warning.Vpas = c.warning.Vgr = c.warning.Vels = 25;
    c.warning.TimeStart = kWarnTestTime;
    c.warning.TimeEnd = kWarningUntilCancelled;
    return c;
  }
  // Reads the log as raw bytes. When no log exists yet the stream stays failed and the answer is
  // an empty string, so a comparison of before and after works in that case too.
  static std::string SeriousErrors() {
    std::ifstream in(std::filesystem::path(ErrorFolder()) / "serious.err", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(WarningRoadTest, WarningEntryDryRunChangesNothingAndOnlyThisWorkstationsRoadEnters) {
  const OperatorCommand enter = Enter();
  EXPECT_TRUE(GameCommandRoad().WouldAct(enter));
  EXPECT_EQ(WarningsTableCount(), 0u) << "a dry run enters nothing";
  struct Case {
    const char* what;
    CommandRoad road;
    RoadCaller caller;
    bool taken;
  };
  const Case cases[] = {
      {"a view-only road", CommandRoad(), RoadCaller::Here(), false},
      {"a peer's command", CommandRoad(RoadMode::LocalModel, nullptr), RoadCaller::PeerAt("10.0.0.7", 4000), false},
      {"this workstation", CommandRoad(RoadMode::LocalModel, nullptr), RoadCaller::Here(), true},
  };
  // The cases share one table that is not emptied between them. The case that enters its warning
  // must stay last: a refusing case after it would find 1 entry where it expects 0.
  for (const Case& c : cases) {
    CommandRoad road = c.road;
    OperatorCommand command = enter;
    command.caller = c.caller;
    RoadAnswer answer;
    // The dry run is asked first and must give the same answer as the execution that follows on
    // the same road and command.
    EXPECT_EQ(road.WouldAct(command), c.taken) << c.what;
    EXPECT_EQ(road.Execute(command, answer), c.taken) << c.what;
    EXPECT_EQ(WarningsTableCount(), c.taken ? 1u : 0u) << c.what;
    if (c.taken) {
      EXPECT_NE(qz::Value(answer.warning.Id), 0) << c.what;
    }
  }
  // Cancelled on the road: the entry goes.
  WarningEntry entry{};
  // The cancellation uses the record as the table hands it out, not the one from the command.
  ASSERT_TRUE(WarningsTableAt(0, entry));
  WarningRecord record = entry.record;
  EXPECT_TRUE(RoadCancelWarning(record));
  EXPECT_EQ(WarningsTableCount(), 0u);
}

TEST_F(WarningRoadTest, WarningEntryOutsideTheRightsTheRoadRefusesEvenTheDryRun) {
  // A teacher's server whose own client record is empty: no span's
  // warning is this workstation's.
  SetExchangeMode(Exchange::Server);
  const OperatorCommand enter = Enter();
  // A precondition: if the rights allowed this warning, the refusals below would prove nothing.
  ASSERT_FALSE(WarningWithinRights(enter.warning));
  EXPECT_FALSE(GameCommandRoad().WouldAct(enter));
  WarningRecord record = enter.warning;
  record.Comment[0] = 0;
  SetWarningCommentBlock(record, NewWarningComment("ПЧ"));
  // The block belongs to the road once the call is made, even when it refuses. The test therefore
  // releases nothing afterwards; a second release here would hit a block already given back.
  EXPECT_FALSE(RoadEnterWarning(record));
  EXPECT_EQ(WarningCommentBlock(record), 0u) << "the road's refusal releases the dialog's block";
  EXPECT_EQ(WarningsTableCount(), 0u);
}

// A train thread's warning is cancelled through the thread on the road: a
// view-only road takes nothing, a thread with fewer events than a train's
// thread has is refused with a log line (the program goes on), and this
// workstation's road ends the warning.
TEST_F(WarningRoadTest, WarningEntryThroughAThreadIsCancelledOnTheRoadAndADamagedThreadIsRefused) {
  SetExchangeMode(Exchange::Field);  // every unit's record is operable here
  const uint32_t unit = UnitRecord(2001);
  WarningRecord train = TrainWarning(unit, 2001, kWarningUntilCancelled);
  ASSERT_TRUE(RoadEnterWarning(train)) << WarningLastError();
  ASSERT_EQ(WarningsTableCount(), 1u);
  // The events lie 60 apart: for i = 2 the moment is kWarnTestTime + 120. The first is the start
  // at park 1, the others are moves with 12350 in Park.
  std::vector<HemEvent> events(3);
  for (size_t i = 0; i < events.size(); ++i) {
    events[i].Cat = i == 0 ? ha_START : ha_MOVE;
    events[i].Moment = kWarnTestTime + 60 * static_cast<int32_t>(i);
    events[i].ESR = 12340;
    events[i].Park = i == 0 ? 1 : 12350;
  }
  // Builds a thread with the same unit and the same number 2001 as the warning just entered.
  // `count` may not exceed 3, the length of `events`, because Init gets only the bare pointer and
  // the count.
  const auto thread = [&](int32_t count) {
    HemThread t;
    t.Init(count, 0, events.data());
    t.PeDBA = static_cast<int32_t>(unit);
    t.ident.numberTrain = 2001;
    t.flags_data |= TF_WARNED;
    return t;
  };
  {
    HemThread unwarned = thread(3);
    // Clears just this one bit; the other flags stay as the thread has them.
    unwarned.flags_data &= ~uint32_t(TF_WARNED);
    EXPECT_FALSE(CancelThreadWarning(unwarned)) << "a thread without the warned flag stands for no warning";
  }
  EXPECT_EQ(ReapplyThreadWarnings(thread(3)), 0) << "unchanged, the road takes nothing";
  // Neither the unwarned thread nor the unchanged one may remove the entry, which the cases below
  // still need.
  EXPECT_EQ(WarningsTableCount(), 1u);
  const struct {
    const char* what;
    int32_t events;
    CommandRoad road;
    bool cancelled;
  } cases[] = {
      {"a thread of two events", 2, CommandRoad(RoadMode::LocalModel, nullptr), false},
      {"a view-only road", 3, CommandRoad(), false},
      {"this workstation's road", 3, CommandRoad(RoadMode::LocalModel, nullptr), true},
  };
  // The successful cancellation must come last, because it removes the only entry and the two
  // refusals before it each expect to find that entry still there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRoad road = c.road;
    const HemThread t = thread(c.events);
    WarningRecord pass{};
    // This holds for the thread of two events as well, so its refusal comes from the cancellation
    // and not from a failed match with the warning.
    ASSERT_TRUE(ThreadPassRecord(t, 1, pass)) << "the thread stands for the unit's warning";
    EXPECT_EQ(CancelThreadWarning(t, &road), c.cancelled);
    EXPECT_EQ(WarningsTableCount(), c.cancelled ? 0u : 1u);
  }
  EXPECT_FALSE(CancelThreadWarning(thread(3))) << "nothing left to cancel";
  EXPECT_NE(SeriousErrors().find("Vel\\warning"), std::string::npos) << "the damaged thread is logged";
}

TEST_F(WarningRoadTest, WarnViewEveryTemplateOfBothPacksHasItsStatics) {
  // The log as it stands before any dialog opens. The comparison after the loop uses it to show
  // that no template in either language caused a new line.
  const std::string before = SeriousErrors();
  for (uint16_t language : {uint16_t(25), uint16_t(38)}) {
    LoadLanguage(language);
    WarningRecord r = Enter().warning;
    WarningDisplayText text{};
    FormatTrackWorkWindow(text, r, false);
    // Without the bit the span view opens, with 0x01 the station view, so both templates are
    // covered by one record.
    for (uint8_t flags : {uint8_t(0x00), uint8_t(0x01)}) {
      text.flags = flags;
      OnModal([](wl::TWindow&) {});
      ShowWarningView(nullptr, r, text);
    }
    WarningRecord train = FreshWarningRecord();
    train.Type = 1;
    // In a train's warning DistanceTo holds the train number, where a span warning holds the end
    // of its stretch.
    train.DistanceTo = 2001;
    OnModal([](wl::TWindow&) {});
    ShowWarningView(nullptr, train, text);
    OnModal([](wl::TWindow&) {});
    CWarnToSpan_Dlg(nullptr, r, 1, 2).Execute();
    WarningRecord station = FreshWarningRecord();
    station.Type = 1;
    station.EsrOne = 12340;
    // A station warning names one station, and DistanceFrom carries the object's number instead of
    // a distance.
    station.DistanceFrom = static_cast<int32_t>(Object("1"));
    OnModal([](wl::TWindow&) {});
    CWarnToStation_Dlg(nullptr, station, 1, Object("1")).Execute();
    OnModal([](wl::TWindow&) {});
    CWarnToTrain_Dlg(nullptr, train, 2001, "1234-567-8901").Execute();
    // Six dialogs run for each language, yet 1 is expected: the count speaks for the dialog after
    // the latest OnModal.
    EXPECT_EQ(modals_, 1) << "language " << language;
  }
  LoadLanguage(25);
  // This must stand before the calls with 4711, which add a line to the log on purpose.
  EXPECT_EQ(SeriousErrors(), before);
  // A static a template lacks is told once with its id; the dialog goes on.
  SetWarnStaticText(nullptr, 4711, "x");
  SetWarnStaticText(nullptr, 4711, "x");
  const std::string after = SeriousErrors();
  const size_t first = after.find("4711");
  ASSERT_NE(first, std::string::npos);
  // The search starts one character after the first hit, so a second line from the repeated call
  // would be found here.
  EXPECT_EQ(after.find("4711", first + 1), std::string::npos);
}

}  // namespace
