// The rolling-unit information boxes and the wagon check-up boxes on the
// sample model, offscreen: a shunting unit placed on Н2П, its coupling
// dialog's check-up command, the boxes' OK reaching the model in the
// participant name of the client table, and the boxes about units that
// are gone closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/MsgBlocks.h"
#include "Net/PeerExchange.h"
#include "Operator/TrnManOpDlg.h"
#include "Se/SimulationServices.h"
#include "Simulate/SimulationClock.h"
#include "Trn_window/CarCheckUpBoxes.h"
#include "Trn_window/StationHeirs.h"
#include "Trn_window/UserBox.h"
#include "movement/PeArithmetic.h"
#include "platform/codepage.h"
#include "placed_units.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kNow = 40000;

class CarCheckUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    GameClock::Instance().Set(kNow, 0);
    SimSecond() = kNow;
    ClientTable::Instance().Clear();
  }
  void TearDown() override {
    if (coupling_ && coupling_->IsWindow()) coupling_->Destroy(wl::IDCANCEL);
    for (TUserBox* b : std::vector<TUserBox*>(TUserBox::OpenBoxes())) b->Destroy(wl::IDOK);
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    EXPECT_TRUE(PeInfoBoxes().empty()) << "a closed box leaves the list";
    ClientTable::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
  }
  // The only open box, of type B.
  template <typename B>
  static B* OnlyBox() {
    EXPECT_EQ(TUserBox::OpenBoxes().size(), 1u);
    if (TUserBox::OpenBoxes().size() != 1) return nullptr;
    return dynamic_cast<B*>(TUserBox::OpenBoxes()[0]);
  }
  // Whether the unit's check-up runs now.
  static bool Running(const Unit& u) { return PeCheckUpPending(Record(u.at)); }
  static void SetFirstClientRow(const std::string& name) {
    ClientRecordView view;
    view.roleName = name;
    ClientTable::Instance().Set(0, MakeClientRecord(view));
  }

  testsupport::TempFolder dir_{"car-check-up"};
  TTrnManOpDlg* coupling_ = nullptr;
};

// Command 107 of the coupling dialog opens the start box (template 123, the
// message in 101, the unit's place as the caption); its OK starts the
// check-up in the model and closes the box. Once it runs, the command
// opens the cancel box, whose OK restores the earlier check-up time. The
// client table is empty: the participant name is empty, and the model
// here lets every name operate.
TEST_F(CarCheckUpTest, TheCouplingDialogsCheckUpStartsAndCancelsInTheModel) {
  const Unit shunter = Place(51, 1, 500, 2);
  ASSERT_TRUE(IsEmptyRecord(ClientTable::Instance().Get(0)));
  EXPECT_EQ(CheckUpParticipantName(), "");
  coupling_ = new TTrnManOpDlg(nullptr, 51);
  ASSERT_TRUE(coupling_->Create());
  Settle();

  coupling_->CmCheckUp();
  Settle();
  auto* start = OnlyBox<DialogCarCheckUpStart>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->UnitNumber(), 51);
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*start, DialogCarCheckUpStart::kMessageControl)),
            plat::ToUtf8(ResourceText(kTextCheckUpStart).narrow));
  EXPECT_FALSE(Running(shunter));
  ASSERT_TRUE(wl::testing::Click(*start, wl::IDOK));
  Settle();
  EXPECT_TRUE(TUserBox::OpenBoxes().empty()) << "the box closes after its request";
  const recstore::PeRec started = Record(shunter.at);
  EXPECT_GT(qz::Value(started.TIME_CHECK_UP), kNow) << "the check-up end lies ahead";
  EXPECT_TRUE(Running(shunter));

  coupling_->CmCheckUp();
  Settle();
  auto* cancel = OnlyBox<DialogCarCheckUpCancel>();
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(wl::testing::Click(*cancel, wl::IDOK));
  Settle();
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  EXPECT_FALSE(Running(shunter));
  EXPECT_EQ(qz::Value(Record(shunter.at).TIME_CHECK_UP), 0) << "the time before the check-up is back";
}

// On the teacher's server the model asks the client table for the
// participant's rights: a participant without rights on the unit's
// station is refused by both boxes, which close all the same, and nothing
// changes. Off the server the same cancel box is heard; its No sends
// nothing.
TEST_F(CarCheckUpTest, AParticipantWithoutRightsIsRefusedByTheModel) {
  const Unit shunter = Place(51, 1, 500, 2);
  SetExchangeMode(Exchange::Server);
  SetFirstClientRow("ДСП Никто");
  ClientTable::Instance().ResetRights(1, 64);
  EXPECT_EQ(CheckUpParticipantName(), "ДСП Никто");
  auto answer = [](CarCheckUpBox* box, int button) {
    Settle();
    ASSERT_TRUE(wl::testing::Click(*box, button));
    Settle();
    EXPECT_TRUE(TUserBox::OpenBoxes().empty()) << "the box closes";
  };
  const int32_t before = qz::Value(Record(shunter.at).TIME_CHECK_UP);
  answer(new DialogCarCheckUpStart(51, "Начать осмотр?", "Н2П"), wl::IDOK);
  EXPECT_EQ(qz::Value(Record(shunter.at).TIME_CHECK_UP), before) << "the start is refused";

  Change(shunter.at, [](recstore::PeRec& r) { r.TIME_CHECK_UP = kNow + 100, r.TIME_PREV_CHECK_UP = 7; });
  answer(new DialogCarCheckUpCancel(51, "Отменить осмотр?", "Н2П"), wl::IDOK);
  EXPECT_EQ(qz::Value(Record(shunter.at).TIME_CHECK_UP), kNow + 100) << "the cancel is refused";

  SetExchangeMode(Exchange::Field);
  ClientTable::Instance().Clear();
  answer(new DialogCarCheckUpCancel(51, "Отменить осмотр?", "Н2П"), wl::IDCANCEL);
  EXPECT_TRUE(Running(shunter)) << "No cancels nothing";
  answer(new DialogCarCheckUpCancel(51, "Отменить осмотр?", "Н2П"), wl::IDOK);
  EXPECT_EQ(qz::Value(Record(shunter.at).TIME_CHECK_UP), 7) << "heard: the earlier time is back";
}

// The three forms of the information box, and CloseStaleUnitBoxes: a box
// about a unit the model no longer has is closed, one about a unit still
// there and one bound to no unit stay. Setting a station's control mode
// runs it.
TEST_F(CarCheckUpTest, BoxesAboutUnitsThatAreGoneAreClosed) {
  const Unit shunter = Place(51, 1, 500, 0);
  Place(52, 1, 1200, 0);
  CPeMsgBlock block(2, 52, "Текст", "Заголовок");
  auto* fromBlock = new CPe_ModalDlgInfo(&block);
  auto* empty = new CPe_ModalDlgInfo(static_cast<const CPeMsgBlock*>(nullptr));
  auto* unbound = new CPe_ModalDlgInfo("Сообщение", "Заголовок");
  auto* gone = new CPe_ModalDlgInfo(999, "Нет такой", "ПЕ");
  auto* there = new CPe_ModalDlgInfo(51, "Есть такая", "ПЕ");
  Settle();
  EXPECT_EQ(fromBlock->UnitNumber(), 52);
  EXPECT_EQ(fromBlock->GetCaption(), "Заголовок");
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*fromBlock, CPe_ModalDlgInfo::kMessageControl)), plat::ToUtf8("Текст"));
  EXPECT_EQ(empty->UnitNumber(), 0);
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*empty, CPe_ModalDlgInfo::kMessageControl)), "");
  EXPECT_EQ(unbound->UnitNumber(), 0);
  ASSERT_EQ(PeInfoBoxes(), (std::vector<CPe_ModalDlgInfo*>{fromBlock, empty, unbound, gone, there}));

  CloseStaleUnitBoxes();
  Settle();
  EXPECT_EQ(PeInfoBoxes(), (std::vector<CPe_ModalDlgInfo*>{fromBlock, empty, unbound, there}));

  // Unit 51 renumbered: its box goes when a station's control mode is set.
  Change(shunter.at, [](recstore::PeRec& r) { r.NOMER_PE = 53; });
  NotifySidingsOfControlRights(0, 1);
  Settle();
  EXPECT_EQ(PeInfoBoxes(), (std::vector<CPe_ModalDlgInfo*>{fromBlock, empty, unbound}));
}

// A rolling-unit message block from the server, once unpacked, shows as
// the information box about its unit.
TEST_F(CarCheckUpTest, ARollingUnitBlockShowsAsTheBoxAboutItsUnit) {
  InstallPeInfoBoxes();
  const std::vector<uint8_t> bytes = CPeMsgBlock(2, 51, "Текст", "Заголовок").Pack();
  const std::unique_ptr<CBaseMsgBlock> block = MsgBlockFromPacked(bytes.data(), bytes.size());
  ASSERT_NE(block, nullptr);
  block->Show();
  Settle();
  auto* box = OnlyBox<CPe_ModalDlgInfo>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->UnitNumber(), 51);
  EXPECT_EQ(box->GetCaption(), "Заголовок");
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*box, CPe_ModalDlgInfo::kMessageControl)),
            plat::ToUtf8("Текст"));
  EXPECT_EQ(PeInfoBoxes(), (std::vector<CPe_ModalDlgInfo*>{box}));
}

}  // namespace
