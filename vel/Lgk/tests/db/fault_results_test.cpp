// The fault manager records its faults and their status changes in the
// results database of a classroom game, through the real reports component
// on the private test server.
#include "../../../../Tallyhold/tests/db/fixture.h"

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Simulate/SimulationClock.h"
#include "wl/testing.h"

namespace {

using tallyhold_test::U8;

class FaultResultsTest : public tallyhold_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint64_t lesson = Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', 1, 'L')");
    game = Insert("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + std::to_string(lesson) + ", 1)");
    ASSERT_EQ(games_->SetGameID(static_cast<I4>(game)), S_OK);
    SimSecond() = 1000;
    StartFaultService(common_.Get());
  }
  std::string Fault(int32_t key, const char* column) {
    return SelectText(std::string("SELECT ") + column + " FROM sim_faults WHERE Game_ID = " + std::to_string(game) +
                      " AND Program_ID = " + std::to_string(key));
  }
  uint64_t game = 0;
};

TEST_F(FaultResultsTest, ARaisedFaultAndItsStatusChangesAreRecorded) {
  Heaven& heaven = GetFaultManager()->Manager();
  BlankFault_t crash("", "Крушение поезда", 4242, 0);
  crash.criteriaText = "\tскорость > 10\nтупик\n";
  const int32_t key = heaven.RaiseFault("КРУШЕНИЕ", crash, 9001);
  ASSERT_NE(key, 0);
  EXPECT_EQ(Fault(key, "Fault_name"), U8(u8"КРУШЕНИЕ(") + std::to_string(key) + ")");
  EXPECT_EQ(Fault(key, "Criteries"), U8(u8"скорость > 10,тупик"));
  EXPECT_EQ(Fault(key, "Role_ID"), "2");
  const std::string id = Fault(key, "Fault_ID");
  auto statuses = [&] {
    return SelectText("SELECT GROUP_CONCAT(Status ORDER BY Status) FROM sim_fault_status WHERE Fault_ID = " + id);
  };
  EXPECT_EQ(statuses(), "1") << "one first status, no row for a fault not recorded yet";

  SimSecond() = 1100;
  heaven.SetFaultStatus(key, kStatusFired);
  heaven.SetFaultStatus(key, kStatusRepaired);
  EXPECT_EQ(statuses(), "1,3,7");
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_status WHERE Fault_ID = 0"), 0);

  // A fault with no objects is never made, nor recorded.
  EXPECT_EQ(heaven.CreateFault(BlankFault_t(), "КРУШЕНИЕ", 0), 0);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_faults"), 1);
}

// The lesson's templates go to its fault types once the database knows the
// game: only those with a class and types, each name once.
TEST_F(FaultResultsTest, TemplateToDBRecordsClassedTemplatesOnceWithTheirTypeBits) {
  Heaven& heaven = GetFaultManager()->Manager();
  ASSERT_GT(heaven.Templates().Count(), 0u) << "the required templates, made by the start-up";
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_types"), 0) << "templates without a class are never recorded";

  BlankFault_t occupied("Занятость участка", "Участок показывает занятость", 0, 0);
  occupied.faultClass = 3;
  occupied.types = {1, 33};  // the same bit twice: 2 + 2
  heaven.Templates().Add(occupied);
  heaven.Templates().Add(occupied);
  BlankFault_t untyped("Без типов", "", 0, 0);
  untyped.faultClass = 2;
  heaven.Templates().Add(untyped);
  BlankFault_t automatic("Без класса", "", 0, 0);
  automatic.types = {4};
  heaven.Templates().Add(automatic);

  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_types"), 1);
  EXPECT_EQ(SelectText("SELECT CONCAT(Name, '/', Class, '/', Type, '/', Commentary) FROM sim_fault_types"),
            U8(u8"Занятость участка/3/4/Участок показывает занятость"));
  EXPECT_EQ(SelectText("SELECT LessID FROM sim_fault_types"),
            SelectText("SELECT Lesson_ID FROM sim_common_game WHERE Game_ID = " + std::to_string(game)));
}

// A reports component that has no fault interface: the template is not
// recorded and the operator is told.
class WithoutFaultInterface final : public IUnknown {
 public:
  explicit WithoutFaultInterface(IUnknown* inner) : inner_(inner) {}
  HRESULT QueryInterface(const IID& iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid == IDBFaultManager::iid) return E_NOINTERFACE;
    if (iid == IUnknown::iid) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(iid, ppv);
  }
  // It lives on the test's stack.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  ULONG References() const { return refs_; }

 private:
  IUnknown* inner_;
  ULONG refs_ = 0;
};

TEST_F(FaultResultsTest, TemplateToDBWithARefusedFaultInterfaceShowsItsBox) {
  FaultManagerFacade& facade = *GetFaultManager();
  WithoutFaultInterface refusing(common_.Get());
  facade.SetReports(&refusing);
  // The boxes are answered as an operator would; the start-up's box of the
  // missing required templates comes first and is left out.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  wl::testing::Pump();
  wl::testing::BoxLog().clear();
  BlankFault_t occupied("Занятость участка", "", 0, 0);
  occupied.faultClass = 3;
  occupied.types = {1};
  facade.Manager().Templates().Add(occupied);
  wl::testing::Pump();
  facade.SetReports(common_.Get());
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(refusing.References(), 0u);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, U8(u8"Ошибка записи шаблона в базу"));
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, U8(u8"Ошибка"));
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_types"), 0);
}

}  // namespace
