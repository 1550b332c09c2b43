// The driver's question at a siding on the sample model: the flags it
// gives the waiting unit while asked, after Yes, and the withdrawal on
// Cancel or the close box, which happens once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Operator/SidingEntryQuestion.h"
#include "Se/SimulationServices.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

class SidingEntryQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    SetExchangeMode(Exchange::Local);
    const CargoDescriptionReader catalogue("");
    ASSERT_FALSE(catalogue.Error().has_value());
    TDescrShipYard yard("Лесопилка");
    yard.sidingKey = std::string("ПНП1") + static_cast<char>(1);
    StationSidings station;
    station.stationCode = 12340;
    station.sidings.emplace(yard.name, yard);
    ASSERT_TRUE(RegisterStationSidings(station));
    yard_ = FindShipYardByName(yard.sidingKey, true);
    ASSERT_NE(yard_, nullptr);
    recstore::PeRec unit{};
    unit.NOMER_PE = 52;
    unit.TIP_PE = 2;  // named by its number
    unit.FEATURES = 0x04;
    unit.G_PE = unit.H_PE = FindObjectRecordByName(std::string("IП") + '\x01');
    ASSERT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::GetCurrentRecord(&unit_);
  }
  void TearDown() override {
    for (TUserBox* box : std::vector<TUserBox*>(TUserBox::OpenBoxes()))
      if (box->IsWindow()) box->Destroy(wl::IDCANCEL);
    Settle();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  int32_t Flags() const {
    recstore::PeRec r{};
    EXPECT_EQ(recstore::SetCurrentRecord(unit_), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(r), recstore::kOk);
    return qz::Value(r.FEATURES);
  }
  void SetFlags(int32_t flags) const {
    recstore::PeRec r{};
    ASSERT_EQ(recstore::SetCurrentRecord(unit_), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(r), recstore::kOk);
    r.FEATURES = flags;
    ASSERT_EQ(recstore::WriteRecord(r), recstore::kOk);
  }

  testsupport::TempFolder dir_{"siding-entry-question"};
  TDescrShipYard* yard_ = nullptr;
  recstore::DbAddr unit_ = 0;
};

TEST_F(SidingEntryQuestionTest, YesLetsTheTrainInAndEveryOtherEndWithdrawsOnce) {
  CTrainDriverQuest_Enter_PNP_Dlg* box = OpenSidingEntryQuestion(static_cast<int32_t>(unit_), yard_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCaption(), "Машинист локомотива №52");
  wl::TWindow* field = wl::testing::FindControl(*box, TShippingQuery::kAnswerField);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(plat::FromUtf8(wl::testing::TextOf(*field)), "Подтверждаете заезд на ПНП \"Лесопилка\"?");
  EXPECT_EQ(Flags() & 0x380, 0x80) << "asked, not answered";
  wl::testing::Click(*box, wl::IDOK);
  Settle();
  EXPECT_EQ(Flags() & 0x380, 0x380);
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());

  // Cancel, the close box and the loss of the box by its owner each clear
  // 0x180 once; a second attempt finds the question answered.
  enum End { kCancel, kCloseBox, kDestroyed };
  for (const End end : {kCancel, kCloseBox, kDestroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    SetFlags(0x04);
    box = OpenSidingEntryQuestion(static_cast<int32_t>(unit_), yard_);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Flags() & 0x180, 0x80);
    if (end == kCancel) {
      wl::testing::Click(*box, wl::IDCANCEL);
      EXPECT_EQ(Flags() & 0x180, 0) << "withdrawn at once";
      // Asked again meanwhile: the box that goes does not withdraw twice.
      SetFlags(0x84);
      Settle();
      EXPECT_EQ(Flags(), 0x84);
      SetFlags(0x04);
    }
    if (end == kCloseBox) box->PostMessage(wl::WM_CLOSE);
    if (end == kDestroyed) box->Destroy(wl::IDCANCEL);
    Settle();
    EXPECT_EQ(Flags() & 0x380, 0) << "withdrawn";
    EXPECT_EQ(Flags() & 0x04, 0x04) << "the unit's other flags stay";
    EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  }
  // A notice for a unit the model has not asks nothing.
  EXPECT_EQ(OpenSidingEntryQuestion(12345678, yard_), nullptr);
}

}  // namespace
