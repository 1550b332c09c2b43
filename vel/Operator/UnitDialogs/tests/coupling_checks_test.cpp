// The coupling and uncoupling refusals over the units' snapshots, the
// model's refusals, the records of a unit's train, and the distance of
// units on the sample model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Operator/CouplingChecks.h"
#include "Se/SimulationServices.h"
#include "Trn_window/UserBox.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Game second that CouplingChecksTest puts on the clock. The snapshot helpers place their times
// around it: Moving starts 10 seconds earlier and CheckingUp ends 600 seconds later, so both
// states hold at this one moment and no test depends on real time.
constexpr int32_t kNow = 50000;

// A unit standing in the area, ready: the fields the checks read.
UnitSnapshot Unit(int32_t number) {
  UnitSnapshot s{};
  s.Clear();
  s.record.NOMER_PE = number;
  s.record.TIP_PE = 1;
  s.inArea = 1;
  s.ready = 1;
  // The head at 100 and the tail at 50 on an object 500 long pass the zone checks of
  // UncouplingRefusal. The uncoupling cases push one value to its limit: -1 for the head, 500 for
  // the tail.
  s.tailObject.EXTENT_WAY = 500;
  s.record.DISTANCEG_TO_JOINT = 100;
  s.record.DISTANCEH_TO_JOINT = 50;
  return s;
}
// Takes the snapshot by value, as the helpers below do, so calls can be nested, as in
// Faulty(Kind(Unit(1), 8)), and the unit passed in stays unchanged.
UnitSnapshot Moving(UnitSnapshot s) {
  s.record.T_BEG = kNow - 10;
  s.record.V_BEG = 20;
  return s;
}
UnitSnapshot Faulty(UnitSnapshot s) {
  // Sets the fault bit and keeps the other feature bits.
  s.record.FEATURES = s.record.FEATURES | 0x02;
  return s;
}
// Unit() gives kind 1, which the checks accept. The cases use 8, 9 and 10 for the special units
// that may not be coupled.
UnitSnapshot Kind(UnitSnapshot s, int8_t kind) {
  s.record.TIP_PE = kind;
  return s;
}
UnitSnapshot CheckingUp(UnitSnapshot s) {
  s.record.TIME_CHECK_UP = kNow + 600;
  return s;
}

// Puts each refusal on its own line as text, bar, caption. One string comparison then checks the
// number of boxes, their order and both texts, and an empty list, meaning the coupling is allowed,
// gives an empty string.
std::string Texts(const std::vector<Refusal>& boxes) {
  std::string all;
  for (const Refusal& r : boxes) all += r.text + " | " + r.caption + "\n";
  return all;
}
// Texts in the interface code page, as the checks give them.
std::string Narrow(uint32_t id) { return ResourceText(id).narrow; }

class CouplingChecksTest : public ::testing::Test {
 protected:
  // No model is loaded here, since the checks work on snapshots alone. The language must be loaded
  // before a test body calls Narrow, because the expected texts are looked up through it.
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    GameClock::Instance().Set(kNow, 0);
  }
  GameSlots game_;
};

TEST_F(CouplingChecksTest, ACouplingIsRefusedWithThePartsTextsAndCaptions) {
  const std::string impossible = "Прицепка невозможна!";
  const std::string caption = Narrow(kTextCouplingCaption);
  // The check-up box joins two resource texts with a line break. Its caption also comes from the
  // resources, while the distance and special-unit boxes carry the literal caption above.
  const std::string checkUp = Narrow(kTextCheckUpPending) + "\r\n" + Narrow(kTextCheckUpPendingWait);
  struct Case {
    const char* what;
    UnitSnapshot stay, other;
    int32_t distance;
    std::string boxes;
  } cases[] = {
      {"adjacent and ready", Unit(1), Unit(2), 0, ""},
      {"12 m apart", Unit(1), Unit(2), 12,
       "Для прицепки подвижные единицы должны стоять вплотную друг к другу, Сейчас расстояние между ними 12м | " +
           impossible + "\n"},
      {"a recovery train", Unit(1), Kind(Unit(2), 9), 0, "Прицепка для спец-ПЕ запрещена! | " + impossible + "\n"},
      {"a fire train, also faulty", Faulty(Kind(Unit(1), 8)), Unit(2), 0,
       "Прицепка для спец-ПЕ запрещена! | " + impossible + "\n"},
      {"kind 10", Unit(1), Kind(Unit(2), 10), 0, "Прицепка для спец-ПЕ запрещена! | " + impossible + "\n"},
      {"a check-up pending", Unit(1), CheckingUp(Unit(2)), 0, checkUp + " | " + caption + "\n"},
      {"moving and faulty: both boxes", Moving(Unit(1)), Faulty(Unit(2)), 0,
       "Нельзя сцеплять движущиеся составы! | " + caption + "\nПЕ 2 неисправна | " + caption + "\n"},
      {"both faulty: the staying one is named", Faulty(Unit(1)), Faulty(Unit(2)), 0,
       "ПЕ 1 неисправна | " + caption + "\n"},
  };
  // The cases also fix which refusals combine. A special unit that is faulty gets the special-unit
  // box alone, moving and faulty together give two boxes in that order, and two faulty units give
  // one box naming the staying unit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Texts(CouplingRefusals(c.stay, c.other, c.distance)), c.boxes);
  }
  // Out of the area: stopped, without a box.
  UnitSnapshot outside = Unit(2);
  // A unit outside the area still yields one refusal, with an empty text. An empty list would mean
  // that the coupling may go ahead, so callers must test for a refusal and not for a text.
  outside.inArea = 0;
  const std::vector<Refusal> silent = CouplingRefusals(Unit(1), outside, 0);
  ASSERT_EQ(silent.size(), 1u);
  EXPECT_TRUE(silent[0].text.empty());

  // Here the refusal comes from the model's result code, after the snapshot checks. Codes 1 and 2
  // have a text; 0 and 3 give no refusal.
  EXPECT_EQ(CouplingResultRefusal(1)->text,
            "Нельзя сцеплять два поезда! Сцеплять можно только поезд и маневровый или два маневровых.");
  EXPECT_EQ(CouplingResultRefusal(2)->text, "Нельзя сцеплять два состава без тормозов.");
  EXPECT_EQ(CouplingResultRefusal(2)->caption, impossible);
  EXPECT_FALSE(CouplingResultRefusal(0));
  EXPECT_FALSE(CouplingResultRefusal(3));
}

TEST_F(CouplingChecksTest, AnUncouplingIsRefusedAtTheRightCarsOnly) {
  const std::string impossible = "Отцепка невозможна!";
  const std::string firstCar = "Не сформировать отцеп. Для осуществления расцепа укажите первый вагон в отцепе.";
  UnitSnapshot notReady = Unit(3);
  notReady.inArea = 0;
  UnitSnapshot headOut = Unit(3);
  headOut.record.DISTANCEG_TO_JOINT = -1;
  UnitSnapshot tailOut = Unit(3);
  // The limit itself counts as outside: 500 on an object of length 500 is refused while PH_PE is
  // 0. The next snapshot keeps the same distance but has a nonzero PH_PE, and is allowed.
  tailOut.record.DISTANCEH_TO_JOINT = 500;  // PH_PE 0 and past the tail's object
  UnitSnapshot tailHeld = tailOut;
  tailHeld.record.PH_PE = 77;
  struct Case {
    const char* what;
    UnitSnapshot unit;
    bool firstCar;
    std::string text;  // empty: allowed
    bool silent, plain;
  } cases[] = {
      {"ready", Unit(3), true, "", false, false},
      {"not ready, at its first car", notReady, true, firstCar, false, false},
      {"not ready, at another car", notReady, false, "", true, false},
      {"moving", Moving(Unit(3)), false, "Нельзя отцеплять вагоны у движущегося состава!", false, false},
      {"special", Kind(Unit(3), 9), false, "Нельзя отцеплять вагоны у спец-ПЕ (пожарный, восстановительный)!", false, true},
      {"the head past the controlled zone", headOut, false, "Состав находится за контролируемой зоной", false, false},
      {"the tail past its object", tailOut, false, "Состав находится за контролируемой зоной", false, false},
      {"the tail on a second object", tailHeld, false, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as true so that the cases expecting false prove that UncouplingRefusal writes the
    // flag itself, even when it returns no refusal.
    bool silent = true;
    const std::optional<Refusal> r = UncouplingRefusal(c.unit, c.firstCar, silent);
    EXPECT_EQ(silent, c.silent);
    // An empty text stands for two outcomes, told apart by the silent flag: an allowed uncoupling
    // returns nothing, while a silent stop returns a refusal whose text is empty.
    if (c.text.empty() && !c.silent) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text, c.text);
    if (!c.silent) EXPECT_EQ(r->caption, impossible);
    EXPECT_EQ(r->plainBox, c.plain);
  }
  bool silent = false;
  const std::optional<Refusal> faulty = UncouplingRefusal(Faulty(Unit(3)), true, silent);
  ASSERT_TRUE(faulty.has_value());
  EXPECT_EQ(faulty->text, "ПЕ " + Faulty(Unit(3)).Text(false) + " неисправна");
  const std::optional<Refusal> checkUp = UncouplingRefusal(CheckingUp(Unit(3)), true, silent);
  ASSERT_TRUE(checkUp.has_value());
  EXPECT_EQ(checkUp->caption, Narrow(kTextUncouplingCaption));

  // Code 5 from the model gives the same text as the check made beforehand for a unit that is not
  // ready at its first car.
  EXPECT_EQ(UncouplingResultRefusal(4)->text, "Ввиду неисправности состава отцепка невозможна!");
  EXPECT_EQ(UncouplingResultRefusal(5)->text, firstCar);
  EXPECT_FALSE(UncouplingResultRefusal(1));
  EXPECT_FALSE(UncouplingResultRefusal(2)) << "not secured is asked, not refused";
}

// On the sample model: a lone unit has no neighbour to couple to, and the
// refusal boxes are the insistent information boxes.
class CouplingModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests create records, so they work on a copy of the sample in the temporary folder.
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
  }
  void TearDown() override {
    // Walks a copy of the list, because destroying a box changes the list of open boxes.
    for (TUserBox* b : std::vector<TUserBox*>(TUserBox::OpenBoxes())) b->Destroy(wl::IDOK);
    wl::testing::Pump();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  testsupport::TempFolder dir_{"coupling-model"};
};

TEST_F(CouplingModelTest, ALoneUnitHasNoDistanceAndNoNeighbourToCoupleWith) {
  recstore::PeRec unit{};
  unit.NOMER_PE = 1601;
  unit.TIP_PE = 1;
  unit.G_PE = unit.H_PE = FindObjectRecordByName(std::string("IП") + '\x01');
  ASSERT_EQ(recstore::CreateRecord(unit), recstore::kOk);
  // -1 means no distance could be found. It must stay distinct from 0, which CouplingRefusals
  // takes as standing close together.
  EXPECT_EQ(UnitDistance(1601, 1602), -1);
  EXPECT_EQ(UnitDistance(4711, 1601), -1) << "no such unit";
  // Filled with three entries beforehand, so the empty result shows that the fetch replaces old
  // contents. True with an empty list means a unit without members; false means no such unit.
  std::vector<TrainElement> elements(3);
  EXPECT_TRUE(FetchTrainElements(1601, elements));
  EXPECT_TRUE(elements.empty()) << "a unit without members";
  EXPECT_FALSE(FetchTrainElements(4711, elements));

  // A pupil bound to no server: nothing fetched, no distance.
  SetExchangeMode(Exchange::Pupil);
  EXPECT_FALSE(FetchTrainElements(1601, elements));
  EXPECT_EQ(UnitDistance(1601, 1602), -1);
  SetExchangeMode(Exchange::Local);

  ShowRefusal(1601, {"Прицепка для спец-ПЕ запрещена!", "Прицепка невозможна!"});
  ShowRefusal(1601, {});  // a stop without a box
  wl::testing::Pump();
  ASSERT_EQ(TUserBox::OpenBoxes().size(), 1u);
  EXPECT_EQ(TUserBox::OpenBoxes()[0]->GetCaption(), "Прицепка невозможна!");
}

TEST_F(CouplingModelTest, ASecuringReportReachesTheModelOnlyForAStandingSoundUnit) {
  // The log is shared by all tests, and the box count and indexes below rely on it starting empty.
  wl::testing::BoxLog().clear();
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  const recstore::DbAddr section = FindObjectRecordByName(std::string("IП") + '\x01');
  // Relies on the new record being the current one after CreateRecord, so its address must be read
  // before any other record call. EXPECT is used because ASSERT cannot stand in a lambda that
  // returns a value.
  auto make = [&](int32_t number, int32_t features, int32_t tBeg, int32_t speed) {
    recstore::PeRec unit{};
    unit.NOMER_PE = number;
    unit.TIP_PE = 1;
    unit.FEATURES = features;
    unit.T_BEG = tBeg;
    unit.V_BEG = speed;
    unit.G_PE = unit.H_PE = section;
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  };
  // Reads the flag back from the stored record, and moves the current record to that unit in doing
  // so.
  auto fixing = [](recstore::DbAddr at) {
    recstore::PeRec r{};
    EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(r), recstore::kOk);
    return r.FLAG_FIXING;
  };
  const recstore::DbAddr standing = make(1601, 0, 0, 0);
  const recstore::DbAddr moving = make(1602, 0, 100, 40);
  const recstore::DbAddr faulty = make(1603, 0x02, 0, 0);
  // A report of 1 stores 1 and a report of 0 stores 2, so a flag of 0 remains for a unit with no
  // accepted report.
  EXPECT_TRUE(ReportSecuring(1601, 1));
  EXPECT_EQ(fixing(standing), 1);
  EXPECT_TRUE(ReportSecuring(1601, 0));
  EXPECT_EQ(fixing(standing), 2);
  EXPECT_TRUE(wl::testing::BoxLog().empty());

  // The order of these calls sets the log indexes below: the moving unit is box 0, the faulty one
  // box 1, and the unknown number adds none.
  EXPECT_FALSE(ReportSecuring(1602, 1));
  EXPECT_FALSE(ReportSecuring(1603, 1));
  EXPECT_FALSE(ReportSecuring(4711, 1)) << "no such unit: nothing, no box";
  EXPECT_EQ(fixing(moving), 0);
  EXPECT_EQ(fixing(faulty), 0);
  ASSERT_EQ(wl::testing::BoxLog().size(), 2u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8("Подвижная единица в движении"));
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Доклад неверен"));
  EXPECT_EQ(wl::testing::BoxLog()[1].text, plat::ToUtf8("ПЕ неисправна"));
  EXPECT_EQ(wl::testing::BoxLog()[1].caption, plat::ToUtf8(ResourceText(kTextUnitOperationCaption).narrow));
  wl::testing::SetMessageBoxHook(nullptr);
}

}  // namespace
