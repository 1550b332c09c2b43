// The coupling and uncoupling dialog on the sample model, offscreen: units
// placed on the haul section Н2П, the dialog opened for one of them, its
// picks acting on the model and its refusals shown in their boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Operator/Rascep.h"
#include "Operator/SecuringQuestion.h"
#include "Operator/TrnManOpDlg.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Trn_window/StationHeirs.h"
#include "Trn_window/UserBox.h"
#include "movement/CPe.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "placed_units.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// A dialog that leaves the test's list when it deletes itself.
class Tracked : public TTrnManOpDlg {
 public:
  Tracked(int32_t unit, std::vector<TTrnManOpDlg*>& alive) : TTrnManOpDlg(nullptr, unit), alive_(alive) {
    alive_.push_back(this);
  }
  ~Tracked() override { std::erase(alive_, this); }

 private:
  std::vector<TTrnManOpDlg*>& alive_;
};

class CouplingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path model = dir_ / ("model" + std::to_string(++round_));
    ASSERT_TRUE(testsupport::CopySample(model));
    ASSERT_TRUE(LoadSampleModel(model));
    LoadLanguage(25);
    wl::EnsureToolkit();
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    for (TTrnManOpDlg* d : std::vector<TTrnManOpDlg*>(dialogs_))
      if (d->IsWindow()) d->Destroy(wl::IDCANCEL);
    for (TUserBox* b : std::vector<TUserBox*>(TUserBox::OpenBoxes())) b->Destroy(wl::IDOK);
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    EXPECT_TRUE(dialogs_.empty()) << "a destroyed dialog deletes itself";
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }

  TTrnManOpDlg& Open(int32_t unit) {
    auto* d = new Tracked(unit, dialogs_);
    EXPECT_TRUE(d->Create());
    d->Show(wl::SW_SHOW);
    wl::testing::Pump();
    return *d;
  }
  static int GapRow(const TTrnManOpDlg& d) {
    for (size_t i = 0; i < d.Elements().size(); ++i)
      if (d.Elements()[i].kind == kElementGap) return static_cast<int>(i);
    return -1;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (TUserBox* b : TUserBox::OpenBoxes())
      if (auto* info = dynamic_cast<CPe_ModalDlgInfo*>(b)) texts.push_back(info->Text() + " | " + b->GetCaption());
    for (const wl::testing::BoxRecord& r : wl::testing::BoxLog())
      texts.push_back(plat::FromUtf8(r.text) + " | " + plat::FromUtf8(r.caption));
    return texts;
  }

  testsupport::TempFolder dir_{"coupling-dialog"};
  int round_ = 0;
  std::vector<TTrnManOpDlg*> dialogs_;  // the open ones; each deletes itself
};

// Train 2001 (a locomotive, two wagons) with shunting locomotive 51 behind
// it: the rows walk ahead, own, behind with one gap between the units, in
// the model's records of each; the strip
// shows the same elements by their command ids, and a click on a picture
// selects its row.
TEST_F(CouplingDialogTest, TheListAndTheStripShowTheUnitsAndTheGapBetweenThem) {
  Place(2001, 0, 500, 2);
  Place(51, 1, 500 + 48 + 12, 0);
  TTrnManOpDlg& d = Open(51);
  EXPECT_EQ(d.OwnUnit(), 51);
  EXPECT_EQ(d.Ahead(), 2001) << "the train stands ahead of 51 (towards Н1П)";
  EXPECT_EQ(d.Behind(), 0);
  ASSERT_EQ(d.Elements().size(), 3u + 1u + 1u) << "2001's records, the gap, 51's";
  ASSERT_EQ(d.List().GetItemCount(), 5);
  const int gap = 3;
  EXPECT_EQ(d.Elements()[gap].kind, kElementGap);
  EXPECT_EQ(d.List().GetItemData(gap), 2001) << "a gap row carries its left unit";
  EXPECT_EQ(d.Elements()[gap].label, 2001);
  EXPECT_EQ(d.Elements()[gap].number, 51) << "and its right one";
  for (int row : {0, 2}) EXPECT_EQ(d.List().GetItemData(row), 2001);
  EXPECT_EQ(d.List().GetItemData(4), 51);
  for (size_t i = 0; i < d.Elements().size(); ++i) {
    EXPECT_EQ(d.Elements()[i].commandId, static_cast<int32_t>(TTrnManOpDlg::kFirstElementCommand + i));
    EXPECT_EQ(d.Elements()[i].index, static_cast<int32_t>(i));
  }
  EXPECT_EQ(d.ElementTip(d.Elements()[gap]), "Расстояние: 12 м");
  EXPECT_EQ(d.GetCaption().rfind("Маневровые работы для подвижной единицы ", 0), 0u);

  ASSERT_EQ(d.StripCommands().size(), std::min<size_t>(5, static_cast<size_t>(d.VisibleRows())));
  EXPECT_EQ(d.StripCommands()[0], TTrnManOpDlg::kFirstElementCommand);
  d.SendMessage(wl::WM_COMMAND, TTrnManOpDlg::kFirstElementCommand + 2);
  EXPECT_EQ(d.List().GetSelectedIndex(), 2);
  d.SendMessage(wl::WM_COMMAND, TTrnManOpDlg::kFirstElementCommand + 4);
  EXPECT_EQ(d.List().GetSelectedIndex(), 4);
  EXPECT_EQ(d.CurrentUnit(), 51) << "the selected row's unit";
  d.SendMessage(wl::WM_COMMAND, TTrnManOpDlg::kFirstElementCommand + 1);
  EXPECT_EQ(d.CurrentUnit(), 2001);
}

// The refusals of a coupling at the gap, each with the dialog's box; only
// the adjacent, ready pair is coupled.
TEST_F(CouplingDialogTest, ACouplingAtTheGapIsRefusedOrDone) {
  const std::string impossible = "Прицепка невозможна!";
  const std::string caption = ResourceText(kTextCouplingCaption).narrow;
  struct Case {
    const char* what;
    int32_t gapMetres;
    int kind;  // of the unit ahead
    bool moving, faulty;
    std::vector<std::string> boxes;  // empty: coupled
  } cases[] = {
      {"12 m apart", 12, 1, false, false,
       {"Для прицепки подвижные единицы должны стоять вплотную друг к другу, Сейчас расстояние между ними 12м | " +
        impossible}},
      {"a recovery train ahead", 0, 9, false, false, {"Прицепка для спец-ПЕ запрещена! | " + impossible}},
      {"moving and faulty", 0, 1, true, true,
       {"Нельзя сцеплять движущиеся составы! | " + caption, "ПЕ 52 неисправна | " + caption}},
      {"adjacent and ready", 0, 1, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Unit ahead = Place(52, c.kind, 500, 2);
    const Unit own = Place(51, 1, 500 + 48 + c.gapMetres, 0);
    if (c.moving) Change(ahead.at, [](recstore::PeRec& r) { r.T_BEG = 100, r.V_BEG = 20; });
    if (c.faulty) Change(ahead.at, [](recstore::PeRec& r) { r.FEATURES = r.FEATURES | 0x02; });
    TTrnManOpDlg& d = Open(51);
    const int gap = GapRow(d);
    ASSERT_GT(gap, 0);
    wl::testing::BoxLog().clear();
    d.TogglePick(TTrnManOpDlg::kPickCouple);
    EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kPickCouple);
    d.PickAt(gap);
    EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kNoPick) << "a completed pick ends the mode";
    wl::testing::Pump();
    EXPECT_EQ(BoxTexts(), c.boxes);
    if (c.boxes.empty()) {
      EXPECT_EQ(GapRow(d), -1) << "one unit now";
      EXPECT_EQ(d.OwnUnit(), 51) << "the own unit took the other in";
      EXPECT_FALSE(Exists(52));
    } else {
      EXPECT_TRUE(Exists(51) && Exists(52));
    }
    // The next case on a fresh model.
    TearDown();
    SetUp();
  }
}

// Uncoupling a train asks the uncoupling choice first, and a cancelled
// choice uncouples nothing; a shunting unit is not asked.
TEST_F(CouplingDialogTest, AnUncouplingOfATrainAsksTheChoiceFirst) {
  int choices = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (dynamic_cast<CRascep*>(&w)) ++choices;
    if (auto* dlg = dynamic_cast<wl::TDialog*>(&w)) dlg->Destroy(wl::IDCANCEL);
  });
  Place(2001, 0, 900, 3);
  TTrnManOpDlg& train = Open(2001);
  ASSERT_EQ(train.Elements().size(), 4u);
  train.TogglePick(TTrnManOpDlg::kPickCouple);
  train.PickAt(3);
  EXPECT_EQ(choices, 1) << "a train asks the uncoupling choice";
  EXPECT_EQ(train.PickMode(), TTrnManOpDlg::kNoPick);
  CPe whole;
  ASSERT_TRUE(whole.FindByNumber(2001));
  EXPECT_EQ(whole.Members().size(), 4u) << "a cancelled choice uncouples nothing";
  EXPECT_EQ(train.Elements().size(), 4u);

  Place(51, 1, 300, 3);
  TTrnManOpDlg& shunter = Open(51);
  shunter.TogglePick(TTrnManOpDlg::kPickCouple);
  shunter.PickAt(3);
  EXPECT_EQ(choices, 1) << "a shunting unit is not asked";
}

// The securing reports of a unit without neighbours act at once; the pick
// toggles and a right click end a mode.
TEST_F(CouplingDialogTest, AUnitWithoutNeighboursReportsAtOnce) {
  const Unit lone = Place(51, 1, 500, 2);
  TTrnManOpDlg& d = Open(51);
  EXPECT_EQ(d.Ahead(), 0);
  EXPECT_EQ(d.Behind(), 0);
  EXPECT_EQ(GapRow(d), -1);
  EXPECT_EQ(d.CurrentUnit(), 51);
  d.TogglePick(TTrnManOpDlg::kPickSecured);
  EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kNoPick);
  EXPECT_EQ(qz::Value(Record(lone.at).FLAG_FIXING), 1);
  d.TogglePick(TTrnManOpDlg::kPickReleased);
  EXPECT_EQ(qz::Value(Record(lone.at).FLAG_FIXING), 2);

  d.TogglePick(TTrnManOpDlg::kPickCarMark);
  EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kPickCarMark);
  EXPECT_EQ(d.GetCursorId(), kCursorCarMark);
  d.TogglePick(TTrnManOpDlg::kPickCarMark);
  EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kNoPick) << "the same pick twice ends it";
  d.TogglePick(TTrnManOpDlg::kPickCouple);
  d.SendMessage(wl::WM_RBUTTONDOWN);
  EXPECT_EQ(d.PickMode(), TTrnManOpDlg::kNoPick);
  EXPECT_EQ(d.GetCursorId(), 0u);
}

// A long consist scrolls: the strip follows the list's top row.
TEST_F(CouplingDialogTest, ScrollingTheListMovesTheStrip) {
  Place(51, 1, 100, 40);
  TTrnManOpDlg& d = Open(51);
  ASSERT_EQ(d.Elements().size(), 41u);
  ASSERT_GT(d.VisibleRows(), 0);
  ASSERT_LT(d.VisibleRows(), 41);
  EXPECT_EQ(d.StripFirst(), 0);
  EXPECT_EQ(d.StripCommands().size(), static_cast<size_t>(d.VisibleRows()));
  d.List().EnsureVisible(40);
  wl::testing::Pump();
  const int top = d.List().GetTopIndex();
  ASSERT_GT(top, 0);
  EXPECT_EQ(d.StripFirst(), top);
  EXPECT_EQ(d.StripCommands()[0], TTrnManOpDlg::kFirstElementCommand + static_cast<unsigned>(top));
}

}  // namespace
