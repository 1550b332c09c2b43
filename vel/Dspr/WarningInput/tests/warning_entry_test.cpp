// The warning entry commands on the sample polygon: their refusals before
// any dialog, the entries on the command road, the view's changes and a
// train's cancellation, and the train rights of procedure 65.
#include <cstring>
#include <string>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "movement/CPe.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "warn_fixture.h"
#include "qzlib/Packed.h"

namespace {

// Calls the commands that open a warning dialog and put its outcome on the command road, with the
// modal hook playing the operator. Refusals are tested with a hook that fails if any window opens,
// and entries are read back from the warnings table, not from the dialog. An entry reaches the
// table only over a LocalModel road, and a warning on a span also needs BuildSpanTable called
// first. The tests of trains create unit records in the store and set the exchange mode, on which
// the right to operate a train depends.
class WarningEntryTest : public WarnGameTest {};

TEST_F(WarningEntryTest, WarningEntryRefusalsComeBeforeAnyDialog) {
  // OnModal also sets modals_ to 0 and closes a window that opens by mistake, so a wrong dialog is
  // reported and does not block the test.
  OnModal([&](wl::TWindow&) { ADD_FAILURE() << "a dialog opened"; });
  const uint32_t track = Object("IП"), haul = Object("Н1П");
  ASSERT_NE(track, 0u);
  ASSERT_NE(haul, 0u);
  struct Case {
    const char* what;
    std::function<int()> run;
    int result;
  };
  // The haul section is refused with 2 only because this test builds no span table; after
  // BuildSpanTable the same call opens its dialog in the next test.
  const Case cases[] = {
      {"span: a station track", [&] { return EnterSpanWarning(nullptr, track, 0, 0); }, 7},
      {"span: neither object nor stations", [&] { return EnterSpanWarning(nullptr, 0, 0, 0); }, 6},
      {"span: a section at no position (no span table)", [&] { return EnterSpanWarning(nullptr, haul, 0, 0); }, 2},
      {"station: no address", [&] { return EnterStationWarning(nullptr, 0); }, 6},
      {"station: an address past the store", [&] { return EnterStationWarning(nullptr, 0x10000000); }, 6},
      {"train: no unit", [&] { return EnterTrainWarning(nullptr, 0); }, 6},
      {"train: a section's record", [&] { return EnterTrainWarning(nullptr, track); }, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.result) << c.what;
  EXPECT_EQ(modals_, 0);
  EXPECT_EQ(WarningsTableCount(), 0u);
}

TEST_F(WarningEntryTest, WarningEntryOnTheSpanGoesOnTheRoadOnlyOnOk) {
  BuildSpanTable();
  const uint32_t haul = Object("Н1П");
  // Cancelled, and closed by its time: nothing entered.
  for (bool timer : {false, true}) {
    // The dialog's own timer message is sent directly, so the test need not wait for the dialog to
    // time out.
    OnModal([&](wl::TWindow& w) {
      if (timer) w.SendMessage(wl::WM_TIMER, dynamic_cast<CWarnBase_Dlg&>(w).HideTimerId(), 0);
      else EXPECT_TRUE(wt::Click(w, kWarnCancelDialog));
    });
    // The result is 0 for a cancelled dialog as well as for an accepted one, so only the table's
    // count tells whether something was entered.
    EXPECT_EQ(EnterSpanWarning(nullptr, haul, 0, 0), 0);
    EXPECT_EQ(WarningsTableCount(), 0u);
  }
  // A view-only road takes nothing, even on OK.
  GameCommandRoad() = CommandRoad();
  OnModal([&](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, kWarnAccept)); });
  EnterSpanWarning(nullptr, haul, 0, 0);
  EXPECT_EQ(WarningsTableCount(), 0u);
  GameCommandRoad() = CommandRoad(RoadMode::LocalModel, nullptr);
  // One speed of 25 for the section's place.
  OnModal([&](wl::TWindow& w) {
    // SetCheck changes only the state of the box; the WM_COMMAND after it is what makes the dialog
    // react to it.
    dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, 118))->SetCheck(1);
    w.SendMessage(wl::WM_COMMAND, 118, 0);
    dynamic_cast<wl::TEdit*>(wt::FindControl(w, 119))->SetText("25");
    EXPECT_TRUE(wt::Click(w, kWarnAccept));
  });
  EXPECT_EQ(EnterSpanWarning(nullptr, haul, 0, 0), 0) << WarningLastError();
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry entry{};
  ASSERT_TRUE(WarningsTableAt(0, entry));
  EXPECT_EQ(qz::Value(entry.record.Vpas), 25);
  // Way, cause and flags are not set by the test: they are what the command and its dialog fill in
  // for this section.
  EXPECT_EQ(qz::Value(entry.record.Way), 1);
  EXPECT_EQ(qz::Value(entry.record.Cause), 1601);
  EXPECT_EQ(qz::Value(entry.record.Flags), 0x100);
  // The lookup is by the section's address although the warning was entered for a place on the
  // span, so the section must be matched by its position.
  EXPECT_GT(GetWarningInfo(haul, nullptr, 1, 0), 0) << "the section now has it";
}

TEST_F(WarningEntryTest, WarningEntryTheViewsReasonAndCancellationChangeTheEntry) {
  BuildSpanTable();
  WarningRecord r = FreshWarningRecord();
  r.Type = 1;
  r.EsrOne = 12340;
  r.EsrTwo = 12350;
  r.Way = 1;
  r.DistanceFrom = 104000;
  r.DistanceTo = 105500;
  r.Vpas = r.Vgr = r.Vels = 40;
  r.TimeStart = kWarnTestTime;
  r.TimeEnd = kWarningUntilCancelled;
  ASSERT_TRUE(RoadEnterWarning(r)) << WarningLastError();
  ASSERT_NE(qz::Value(r.Id), 0);
  // Accepted with a comment and reason 205.
  OnModal([&](wl::TWindow& w) {
    // The reasons sit in groups at the top level, each item holding its code as data. The walk
    // takes the group after the first and selects the child with 205; if none matched, the check
    // of Cause below would fail.
    auto& tree = *dynamic_cast<wl::TTreeWindow*>(wt::FindControl(w, 115));
    const wl::HTREEITEM group = tree.GetNextSibling(tree.GetRoot());
    for (wl::HTREEITEM i = tree.GetChild(group); i != 0; i = tree.GetNextSibling(i))
      if (tree.GetItemData(i) == 205) tree.SelectItem(i);
    EXPECT_TRUE(wt::TypeText(w, 103, plat::ToUtf8("ПЧ-3")));
    EXPECT_TRUE(wt::Click(w, kWarnAccept));
  });
  // OpenWarningWindow can change the record it is given, so a copy is opened and the outcome is
  // read from the table.
  WarningRecord open = r;
  OpenWarningWindow(nullptr, open);
  WarningEntry entry{};
  ASSERT_TRUE(WarningsTableAt(0, entry));
  EXPECT_EQ(qz::Value(entry.record.Cause), 205);
  EXPECT_EQ(WarningCommentText(entry.record), "ПЧ-3");
  // 906 asks for a new end (the question, then the cancel-time dialog);
  // cancelled there nothing changes, accepted the end is the moment chosen.
  for (const int answer : {902, 906}) {
    // Ten minutes after its start, so that the proposed end does not
    // cancel it.
    GameClock::Instance().Set(kWarnTestTime + 600, 0);
    // Counts the windows after the view: the first is the question, the second the cancel-time
    // dialog. The pass with 902 runs first and changes nothing, so 906 starts from the same entry.
    int nested = 0;
    OnModal([&](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, kWarnCancelWarning)); },
            [&](wl::TWindow& dialog) {
              ++nested;
              if (nested == 1) EXPECT_TRUE(wt::Click(dialog, wl::IDYES));
              else EXPECT_TRUE(wt::Click(dialog, answer)) << "the cancel-time dialog's " << answer;
            });
    // Taken again from the table, since r still lacks the reason and comment accepted above.
    open = entry.record;
    OpenWarningWindow(nullptr, open);
    EXPECT_EQ(nested, 2) << answer;
    ASSERT_TRUE(WarningsTableAt(0, entry));
    // The moment proposed is the clock's, 600 seconds after the start, so the warning is kept with
    // a new end and the count stays 1.
    EXPECT_EQ(qz::Value(entry.record.TimeEnd), answer == 902 ? kWarningUntilCancelled : kWarnTestTime + 600) << answer;
    EXPECT_EQ(WarningsTableCount(), 1u);
  }
}

TEST_F(WarningEntryTest, WarningEntryCancellingATrainsWarningMarksItsSpeedAndKeepsItsTimes) {
  SetExchangeMode(Exchange::Field);  // every unit's record is operable here
  const uint32_t unit = UnitRecord(2001);
  WarningRecord r = TrainWarning(unit, 2001, kWarnTestTime + 3600);
  // The fixture answers boxes with IDOK by default; the cancellation needs a yes.
  boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDYES; };
  OnModal([&](wl::TWindow& w) {
    EXPECT_TRUE(Enabled(w, kWarnCancelTrainWarning));
    EXPECT_TRUE(wt::Click(w, kWarnCancelTrainWarning));
  });
  OpenWarningWindow(nullptr, r);
  // The record was never put on the road, so the outcome shows in r itself: the speed becomes -1
  // and the period stays as it was.
  EXPECT_EQ(qz::Value(r.Vpas), -1);
  EXPECT_EQ(qz::Value(r.TimeStart), kWarnTestTime);
  EXPECT_EQ(qz::Value(r.TimeEnd), kWarnTestTime + 3600);
}

TEST_F(WarningEntryTest, WarningEntryACommentOnAStationWithoutANameOpensNothing) {
  OnModal([&](wl::TWindow&) { ADD_FAILURE() << "a dialog opened"; });
  wt::BoxLog().clear();
  EXPECT_EQ(CommentOnGraph(nullptr, 0, 99990, 0, nullptr, 7111), 0u);
  EXPECT_EQ(CommentOnGraph(nullptr, 0, 0, 0, nullptr, 7111), 0u);
  WarningRecord comment = FreshWarningRecord();
  comment.Type = 2;
  comment.EsrOne = 99990;
  OpenWarningWindow(nullptr, comment);
  // The text after << is evaluated only when the check fails, that is when the log has a first box
  // to show.
  EXPECT_TRUE(wt::BoxLog().empty()) << wt::BoxLog()[0].text;
  EXPECT_EQ(modals_, 0);
}

TEST_F(WarningEntryTest, CheckPeAccessAnswersByModeAndRecord) {
  // The unit stands on no track. The same record is operable in Field mode but not in Local mode,
  // so the answer depends on mode and record together.
  const uint32_t unit = UnitRecord(2002);
  const uint32_t section = Object("IП");
  const struct {
    const char* what;
    Exchange mode;
    uint32_t address;
    bool answer;
  } cases[] = {
      {"a pupil's workstation", Exchange::Pupil, unit, false},
      {"address 0", Exchange::Field, 0, false},
      {"a section's record", Exchange::Field, section, false},
      {"no simulation", Exchange::Field, unit, true},
      {"a unit on no track, simulating", Exchange::Local, unit, false},
  };
  for (const auto& c : cases) {
    SetExchangeMode(c.mode);
    EXPECT_EQ(rpccheckPeAccess(c.address, ""), c.answer) << c.what;
  }
  // A peer's name longer than its field is cut, not read past.
  SetExchangeMode(Exchange::Field);
  const std::string longName(5000, 'x');
  EXPECT_TRUE(rpccheckPeAccess(unit, longName.c_str()));
}

TEST_F(WarningEntryTest, WarningEntryTrainRightsAndBoards) {
  SetExchangeMode(Exchange::Field);
  const uint32_t unit = UnitRecord(2003);
  EXPECT_TRUE(WorkstationMayOperatePe(unit));
  EXPECT_TRUE(TrainMayGetWarning(unit));
  WarningRecord r{};
  EXPECT_FALSE(TrainWarningOfUnit(unit, r));
  EXPECT_FALSE(TrainMayGetWarning(0));
  // A number board stands for the section it shows; another object for
  // itself.
  uint32_t board = 0;
  // Goes through the object records until the first board that has a section attached; board stays
  // 0 if there is none.
  for (int status = recstore::FirstRecord(recstore::OBJ_REC); status == recstore::kOk && board == 0;
       status = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    const o_base element(at);
    if (element.OBJTYPE == 11 && element.SlaveCount() > 0) board = at;
  }
  const uint32_t track = Object("IП");
  // Checked before the possible skip below, so it holds for a sample without such a board too.
  EXPECT_EQ(BoardOwnerObject(track), track);
  if (board == 0) GTEST_SKIP() << "the sample has no number board with a section";
  const uint32_t shown = BoardOwnerObject(board);
  EXPECT_NE(shown, board);
  EXPECT_EQ(o_base(shown).OBJ_NATURE, 1);
}

}  // namespace

namespace {

TEST_F(WarningEntryTest, WarningEntryAtAWaysTrackFindsItsFirstTrackAndEntersOnOk) {
  WarningRecord record = FreshWarningRecord();
  record.Type = 1;
  record.EsrOne = 12340;
  record.Vpas = record.Vgr = record.Vels = 25;
  record.TimeStart = kWarnTestTime;
  record.TimeEnd = kWarningUntilCancelled;
  // No such way, no such station: no dialog.
  OnModal([&](wl::TWindow&) { ADD_FAILURE() << "a dialog opened"; });
  EXPECT_EQ(EnterStationWarningForWay(nullptr, record, 99, 1), kWarnEntryNoObject);
  // Only the station code differs from the record accepted below, and way 1 exists there, so the
  // refusal comes from the station.
  WarningRecord nowhere = record;
  nowhere.EsrOne = 99990;
  EXPECT_EQ(EnterStationWarningForWay(nullptr, nowhere, 1, 1), kWarnEntryNoObject);
  EXPECT_EQ(modals_, 0);
  OnModal([&](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, kWarnAccept)); });
  EXPECT_EQ(EnterStationWarningForWay(nullptr, record, 1, 1), 0) << WarningLastError();
  EXPECT_EQ(modals_, 1);
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry entry{};
  ASSERT_TRUE(WarningsTableAt(0, entry));
  // The record went in without an object; the address found for the way comes back in
  // DistanceFrom.
  const uint32_t object = static_cast<uint32_t>(qz::Value(entry.record.DistanceFrom));
  const o_base track(object);
  EXPECT_EQ(track.OBJ_NATURE, 1);
  EXPECT_EQ(track.OBJNAME[0], '1');
  // A name may fill its whole field with no terminating zero, so both lengths are bounded by
  // strnlen.
  EXPECT_EQ(std::string(entry.record.ObjName, strnlen(entry.record.ObjName, sizeof entry.record.ObjName)),
            std::string(track.OBJNAME, strnlen(track.OBJNAME, 12)));
}

}  // namespace
