// The train dialog, the shunting dialog and the shunting movement dialog on
// the sample model, offscreen: units placed on Н2П, the dialogs opened as a
// station window opens them, their controls pressed and refreshed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Operator/ManMovingDlg.h"
#include "Operator/ManevrDlg.h"
#include "Operator/RadioDlg.h"
#include "Operator/TrainDlg.h"
#include "Operator/TrnManOpDlg.h"
#include "Operator/UnitPlace.h"
#include "Se/o_base.h"
#include "Trn_window/UserBox.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "placed_units.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kNow = 40000;

class UnitDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    GameClock::Instance().Set(kNow, 0);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    for (const std::string& caption : opened_)
      while (wl::TWindow* w = wl::testing::FindTopLevel(caption)) {
        if (!w->IsWindow()) break;
        w->Destroy(wl::IDCANCEL);
      }
    for (TUserBox* b : std::vector<TUserBox*>(TUserBox::OpenBoxes())) b->Destroy(wl::IDOK);
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Whether a window of that caption is open (the dialogs delete
  // themselves once their window is gone).
  static bool IsOpen(const std::string& caption) {
    wl::TWindow* w = wl::testing::FindTopLevel(caption);
    return w && w->IsWindow();
  }
  template <typename D>
  D* Opened(wl::TWindow* w) {
    auto* d = dynamic_cast<D*>(w);
    EXPECT_NE(d, nullptr);
    if (d) opened_.push_back(plat::ToUtf8(d->GetCaption()));
    wl::testing::Pump();
    return d;
  }
  // The edit emptied, then the text typed into it.
  static void Type(wl::TWindow& d, const char* text) {
    auto* edit = dynamic_cast<wl::TEdit*>(wl::testing::FindControl(d, TTrnTrainDlg::kNumber));
    ASSERT_NE(edit, nullptr);
    edit->SetText("");
    ASSERT_TRUE(wl::testing::TypeText(d, TTrnTrainDlg::kNumber, text));
  }
  static void Refresh(wl::TWindow& d) { d.SendMessage(wl::WM_TIMER, TBase_PE_Dlg::kRefreshTimer); }
  static bool Enabled(wl::TWindow& d, int id) { return wl::testing::FindControl(d, id)->IsWindowEnabled(); }
  static bool Checked(wl::TWindow& d, int id) {
    auto* box = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(d, id));
    return box && box->GetCheck() == wl::TCheckBox::BF_CHECKED;
  }

  testsupport::TempFolder dir_{"unit-dialogs"};
  std::vector<std::string> opened_;  // the captions of the dialogs opened
};

// The station window's opener picks the dialog by the unit's kind.
TEST_F(UnitDialogsTest, TheOpenerPicksTheTrainOrTheShuntingDialogByKind) {
  const Unit train = Place(2001, 0, 500, 2);
  const Unit special = Place(2002, 8, 900, 0);
  const Unit shunter = Place(51, 1, 1200, 0);
  auto* t = Opened<TTrnTrainDlg>(OpenUnitDialogAt(nullptr, train.at));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetCaption(), "Поезд №2001");
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*t, TTrnTrainDlg::kNumber)), "2001");
  EXPECT_NE(Opened<TTrnTrainDlg>(OpenUnitDialogAt(nullptr, special.at)), nullptr) << "kind 8 has a train number";
  auto* s = Opened<TTrnManevrDlg>(OpenUnitDialogAt(nullptr, shunter.at));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(OpenUnitDialogAt(nullptr, 0), nullptr);
}

// Edit 104 takes only 1..9999; a new number renumbers the train once and the
// caption follows at the next refresh.
TEST_F(UnitDialogsTest, TheTrainNumberIsTakenOnlyInItsRange) {
  const Unit train = Place(2001, 0, 500, 2);
  auto* d = Opened<TTrnTrainDlg>(OpenTrainDialog(nullptr, 2001));
  ASSERT_NE(d, nullptr);
  for (const char* typed : {"0", "10000", "-5", "x", "99999999999999999999999"}) {
    SCOPED_TRACE(typed);
    Type(*d, typed);
    d->CmApplyNumber();
    EXPECT_EQ(d->UnitNumber(), 2001);
    EXPECT_EQ(qz::Value(Record(train.at).NOMER_PE), 2001);
  }
  Type(*d, "2003");
  d->CmApplyNumber();
  EXPECT_EQ(d->UnitNumber(), 2003);
  EXPECT_EQ(qz::Value(Record(train.at).NOMER_PE) & 0xFFFFF, 2003);
  Refresh(*d);
  EXPECT_EQ(d->GetCaption(), "Поезд №2003");
  opened_.push_back(plat::ToUtf8(d->GetCaption()));
}

// 111: a standing train's coupling dialog, re-targeted by a second press;
// none for a moving train. A kind change closes the dialog at the next
// refresh. Minimise rolls it up to its caption, maximise back.
TEST_F(UnitDialogsTest, TheTrainDialogsCouplingDialogKindChangeAndRollUp) {
  const Unit train = Place(2001, 0, 500, 2);
  auto* d = Opened<TTrnTrainDlg>(OpenTrainDialog(nullptr, 2001));
  ASSERT_NE(d, nullptr);
  d->CmCoupling();
  TTrnManOpDlg* coupling = d->CouplingDialog();
  ASSERT_NE(coupling, nullptr);
  EXPECT_EQ(coupling->OwnUnit(), 2001);
  d->CmCoupling();
  EXPECT_EQ(d->CouplingDialog(), coupling) << "re-targeted, not a second one";
  coupling->Destroy(wl::IDCANCEL);
  wl::testing::Pump();
  EXPECT_EQ(d->CouplingDialog(), nullptr) << "forgotten when its window went";

  Change(train.at, [](recstore::PeRec& r) { r.T_BEG = kNow - 5, r.V_BEG = 30; });
  d->CmCoupling();
  EXPECT_EQ(d->CouplingDialog(), nullptr) << "a moving train gets none";
  Change(train.at, [](recstore::PeRec& r) { r.T_BEG = 0, r.V_BEG = 0; });

  const int height = d->GetWindowRect().Height();
  d->SendMessage(wl::WM_SYSCOMMAND, 0xF020);
  EXPECT_EQ(d->GetWindowRect().Height(), TBase_PE_Dlg::kRolledUpHeight);
  d->SendMessage(wl::WM_SYSCOMMAND, 0xF030);
  EXPECT_EQ(d->GetWindowRect().Height(), height);

  Change(train.at, [](recstore::PeRec& r) { r.TIP_PE = 1; });
  Refresh(*d);
  wl::testing::Pump();
  wl::testing::Pump();
  EXPECT_FALSE(IsOpen(plat::ToUtf8("Поезд №2001"))) << "the train became a shunting unit";
}

// The shunting dialog's controls after every update: no start, stop or
// direction mark stays on a disabled box; a unit that may not be operated
// offers neither start, coupling nor identification; the check-up box opens
// at the very second of its check-up.
TEST_F(UnitDialogsTest, TheShuntingDialogsControlsFollowTheUnit) {
  const Unit shunter = Place(51, 1, 500, 2);
  auto* d = Opened<TTrnManevrDlg>(OpenShuntingDialog(nullptr, 51));
  ASSERT_NE(d, nullptr);
  auto marks = [&] {
    return std::to_string(Checked(*d, TTrnManevrDlg::kDirection1)) +
           std::to_string(Checked(*d, TTrnManevrDlg::kDirection2)) + std::to_string(Checked(*d, TTrnManevrDlg::kStop));
  };
  Refresh(*d);
  EXPECT_EQ(marks(), "000");
  EXPECT_TRUE(Enabled(*d, TTrnManevrDlg::kDirection1));
  EXPECT_TRUE(Enabled(*d, TTrnManevrDlg::kCoupling));
  const std::string place = wl::testing::TextOf(*wl::testing::FindControl(*d, TTrnManevrDlg::kPlace));
  EXPECT_NE(place.find(plat::ToUtf8("Уч:Н2П")), std::string::npos) << place;
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*d, TTrnManevrDlg::kSpeed)), plat::ToUtf8("0 км/ч"));

  Change(shunter.at, [](recstore::PeRec& r) { r.FEATURES = r.FEATURES | 0x02; });
  Refresh(*d);
  EXPECT_EQ(marks(), "000");
  for (int id : {TTrnManevrDlg::kDirection1, TTrnManevrDlg::kDirection2, TTrnManevrDlg::kCoupling, TTrnManevrDlg::kIdentify})
    EXPECT_FALSE(Enabled(*d, id)) << id;

  Change(shunter.at, [](recstore::PeRec& r) { r.FEATURES = 0x04, r.TIME_CHECK_UP = kNow + 1; });
  Refresh(*d);
  EXPECT_FALSE(Enabled(*d, TTrnManevrDlg::kCheckUp));
  GameClock::Instance().Set(kNow + 1, 0);
  Refresh(*d);
  EXPECT_TRUE(Enabled(*d, TTrnManevrDlg::kCheckUp)) << "at the very second";
}

// Direction 2 of a standing shunting unit starts it through procedure 2.
TEST_F(UnitDialogsTest, TheShuntingDialogStartsTheUnit) {
  const Unit shunter = Place(51, 1, 500, 0);
  auto* d = Opened<TTrnManevrDlg>(OpenShuntingDialog(nullptr, 51));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Enabled(*d, TTrnManevrDlg::kDirection2));
  const recstore::PeRec before = Record(shunter.at);
  ASSERT_TRUE(wl::testing::Click(*d, TTrnManevrDlg::kDirection2));
  const recstore::PeRec after = Record(shunter.at);
  EXPECT_TRUE(std::memcmp(&before, &after, sizeof before) != 0) << "the model took the start";
}

// The most cars of a shunting movement, and one movement dialog per unit.
TEST_F(UnitDialogsTest, TheMovementDialogsMaximumAndItsOneDialogPerUnit) {
  struct Case {
    bool take;
    int32_t capacity, onWay, unitCars, most;
  } cases[] = {
      {false, 30, 28, 5, 2}, {true, 30, 28, 5, 28}, {false, 30, 30, 5, 0},
      {false, 30, 35, 5, 0}, {false, 30, 10, 5, 5}, {true, 30, -3, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ManeuverMaximum(c.take, c.capacity, c.onWay, c.unitCars), c.most)
        << c.take << " " << c.capacity << " " << c.onWay << " " << c.unitCars;

  Place(51, 1, 500, 2);
  TTrnManMovingDlg* first = OpenManeuverDialog(nullptr, 51);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->Create());
  EXPECT_EQ(OpenManeuverDialog(nullptr, 51), nullptr) << "the open one is focused instead";
  first->Destroy(wl::IDCANCEL);
  TTrnManMovingDlg* again = OpenManeuverDialog(nullptr, 51);
  EXPECT_NE(again, nullptr) << "a dialog whose window is gone is forgotten";
  EXPECT_EQ(TTrnManMovingDlg::Open().size(), 1u);
  delete again;
  EXPECT_TRUE(TTrnManMovingDlg::Open().empty());
}

}  // namespace

namespace {

// The train radio: every unit at a station, however many procedure 0
// holds at a time; the chosen unit's dialog by its kind; a unit whose record
// went is not listed; an empty list closes the radio.
TEST_F(UnitDialogsTest, TheRadioListsEveryUnitAndOpensTheChosenOnesDialog) {
  const DbAddr section = Section("IП");
  const int32_t station = o_base(section).StationNumber();
  for (int32_t i = 0; i < 14; ++i) {
    recstore::PeRec pe{};
    pe.NOMER_PE = 3001 + i;
    pe.TIP_PE = 1;
    pe.FEATURES = 0x04;
    pe.G_PE = pe.H_PE = section;
    const DbAddr at = Make(pe);
    recstore::LokRec l{};
    l.NOMER_LOK = 3001 + i;
    AddMember(at, Make(l));
  }
  const std::vector<uint32_t> listed = StationUnitAddresses(station);
  EXPECT_EQ(listed.size(), 14u) << "more than the first room of 10";

  const Unit special = Place(2002, 8, 900, 0);
  const Unit shunter = Place(51, 1, 1200, 0);
  // The test owns the radios: without a parent window nothing else does.
  std::unique_ptr<TTrnRadioDlg> radio(new TTrnRadioDlg(nullptr, {special.at, 987654, shunter.at}));
  ASSERT_EQ(radio->Items().size(), 2u) << "the address without a unit is left out";
  ASSERT_TRUE(radio->Create());
  wl::testing::Pump();
  wl::TWindow* opened = radio->CmOpen();
  auto* train = Opened<TTrnTrainDlg>(opened);
  ASSERT_NE(train, nullptr) << "kind 8 opens the train dialog";
  EXPECT_EQ(train->UnitNumber(), 2002);

  radio.reset(new TTrnRadioDlg(nullptr, {shunter.at}));
  ASSERT_TRUE(radio->Create());
  EXPECT_NE(Opened<TTrnManevrDlg>(radio->CmOpen()), nullptr) << "kind 1 opens the shunting dialog";

  radio.reset(new TTrnRadioDlg(nullptr, {987654}));
  ASSERT_TRUE(radio->Create());
  const std::string caption = plat::ToUtf8(radio->GetCaption());
  for (int i = 0; i < 4; ++i) wl::testing::Pump();
  EXPECT_EQ(wl::testing::FindTopLevel(caption), nullptr) << "nothing to list: the radio closed";
}

}  // namespace
