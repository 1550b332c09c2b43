// The base of the unit dialogs on the sample model: its timer, its unit
// found, refreshed and lost, the station's rights, the lost server; the
// train information windows' list.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Operator/UnitDialogBase.h"
#include "Net/ControlRights.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// A unit dialog that records what the base asks of it.
class UnitDialog : public TBase_PE_Dlg {
 public:
  // alive is kept by reference and must outlive the dialog, which enters itself here and leaves in
  // its destructor.
  UnitDialog(wl::TWindow* parent, int32_t unit, int32_t period, std::vector<UnitDialog*>& alive)
      : TBase_PE_Dlg(parent, unit, wl::TResId(kPeInfoBoxDialog), period), alive_(alive) {
    alive_.push_back(this);
  }
  // Leaving the list is how a test learns that the dialog was deleted, without touching the
  // object.
  ~UnitDialog() override { std::erase(alive_, this); }
  // The unit is loaded only after the base has set up the window. This runs within Create, so
  // loaded is already valid when Open returns.
  void SetupWindow() override {
    TBase_PE_Dlg::SetupWindow();
    loaded = LoadUnit();
  }
  bool loaded = false;
  int shown = 0, updated = 0, ticks = 0, checksFailed = 0;
  int32_t lastNumber = 0;

 protected:
  // Reached when a unit is loaded, whereas RefreshUnit leads to UpdateFromSnapshot; the separate
  // counters let a test tell a load from a refresh.
  void ShowSnapshot(const UnitSnapshot& s) override {
    ++shown;
    lastNumber = qz::Value(s.record.NOMER_PE);
  }
  void UpdateFromSnapshot(const UnitSnapshot& s) override {
    ++updated;
    lastNumber = qz::Value(s.record.NOMER_PE);
  }
  // The tick is counted before the check, so ticks tells whether the timer message got through and
  // checksFailed whether the unit was still the expected one.
  void OnRefreshTimer() override {
    ++ticks;
    if (!CheckUnit()) ++checksFailed;
  }

 private:
  std::vector<UnitDialog*>& alive_;
};

// What RecordExit saw. These are globals because the exit handler is a plain function and has no
// access to the fixture.
int g_exits = 0;
int g_exitStatus = 0;
size_t g_boxesAtExit = 0;
void RecordExit(int status) {
  ++g_exits;
  g_exitStatus = status;
  // The number of boxes logged so far shows the order of events: 1 means that the message had
  // already been shown and answered when the exit was asked for.
  g_boxesAtExit = wl::testing::BoxLog().size();
}

class UnitDialogBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    g_exits = 0;
    // Stands in for the end of the program, so that the test goes on after a lost server.
    SetServerLostExit(&RecordExit);
    // The flag is static and shared by all dialogs; it is reset here and in TearDown so that one
    // test's value does not silence the ticks of the next.
    TBase_PE_Dlg::SetApplicationClosing(false);
    unit_ = MakeUnit(1601, 1);
  }
  // Both loops walk a copy of alive_, because a dialog's destructor erases it from the list.
  // Dialogs that delete themselves after their window has gone do so during Settle; the second
  // loop deletes only those still listed.
  void TearDown() override {
    for (UnitDialog* d : std::vector<UnitDialog*>(alive_))
      if (d->IsWindow()) d->Destroy(wl::IDCANCEL);
    Settle();
    for (UnitDialog* d : std::vector<UnitDialog*>(alive_)) delete d;
    wl::testing::SetMessageBoxHook(nullptr);
    SetServerLostExit(nullptr);
    TBase_PE_Dlg::SetApplicationClosing(false);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    // A station may still point to a window that was local to a test which ended early, so the
    // pointers are dropped before the table is cleared.
    for (StationRecord& s : StationTable()) s.Window = nullptr;
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // A closed dialog is deleted only while messages are pumped, so a test settles before it asks
  // whether one is Gone.
  static void Settle() {
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
  }
  // A unit standing on IП of the first station.
  static recstore::DbAddr MakeUnit(int32_t number, int8_t kind) {
    recstore::PeRec unit{};
    unit.NOMER_PE = number;
    unit.TIP_PE = kind;
    // The object is looked up by its name followed by a byte with the station's number, here 1.
    unit.G_PE = unit.H_PE = FindObjectRecordByName(std::string("IП") + '\x01');
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::DbAddr at = 0;
    // The address is that of the current record, so it has to be taken straight after
    // CreateRecord, before another call moves the position.
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // The store reads and writes its current record, so the position is set first. The whole record
  // is read, changed and written back, which keeps the fields that change leaves alone.
  static void ChangeUnit(recstore::DbAddr at, const std::function<void(recstore::PeRec&)>& change) {
    recstore::PeRec unit{};
    ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(unit), recstore::kOk);
    change(unit);
    ASSERT_EQ(recstore::WriteRecord(unit), recstore::kOk);
  }
  // The dialog is owned by no one here: it deletes itself after closing, or TearDown deletes it.
  // The reference must not be used once the dialog may have gone.
  UnitDialog& Open(int32_t unit, int32_t period, wl::TWindow* parent = nullptr) {
    auto* d = new UnitDialog(parent, unit, period, alive_);
    EXPECT_TRUE(d->Create());
    return *d;
  }
  // Compares addresses only and never follows d, which may already be deleted.
  static bool Gone(const std::vector<UnitDialog*>& alive, const UnitDialog* d) {
    return std::find(alive.begin(), alive.end(), d) == alive.end();
  }

  testsupport::TempFolder dir_{"unit-dialog"};
  recstore::DbAddr unit_ = 0;
  std::vector<UnitDialog*> alive_;
};

TEST_F(UnitDialogBaseTest, TheRefreshTimerIsTheDialogsOwnAndNoneWithPeriodZero) {
  UnitDialog& still = Open(1601, 0);
  UnitDialog& ticking = Open(1601, 1000);
  ASSERT_TRUE(still.loaded);
  EXPECT_FALSE(still.HasRefreshTimer());
  EXPECT_TRUE(ticking.HasRefreshTimer());
  for (UnitDialog* d : {&still, &ticking}) {
    // The messages are sent directly, so the test does not wait for the period of 1000 to pass.
    d->SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer);
    d->SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer + 1);
  }
  EXPECT_EQ(still.ticks, 0) << "no timer, no periodic work";
  EXPECT_EQ(ticking.ticks, 1) << "another timer's tick reaches only the window layer";
  // Once the operator confirmed the exit the ticks do nothing.
  TBase_PE_Dlg::SetApplicationClosing(true);
  ticking.SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer);
  EXPECT_EQ(ticking.ticks, 1);
}

TEST_F(UnitDialogBaseTest, TheDialogLoadsItsUnitFollowsItAndClosesWhenItIsGoneOrOfAnotherKind) {
  UnitDialog& d = Open(1601, 1000);
  ASSERT_TRUE(d.loaded);
  EXPECT_EQ(d.shown, 1);
  EXPECT_EQ(d.lastNumber, 1601);
  EXPECT_EQ(d.UnitAddress(), unit_);
  EXPECT_EQ(d.UnitKind(), 1);
  EXPECT_EQ(d.UnitFault(), 0);
  d.RefreshUnit();
  EXPECT_EQ(d.updated, 1);

  // Another unit by its number; a number that names none changes nothing.
  const recstore::DbAddr other = MakeUnit(1602, 7);
  d.SetUnit(1602);
  EXPECT_EQ(d.UnitAddress(), other);
  EXPECT_EQ(d.UnitKind(), 7);
  d.SetUnit(1999);
  EXPECT_EQ(d.UnitAddress(), other) << "a unit not found keeps what was loaded";
  // The dialog now holds the number 1999 with the address of unit 1602, so loading fails and the
  // refresh below has no unit to work from.
  EXPECT_FALSE(d.LoadUnit());
  d.RefreshUnit();
  EXPECT_EQ(d.updated, 1) << "nothing to refresh from";
  // Back to a unit that exists, so that the kind change from 7 to 8 below is the sole reason for
  // the dialog to close.
  d.SetUnit(1602);

  // The same kind keeps the dialog; the kind byte changed closes it.
  UnitDialog& same = Open(1601, 1000);
  UnitSnapshot fresh{};
  EXPECT_TRUE(same.CheckUnit(&fresh));
  EXPECT_EQ(qz::Value(fresh.record.NOMER_PE), 1601) << "the caller's snapshot holds the fresh picture";
  ChangeUnit(other, [](recstore::PeRec& r) { r.TIP_PE = 8; });
  d.SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer);
  EXPECT_EQ(d.checksFailed, 1);
  // The window is hidden within the tick, but the object lives until messages are pumped; d may be
  // used up to the Settle below and not after it.
  EXPECT_FALSE(d.IsWindowVisible()) << "hidden at once";
  // The unit of the other dialog leaves the model.
  ASSERT_EQ(recstore::SetCurrentRecord(unit_), recstore::kOk);
  // DeleteRecord removes the current record, hence the position set on unit_ just before.
  ASSERT_EQ(recstore::DeleteRecord(), recstore::kOk);
  EXPECT_FALSE(same.CheckUnit());
  Settle();
  EXPECT_TRUE(Gone(alive_, &d)) << "closed and deleted";
  EXPECT_TRUE(Gone(alive_, &same));
  // Both dialogs closed without telling the operator anything.
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(UnitDialogBaseTest, ALostServerIsToldOnceAndTheProgramEndsAfterTheFirstConfirmation) {
  UnitDialog& first = Open(1601, 1000);
  UnitDialog& second = Open(1601, 1000);
  ASSERT_TRUE(first.loaded && second.loaded);
  // A pupil's workstation bound to no server: every call on the model fails.
  SetExchangeMode(Exchange::Pupil);
  // Two rounds of two ticks, a load and a refresh give eight occasions for the message, spread
  // over two dialogs; a single box and a single exit may come of them.
  for (int round = 0; round < 2; ++round) {
    first.SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer);
    second.SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer);
    EXPECT_FALSE(first.LoadUnit());
    first.RefreshUnit();
  }
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8("Нет связи с сервером. Работа программы будет завершена"));
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Ошибка"));
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(g_boxesAtExit, 1u) << "the close follows the confirmed box";
  EXPECT_NE(g_exitStatus, 0);
  // The dialogs stay for the program's close to end them.
  Settle();
  EXPECT_FALSE(Gone(alive_, &first));
  EXPECT_FALSE(Gone(alive_, &second));
  EXPECT_EQ(first.updated, 0);
}

TEST_F(UnitDialogBaseTest, LostStationRightsCloseOnlyADialogBoundToThatStation) {
  // The window has to be entered in the station's record before a dialog is opened on it: the
  // dialog finds its station through its parent.
  wl::TWindow stationWindow(nullptr, "station");
  ASSERT_TRUE(stationWindow.Create());
  ASSERT_FALSE(StationTable().empty());
  StationRecord& station = StationTable()[0];
  station.Window = &stationWindow;
  station.RoleFlags = 0x02;
  station.ControlMode = 2;
  UnitDialog& bound = Open(1601, 0, &stationWindow);
  UnitDialog& free = Open(1601, 0);
  // Station numbers start at 1, so entry 0 of the table is station 1, and 0 means no station.
  EXPECT_EQ(bound.StationNumber(), 1);
  EXPECT_EQ(free.StationNumber(), 0);
  EXPECT_EQ(HeirVelStation::Listed(), (std::vector<HeirVelStation*>{&bound}));

  RefreshStationWindows(0);
  Settle();
  EXPECT_FALSE(Gone(alive_, &bound)) << "the rights still hold";

  // The change of mode alone takes the rights away; the dialog notices only at a refresh that
  // concerns its station.
  station.ControlMode = 1;
  ASSERT_FALSE(HasControlRights(1));
  RefreshStationWindows(StationCodeByIndex(1) + 1);
  Settle();
  EXPECT_FALSE(Gone(alive_, &bound)) << "another station's code";
  RefreshStationWindows(StationCodeByIndex(1));
  Settle();
  EXPECT_TRUE(Gone(alive_, &bound));
  EXPECT_FALSE(Gone(alive_, &free)) << "a dialog without station is never closed so";
  EXPECT_TRUE(HeirVelStation::Listed().empty());
  // stationWindow is local to this test, so the table must not keep its address.
  station.Window = nullptr;
}

// A train information window that records the threads it is asked to show.
class History : public TrainInfoWnd {
 public:
  History(const std::string& train, int32_t kind) : TrainInfoWnd(train, kind) {}
  // Only notes the id, so a test can see which of several windows was reached.
  void ShowThread(uint16_t id) override { shown.push_back(id); }
  std::vector<uint16_t> shown;
};

// The list of windows needs neither model nor fixture: constructing a window enters it and
// destroying it takes it out. Train and kind together are the key.
TEST(TrainInfoWindowTest, ASecondRequestForTheSameTrainAndKindReachesTheOpenWindow) {
  auto history = std::make_unique<History>("2001 Минск", TrainInfoWnd::kThreadHistory);
  auto asoup = std::make_unique<History>("2001 Минск", TrainInfoWnd::kAsoupTrainInfo);
  EXPECT_TRUE(TrainInfoWnd::ShowInOpenWindow("2001 Минск", TrainInfoWnd::kThreadHistory, 17));
  EXPECT_EQ(history->shown, std::vector<uint16_t>{17});
  EXPECT_TRUE(asoup->shown.empty());
  EXPECT_FALSE(TrainInfoWnd::ShowInOpenWindow("2001 Минск", TrainInfoWnd::kAsoupOperations, 17))
      << "another kind opens a window of its own";
  EXPECT_FALSE(TrainInfoWnd::ShowInOpenWindow("2003", TrainInfoWnd::kThreadHistory, 0));
  // A second window of the same train and kind: the first one made answers.
  auto again = std::make_unique<History>("2001 Минск", TrainInfoWnd::kThreadHistory);
  EXPECT_TRUE(TrainInfoWnd::ShowInOpenWindow("2001 Минск", TrainInfoWnd::kThreadHistory, 0));
  EXPECT_EQ(history->shown.size(), 2u);
  EXPECT_TRUE(again->shown.empty());
  history.reset();
  // With the first window destroyed, the request passes to the next one made for the same train
  // and kind.
  EXPECT_TRUE(TrainInfoWnd::ShowInOpenWindow("2001 Минск", TrainInfoWnd::kThreadHistory, 5));
  EXPECT_EQ(again->shown, std::vector<uint16_t>{5});
  again.reset();
  asoup.reset();
  EXPECT_TRUE(TrainInfoWnd::Windows().empty());
}

}  // namespace
