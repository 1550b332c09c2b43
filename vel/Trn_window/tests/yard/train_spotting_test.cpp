// The train spotting dialog on the sample polygon, with Березино's IIП,
// 4СП, Ч3П and IП bound to the layout (Ч2П is not): train 2 stands on 4СП
// and the operator builds its way IIП - 4СП - Ч3П by clicks. The
// messages are read from the boxes the dialog shows; the placement goes
// the game's road.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Layout/LayoutModel.h"
#include "Layout/LayoutRegistry.h"
#include "Layout/Spotting.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Trn_window/TrainSpotting.h"
#include "Trn_window/TrnWindows.h"
#include "engine/CommandRoad.h"
#include "Net/ControlRights.h"
#include "Se/composition/StationLoading.h"
#include "movement/LayoutSync.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "sample_fixture.h"

namespace {

using recstore::DbAddr;

DbAddr A(const std::string& base) {
  const DbAddr at = FindObjectRecordByName(base + '\x01');
  EXPECT_NE(at, 0u) << base;
  return at;
}

std::string Pack(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// The main window: it keeps the commands it is sent.
class RecordingFrame : public wl::TWindow {
 public:
  RecordingFrame() : wl::TWindow(nullptr, "main") {}
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override {
    commands.push_back(id);
    return wl::TWindow::EvCommand(id, control, notifyCode);
  }
  std::vector<unsigned> commands;
};

class TrainSpotting : public SampleFixture {
 protected:
  void SetUp() override {
    const std::string description = dir_.Write("layout.ini",
                                               "[ДрайверМакета]\r\nлокомотивы=1001\r\n"
                                               "[Секции1]\r\nIIП=50\r\n4СП=50\r\nЧ3П=50\r\nIП=50\r\n");
    ASSERT_NO_FATAL_FAILURE(
        ReadSample(StoreSettings() + "[Файлы]\r\nописание_макета=" + description + "\r\n"));
    LoadObjectTable(false);
    LoadLanguage(25);
    SetExchangeMode(Exchange::Local);
    BuildLayoutModel();
    GameCommandRoad() = CommandRoad(RoadMode::LocalModel, nullptr);
    // Березино controlled by this workstation: the placement goes the road
    // with the control of the sections' station.
    savedStation_ = StationTable()[0];
    StationTable()[0].RoleFlags = 2;
    StationTable()[0].ControlMode = 2;
    ASSERT_TRUE(HasControlRights(1));
    *kSpottingSlot = SpottingState{};
    GameClock::Instance().Set(36000, 1);
    GameClock::Instance().Resume();
    ASSERT_TRUE(frame_.Create());
    app_.SetMainWindow(&frame_);
    for (const char* s : {"IIП", "4СП", "Ч3П", "IП", "Ч2П"}) occupied_.push_back(A(s));
    // The layout reports IIП, 4СП, Ч3П and IП occupied; Ч2П is free.
    for (const char* s : {"IIП", "4СП", "Ч3П", "IП"}) SetOccupied(A(s), true);
    SetOccupied(A("Ч2П"), false);
    train_ = MakeTrain();
    wl::testing::SetModalHook([this](wl::TWindow& box) {
      boxes_.push_back(plat::FromUtf8(wl::testing::TextOf(*wl::testing::FindControl(box, 101))));
      // A message has OK only; a question is answered as the test says.
      const bool question = wl::testing::FindControl(box, wl::IDCANCEL)->IsWindowVisible();
      wl::testing::Click(box, answerYes_ || !question ? wl::IDOK : wl::IDCANCEL);
    });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    if (CTrainSpottingDlg* open = CTrainSpottingDlg::Open()) {
      kSpottingSlot->done = true;
      open->Destroy();
    }
    Pump();
    app_.SetMainWindow(nullptr);
    *kSpottingSlot = SpottingState{};
    if (!StationTable().empty()) StationTable()[0] = savedStation_;
    Layout().Clear();
    GameCommandRoad() = CommandRoad();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  static uint8_t& State(DbAddr section) {
    return ModelMemory::Instance().LiveView()[static_cast<size_t>(qz::Value(o_base(section).HARD_POS))];
  }
  static void SetOccupied(DbAddr section, bool on) {
    uint8_t& s = State(section);
    s = static_cast<uint8_t>(on ? (s | 1) : (s & ~1));
  }
  // Train 2 standing on 4СП alone, heading for Ч3П.
  static DbAddr MakeTrain() {
    recstore::PeRec pe{};
    pe.NOMER_PE = 2;
    pe.LEN_PE = 40;
    pe.KODF_PE = 50;
    pe.G_PE = pe.H_PE = A("4СП");
    pe.SG_PE = pe.SH_PE = A("Ч3П");
    pe.PG_PE = pe.PH_PE = A("IIП");
    pe.DISTANCEG_TO_JOINT = 10;
    pe.DISTANCEH_TO_JOINT = 50;
    pe.FEATURES = 4;
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  CTrainSpottingDlg& OpenDialog() {
    OpenTrainSpottingDlg(&frame_, 1);
    CTrainSpottingDlg* d = CTrainSpottingDlg::Open();
    EXPECT_NE(d, nullptr);
    return *d;
  }
  // The box a click brought, or "" when none.
  std::string Click(CTrainSpottingDlg& d, const char* section) {
    boxes_.clear();
    d.ToggleSection(A(section));
    return boxes_.empty() ? "" : boxes_.back();
  }
  static std::vector<DbAddr> Way(const CTrainSpottingDlg& d, int entry) {
    return d.Entries().at(static_cast<size_t>(entry)).sections;
  }
  static bool OkEnabled(CTrainSpottingDlg& d) { return wl::testing::FindControl(d, wl::IDOK)->IsWindowEnabled(); }

  wl::TApplication app_{"vel"};
  RecordingFrame frame_;
  DbAddr train_ = 0;
  StationRecord savedStation_{};
  std::vector<DbAddr> occupied_;
  std::vector<std::string> boxes_;
  bool answerYes_ = true;
};

TEST_F(TrainSpotting, TheLayoutBindsTheFixture) {
  EXPECT_TRUE(IsLayoutBoundSection(A("IIП")));
  EXPECT_TRUE(IsLayoutBoundSection(A("4СП")));
  EXPECT_FALSE(IsLayoutBoundSection(A("Ч2П")));
}

// The operator's clicks on the way IIП - 4СП - Ч3П and what each gives.
TEST_F(TrainSpotting, ClicksBuildTheWayAtItsEndsOnly) {
  CTrainSpottingDlg& d = OpenDialog();
  ASSERT_EQ(d.Entries().size(), 1u) << "train 2, no unassigned sections";
  EXPECT_EQ(Way(d, 0), (std::vector<DbAddr>{A("4СП")}));
  EXPECT_EQ(d.SelectedEntry(), 0);
  EXPECT_TRUE(TrainSpottingDlgOpen());
  EXPECT_TRUE(State(A("4СП")) & 0x80) << "the selected way is marked";

  struct Step {
    const char* section;
    std::string box;
    std::vector<std::string> way;
  };
  const std::vector<Step> steps = {
      {"IIП", "", {"4СП", "IIП"}},
      {"Ч3П", "", {"Ч3П", "4СП", "IIП"}},
      {"4СП", Pack(kTextSpottingMiddle), {"Ч3П", "4СП", "IIП"}},
      {"Ч2П", Pack(kTextSpottingNotOccupied), {"Ч3П", "4СП", "IIП"}},
      {"IIП", "", {"Ч3П", "4СП"}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Click(d, s.section), s.box) << s.section;
    std::vector<DbAddr> way;
    for (const std::string& name : s.way) way.push_back(A(name));
    EXPECT_EQ(Way(d, 0), way) << "after " << s.section;
  }
  // IIП, occupied on the layout and held by no unit, is unassigned now.
  EXPECT_EQ(UnassignedSectionList().Sections(), (std::vector<DbAddr>{A("IIП")}));
  EXPECT_FALSE(State(A("IIП")) & 0x80) << "unmarked";
  EXPECT_TRUE(OkEnabled(d));

  // A section of the layout's unassigned list cannot be taken by another
  // entry without leaving the list first: clicking it back takes it.
  EXPECT_EQ(Click(d, "IIП"), "");
  EXPECT_TRUE(UnassignedSectionList().Sections().empty());
}

TEST_F(TrainSpotting, ASectionNextToNeitherEndAsksToStartANewWay) {
  CTrainSpottingDlg& d = OpenDialog();
  ASSERT_EQ(Click(d, "IIП"), "");
  char question[512];
  std::string place = d.Entries()[0].place;
  std::snprintf(question, sizeof question, Pack(kTextSpottingNewWay).c_str(), place.c_str(), "IП");

  answerYes_ = false;
  EXPECT_EQ(Click(d, "IП"), Pack(kTextSpottingNotAdjacent)) << "no: told why";
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], question);
  EXPECT_EQ(Way(d, 0), (std::vector<DbAddr>{A("4СП"), A("IIП")}));

  answerYes_ = true;
  EXPECT_EQ(Click(d, "IП"), question);
  EXPECT_EQ(Way(d, 0), (std::vector<DbAddr>{A("IП")})) << "yes: only the new section";
  // The old way's sections, occupied on the layout, are unassigned now.
  std::vector<DbAddr> unassigned = UnassignedSectionList().Sections();
  std::sort(unassigned.begin(), unassigned.end());
  std::vector<DbAddr> expected = {A("4СП"), A("IIП")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(unassigned, expected);
}

TEST_F(TrainSpotting, TheUnassignedEntryTakesNoClicksAndALooseSectionDisablesOk) {
  AddUnassignedSection(A("IП"));
  AddUnassignedSection(A("4СП"));
  CTrainSpottingDlg& d = OpenDialog();
  ASSERT_EQ(d.Entries().size(), 2u);
  EXPECT_EQ(Way(d, 1), (std::vector<DbAddr>{A("IП")})) << "4СП is train 2's";
  EXPECT_EQ(d.Entries()[1].title, Pack(kTextSpottingUnassigned));
  d.SelectEntry(1);
  EXPECT_EQ(Click(d, "IIП"), Pack(kTextSpottingNoUnit));
  d.SelectEntry(0);

  // Ч2П is no layout section: occupied in the model it joins the way, and
  // OK waits until it leaves it again.
  SetOccupied(A("Ч2П"), true);
  EXPECT_EQ(Click(d, "Ч3П"), "");
  EXPECT_EQ(Click(d, "Ч2П"), "");
  EXPECT_FALSE(OkEnabled(d));
  EXPECT_EQ(d.EntryTone(0), 1) << "light red";
  EXPECT_EQ(Click(d, "Ч2П"), "");
  EXPECT_TRUE(OkEnabled(d));
  EXPECT_TRUE(UnassignedSectionList().Sections() == (std::vector<DbAddr>{A("IП")})) << "Ч2П is no layout section";
}

// The first cancel asks the program to end and the dialog stays; OK places
// the unit; a later cancel closes and keeps the placement.
TEST_F(TrainSpotting, TheFirstSpottingMustEndWithOk) {
  CTrainSpottingDlg& d = OpenDialog();
  EXPECT_TRUE(GameClock::Instance().IsPaused());
  ASSERT_EQ(Click(d, "IIП"), "");
  ASSERT_EQ(Click(d, "Ч3П"), "");
  wl::testing::Click(d, wl::IDCANCEL);
  Pump();
  EXPECT_NE(std::find(frame_.commands.begin(), frame_.commands.end(), kCmExit), frame_.commands.end());
  ASSERT_EQ(CTrainSpottingDlg::Open(), &d) << "the dialog stays until the program ends";
  EXPECT_FALSE(SpottingDone());

  wl::testing::Click(d, wl::IDOK);
  Pump();
  EXPECT_EQ(CTrainSpottingDlg::Open(), nullptr);
  EXPECT_TRUE(SpottingDone());
  EXPECT_FALSE(GameClock::Instance().IsPaused()) << "the clock runs again";
  recstore::PeRec placed{};
  ASSERT_EQ(recstore::SetCurrentRecord(train_), recstore::kOk);
  ASSERT_EQ(recstore::ReadRecord(placed), recstore::kOk);
  const std::vector<DbAddr> ends = {qz::Value(placed.G_PE), qz::Value(placed.H_PE)};
  EXPECT_TRUE((ends == std::vector<DbAddr>{A("Ч3П"), A("IIП")}) || (ends == std::vector<DbAddr>{A("IIП"), A("Ч3П")}))
      << "placed on exactly its way";
  for (const char* s : {"IIП", "4СП", "Ч3П"}) EXPECT_FALSE(State(A(s)) & 0x80) << s << " unmarked";

  // A later spotting, opened while the clock was paused, closes on cancel
  // and leaves the clock paused.
  GameClock::Instance().Pause();
  frame_.commands.clear();
  CTrainSpottingDlg& again = OpenDialog();
  EXPECT_EQ(again.Entries().at(0).sections.size(), 3u);
  boxes_.clear();
  again.ToggleSwitch(A("1"));
  EXPECT_EQ(boxes_, (std::vector<std::string>{Pack(kTextSpottingSwitchDone)}));
  wl::testing::Click(again, wl::IDCANCEL);
  Pump();
  EXPECT_EQ(CTrainSpottingDlg::Open(), nullptr);
  EXPECT_EQ(std::find(frame_.commands.begin(), frame_.commands.end(), kCmExit), frame_.commands.end());
  EXPECT_TRUE(GameClock::Instance().IsPaused());
  ASSERT_EQ(recstore::SetCurrentRecord(train_), recstore::kOk);
  recstore::PeRec kept{};
  ASSERT_EQ(recstore::ReadRecord(kept), recstore::kOk);
  EXPECT_EQ(qz::Value(kept.G_PE), qz::Value(placed.G_PE));
  EXPECT_EQ(qz::Value(kept.H_PE), qz::Value(placed.H_PE));
}

// Before the placement a shift-click throws a switch: its state byte goes
// from 2 to 1 and back.
TEST_F(TrainSpotting, AShiftClickThrowsASwitchBeforeThePlacement) {
  CTrainSpottingDlg& d = OpenDialog();
  const DbAddr sw = ResolveObject(A("1"));
  ASSERT_EQ(o_base(sw).OBJ_NATURE, 4);
  ModelMemory& memory = ModelMemory::Instance();
  const auto index = static_cast<size_t>(qz::Value(o_base(sw).HARD_POS));
  memory.StateView()[index] = 2;
  d.ToggleSwitch(sw);
  EXPECT_EQ(memory.LiveView()[index], 1);
  memory.StateView()[index] = 1;
  d.ToggleSwitch(sw);
  EXPECT_EQ(memory.LiveView()[index], 2);
}

}  // namespace

namespace {

// The placement the spotting's OK sends: only this workstation's own, on
// the model it runs, with the control of the sections' station; a dry run
// leaves the unit where it is.
TEST_F(TrainSpotting, ThePlacementGoesTheRoadOnlyFromHere) {
  const auto head = [this] {
    recstore::PeRec pe{};
    EXPECT_EQ(recstore::SetCurrentRecord(train_), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(pe), recstore::kOk);
    return qz::Value(pe.G_PE);
  };
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::UnitPlace;
  c.object = train_;
  c.sections = {A("IIП")};
  struct Case {
    const char* what;
    RoadCaller caller;
    RoadMode mode;
    bool controlled;
    bool acts;
  };
  const std::vector<Case> cases = {
      {"a peer", RoadCaller::PeerAt("127.0.0.2", 4000), RoadMode::LocalModel, true, false},
      {"an outside link", RoadCaller::OutsideLinkAt("127.0.0.3"), RoadMode::LocalModel, true, false},
      {"a pupil's road", RoadCaller::Here(), RoadMode::PupilOfServer, true, false},
      {"without the station's control", RoadCaller::Here(), RoadMode::LocalModel, false, false},
      {"here", RoadCaller::Here(), RoadMode::LocalModel, true, true},
  };
  for (const Case& k : cases) {
    StationTable()[0].RoleFlags = k.controlled ? 2 : 0;
    CommandRoad road(k.mode, nullptr);
    c.caller = k.caller;
    EXPECT_EQ(road.WouldAct(c), k.acts) << k.what;
    EXPECT_EQ(head(), A("4СП")) << k.what << ": the dry run moved nothing";
    EXPECT_EQ(road.Execute(c), k.acts) << k.what;
    EXPECT_EQ(head(), k.acts ? A("IIП") : A("4СП")) << k.what;
  }
}

}  // namespace

namespace {

// A station window's click reaches the open dialog by its cell: IIП's
// picture runs along row 6 from column 7 to 22; with shift the click goes
// to the switch at the cell, of which there is none there.
TEST_F(TrainSpotting, AStationClickTakesThePaintedSectionAtTheCell) {
  CTrainSpottingDlg& d = OpenDialog();
  OnStationClick(1, 15, 6, true);
  EXPECT_EQ(Way(d, 0), (std::vector<DbAddr>{A("4СП")})) << "no switch at the cell";
  OnStationClick(1, 15, 6, false);
  EXPECT_EQ(Way(d, 0), (std::vector<DbAddr>{A("4СП"), A("IIП")}));
}

}  // namespace
