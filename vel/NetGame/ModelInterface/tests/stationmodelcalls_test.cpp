// The station functions' calls on the model: where they go (the local
// routine, or the stub of a pupil's workstation) and the renumbering of a
// train with its checks and boxes.
#include "qzlib/Packed.h"
#include "Net/StationModelCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "Net/PeerExchange.h"
#include "Net/StationLabels.h"
#include "Net/TeamFeature.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/Tracks.h"
#include "interlocking/ElementAccess.h"
#include "movement/UnitSnapshot.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "platform/codepage.h"
#include "rpc/Client.h"
#include "wl/lang.h"
#include "wl/uicp.h"
#include "wl/testing.h"

namespace {

recstore::PeRec Unit(int32_t tBeg, int32_t vBeg, int32_t acceleration, int32_t features) {
  recstore::PeRec r{};
  r.NOMER_PE = 2001;
  r.T_BEG = tBeg;
  r.V_BEG = vBeg;
  r.SPEEDING_UP_ACC = acceleration;
  r.FEATURES = features;
  return r;
}

std::string Text(uint32_t id) { return plat::ToUtf8(ResourceText(id).narrow); }

class StationModelCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
  }
  static void ExpectOneBox(uint32_t text) {
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
    const wl::testing::BoxRecord& box = wl::testing::BoxLog()[0];
    EXPECT_EQ(box.text, Text(text));
    EXPECT_EQ(box.caption, Text(kTextTrainNumberCaption));
    EXPECT_EQ(box.type, unsigned(wl::MB_ICONINFORMATION | wl::MB_TOPMOST));
  }
};

TEST_F(StationModelCalls, AMovingOrFaultyUnitIsRefused) {
  struct Case {
    int32_t tBeg, vBeg, acceleration, features;
    uint32_t refusal;
  } cases[] = {
      {0, 60, 2, 0, 0},                  // no movement time: standing
      {100, 60, 0, 0, kTextTrainMoving}, {100, 0, -1, 0, kTextTrainMoving},
      {100, 0, 0, 0, 0},                 {100, 0, 0, 2, kTextTrainFaulty},
      {0, 0, 0, 0x7FFFFFFF, kTextTrainFaulty},
      {100, 60, 0, 2, kTextTrainMoving}, // moving is told first
      {0, 0, 0, 1 | 4 | 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tBeg << " " << c.vBeg << " " << c.acceleration << " " << c.features);
    EXPECT_EQ(TrainNumberRefusal(Unit(c.tBeg, c.vBeg, c.acceleration, c.features)), c.refusal);
  }
}

TEST_F(StationModelCalls, AFaultyUnitOnAPupilsWorkstationAsksTheServerNothing) {
  // The pupil's workstation is bound to no server here: a call on the
  // model would go to the stub, which throws on the unbound binding.
  SetExchangeMode(Exchange::Pupil);
  int32_t unit = 2001;
  EXPECT_FALSE(AssignTrainNumber(wl::kNoHandle, Unit(0, 0, 0, 2), unit, 3005, "1234-567-8901", 1, "Н"));
  ExpectOneBox(kTextTrainFaulty);
  EXPECT_EQ(unit, 2001);

  // A unit that may be renumbered goes to the server.
  wl::testing::BoxLog().clear();
  EXPECT_THROW(AssignTrainNumber(wl::kNoHandle, Unit(0, 0, 0, 0), unit, 3005, "", 0, nullptr), rpc::CallError);
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  int32_t size = 191;
  char record[191];
  EXPECT_THROW(GetPeRecordAnywhere(unit, &size, record), rpc::CallError);
  int32_t fault = -1;
  EXPECT_THROW(GetPeFaultAnywhere(unit, "", &fault, 0, nullptr), rpc::CallError);
  // The snapshot's fetch keeps the failure to itself.
  EXPECT_EQ(FetchUnitSnapshot(4711), nullptr);
  EXPECT_EQ(FetchUnitSnapshot(4711, std::make_unique<UnitSnapshot>()), nullptr);
}

TEST_F(StationModelCalls, WhereTheModelRunsTheLocalRoutinesAnswer) {
  SetExchangeMode(Exchange::Local);
  // A unit's copy, answered here: there is no unit 1, so even the size
  // handshake answers 0 with size 0.
  int32_t size = 204;
  char record[191];
  EXPECT_EQ(GetPeRecordAnywhere(1, &size, record), 0);
  EXPECT_EQ(size, 0);
  int32_t fault = -1;
  EXPECT_EQ(GetPeFaultAnywhere(1, "", &fault, 0, nullptr), 0);
  EXPECT_EQ(fault, 0);

  // No unit 2001 exists: reading it fails quietly.
  int32_t unit = 2001;
  EXPECT_FALSE(AssignTrainNumber(wl::kNoHandle, unit, 3005, "", 0, nullptr));
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  // A record read before the unit went: the model finds no unit to renumber.
  EXPECT_FALSE(AssignTrainNumber(wl::kNoHandle, Unit(0, 0, 0, 0), unit, 3005, "", 0, nullptr));
  ExpectOneBox(kTextTrainNumberTaken);
  EXPECT_EQ(unit, 2001);
}

TEST_F(StationModelCalls, TheCallerIsNamedByTheFirstClientRecord) {
  EXPECT_STREQ(ModelCallerName(), "") << "no client table";
  ClientTable::Record r{};
  std::memcpy(r.data(), "ДСП-2\0junk", 10);
  r[ClientTable::kConnectedAt] = 1;
  ClientTable::Instance().Set(0, r);
  EXPECT_STREQ(ModelCallerName(), "ДСП-2");
  r.fill('x');
  ClientTable::Instance().Set(0, r);
  EXPECT_EQ(std::string(ModelCallerName()), std::string(ClientTable::kAddressAt, 'x'))
      << "the text ends where the address begins";
}

// The sample model loaded in this process, as a simulating workstation
// loads it.
class SampleModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }

  testsupport::TempFolder dir_{"sample-model"};
};

// On a pupil's workstation the model lives on the teacher's server: the
// element model's questions about a switch go to it through the element
// events (and fail here, where no server is bound).
TEST_F(SampleModelTest, APupilsSwitchAsksTheServer) {
  const o_switch sw(o_base(std::string("1") + '\x01', true));
  ModelMemory::Instance().Processed()[static_cast<size_t>(sw.HARD_POS)] = 0x08;
  SetExchangeMode(Exchange::Pupil);
  EXPECT_THROW(sw.IsPositioned(), rpc::CallError);
  EXPECT_THROW(sw.CheckTrailThrough(), rpc::CallError);
  SetExchangeMode(Exchange::Field);
}

// Where the model runs here, the snapshot of a unit comes from the local
// routine, into the caller's snapshot or a new one; none for an address
// that holds no unit.
TEST_F(SampleModelTest, AUnitsSnapshotIsFetchedOrNoneComes) {
  SetExchangeMode(Exchange::Local);
  recstore::PeRec unit{};
  unit.NOMER_PE = 1601;
  unit.G_PE = unit.H_PE = FindObjectRecordByName(std::string("IП") + '\x01');
  ASSERT_EQ(recstore::CreateRecord(unit), recstore::kOk);
  recstore::DbAddr at = 0;
  recstore::GetCurrentRecord(&at);

  const std::unique_ptr<UnitSnapshot> fresh = FetchUnitSnapshot(static_cast<int32_t>(at));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(qz::Value(fresh->record.NOMER_PE), 1601);
  auto given = std::make_unique<UnitSnapshot>();
  const UnitSnapshot* place = given.get();
  const std::unique_ptr<UnitSnapshot> filled = FetchUnitSnapshot(static_cast<int32_t>(at), std::move(given));
  EXPECT_EQ(filled.get(), place) << "the caller's snapshot is filled";
  EXPECT_EQ(FetchUnitSnapshot(static_cast<int32_t>(unit.G_PE)), nullptr) << "a section is no unit";
  SetExchangeMode(Exchange::Field);
}

// The stations' labels come as six bytes each, in the stations' order: a
// label of six letters has no zero after it and is read as six letters; an
// empty one leaves the station's label; an answer for another number of
// stations is not taken.
TEST_F(SampleModelTest, MainMenuStationLabelsAreSixBytesInTheStationsOrder) {
  const std::vector<RoleShortNameEntry> request = StationLabelRequest();
  ASSERT_EQ(static_cast<int32_t>(request.size()), StationCount());
  ASSERT_GE(request.size(), 2u);
  for (size_t i = 0; i < request.size(); ++i) {
    const StationRecord* s = StationRecordByIndex(static_cast<int32_t>(i) + 1);
    ASSERT_NE(s, nullptr);
    const RoleShortNameEntry e = request[i];
    EXPECT_EQ(e.StationCode, s->EsrCode);
    EXPECT_EQ(e.RoleCode, s->RoleFlags);
    EXPECT_EQ(std::string(e.Name, 6), std::string(6, '\0'));
  }
  StationRecord* second = StationRecordByIndex(2);
  std::memcpy(second->Label, "ab\0\0\0\0", 6);
  std::vector<RoleShortNameEntry> answer = request;
  std::memcpy(answer[0].Name, "ДСП-12", 6);
  const std::string before = StationLabelText(*StationRecordByIndex(1));
  EXPECT_FALSE(ApplyStationLabels(std::vector<RoleShortNameEntry>(answer.begin(), answer.end() - 1)));
  EXPECT_EQ(StationLabelText(*StationRecordByIndex(1)), before) << "a refused answer changes no label";
  ASSERT_TRUE(ApplyStationLabels(answer));
  EXPECT_EQ(StationLabelText(*StationRecordByIndex(1)), Cp1251ToUi("ДСП-12"));
  EXPECT_EQ(StationLabelText(*second), "ab");
}

// The end of an object's or a unit's update on the sample model: the
// section's board (IП of the first station has board №1) shows the unit
// standing there, also when an exception leaves the scope; an address that
// is no station object updates nothing and stops nothing.
class ObjectUpdateGuardTest : public SampleModelTest {
 protected:
  void SetUp() override {
    SampleModelTest::SetUp();
    if (HasFatalFailure()) return;
    section_ = FindObjectRecordByName(std::string("IП") + '\x01');
    board_ = FindObjectRecordByName(std::string("№1") + '\x01');
    ASSERT_NE(section_, 0u);
    ASSERT_NE(board_, 0u);
    unit_.NOMER_PE = 1502;
    unit_.G_PE = unit_.H_PE = section_;
    ASSERT_EQ(recstore::CreateRecord(unit_), recstore::kOk);
  }
  void TearDown() override {
    BoardTextTable::Instance().Clear();
    SampleModelTest::TearDown();
  }
  int32_t Shown() const {
    BoardTextEntry e;
    return BoardTextFind(board_, e) ? e.display.number : 0;
  }

  recstore::DbAddr section_ = 0, board_ = 0;
  recstore::PeRec unit_{};
};

TEST_F(ObjectUpdateGuardTest, AtItsEndTheSectionsBoardShowsTheUnit) {
  recstore::PeRec nowhere{};
  nowhere.NOMER_PE = 1503;
  struct Case {
    const char* what;
    std::function<void()> scope;
    int32_t shown;
  } cases[] = {
      {"the section", [this] { ObjectUpdateGuard guard(section_); }, 1502},
      {"the unit, by its head", [this] { ObjectUpdateGuard guard(unit_); }, 1502},
      {"left by an exception",
       [this] {
         try {
           ObjectUpdateGuard guard(unit_);
           throw std::runtime_error("failed");
         } catch (const std::runtime_error&) {
         }
       },
       1502},
      {"a unit on no section", [&nowhere] { ObjectUpdateGuard guard(nowhere); }, 0},
      {"no station object", [] { ObjectUpdateGuard guard(0x7FFFFF00u); }, 0},
      {"no object", [] { ObjectUpdateGuard guard(recstore::DbAddr{0}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardTextTable::Instance().Clear();
    c.scope();
    EXPECT_EQ(Shown(), c.shown);
  }
}

}  // namespace
