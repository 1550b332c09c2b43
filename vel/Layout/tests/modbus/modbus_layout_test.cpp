// The Modbus layout's elements on the sample polygon: their lines in the
// panel file's [макет1], the controller's devices on a Modbus/TCP server on
// loopback, and the Tarnix panel's channel on a pseudo-terminal (the panel
// kind decides which description items are read).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/Modbus.h"
#include "Layout/ModbusElements.h"
#include "Layout/LayoutTrains.h"
#include "Layout/PanelDevices.h"
#include "Layout/PanelElements.h"
#include "ModbusServer.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelSet.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "testsupport/pty_line.h"
#include "track_fixture.h"
#include "wl/testing.h"

namespace {

using W = ModbusRecordedWrite;
using Bytes = std::vector<uint8_t>;

// Builds the sample polygon with a Modbus server and a pseudo-terminal. A test calls Start with
// its panel lines, gets the built elements through ElementOf, drives them or the poll, and
// compares the server's recorded writes or the queued commands. Start must come before ElementOf,
// because it creates the controller and the model. Much of the state is global, so TearDown clears
// it for the next test.
class ModbusLayoutTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    InstallModelHooks();
    ASSERT_TRUE(server_.Listening());
    // The settings name the channel's device COM4. The link makes that name lead to the
    // pseudo-terminal.
    std::filesystem::create_symlink(line_.slaveName, dir_ / "COM4");
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    SetModbusComPort(1);
    SetModbusLibraryPath(LIB_DLL_PATH);
    SetModbusTcpAddress(server_.Address());
    ModbusLibraryInstance();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    // The model's elements refer to devices that belong to the controller, so the model is cleared
    // before the controller.
    TheLayoutModel().Clear();
    kPanelModelSlot->Clear();
    kPanelDevicesSlot->Clear();
    kTimedCommandQueueSlot->Clear();
    ClearModbusController();
    UART_ChannelSet::Shutdown();
    TrackFixture::TearDown();
  }
  // The panel file with `lines` and, for a Tarnix panel, its channel.
  void Start(const std::string& lines, bool tarnix = true) {
    const std::string layout = dir_.Write("layout.ini", "[команды1]\r\n");
    const std::string panel = dir_.Write("panel.ini", "[настройка]\r\nпульт=Тарникс\r\n" + lines);
    // Without the channel line the panel kind comes out as 0, although the panel file still names
    // the Tarnix panel. The test of elements without devices relies on this.
    UseSettings(StoreSettings() + "[настройка]\r\n" + (tarnix ? "ЛК_1=COM4 9600 N 8 1 IRQ4 pultTable\r\n" : "") +
                "[Файлы]\r\nописание_макета=" + layout + "\r\nописание_пульта=" + panel + "\r\n[Modbus]\r\nCOM=1\r\n");
    UartReadChannelOptions(0);
    ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 2);
    ASSERT_EQ(layout_hardware_kind(kLayoutQueryPanel), tarnix ? kPanelKindTarnix : 0);
    // The controller must exist before the model is built, because building looks up the devices
    // that the panel lines name.
    ASSERT_TRUE(CreateModbusController(1, "макет"));
    BuildLayoutModel();
    if (tarnix) TarnixStopTimer();
    // Building the model makes modules, and their set-up writes would otherwise stand before the
    // writes a test expects.
    server_.ClearWrites();
  }
  template <typename T>
  static T* ElementOf(const std::string& base) {
    // The name is resolved to the object at its hardware position, and the first element of type T
    // is returned. Null means no object or no such element, so tests check the pointer before use.
    LayoutObject* o = TheLayoutModel().ObjectAt(o_base(A(base)).HARD_POS);
    if (!o) return nullptr;
    for (const auto& e : o->Elements())
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }

  testsupport::PtyLine line_;
  ModbusLoopbackServer server_;
};

TEST(ModbusSignalData, TablesAAndBByDeviceKind) {
  // An empty result means that the device kind has no data for that aspect, and callers then write
  // nothing. For a pole the place of the zero differs: aspect 1 puts it in the fourth byte, aspect
  // 0 in the third.
  const struct {
    int32_t kind;
    int aspect;
    Bytes data;
  } cases[] = {
      {kModbusLightSimple, 4, {0x04}}, {kModbusLightSimple, 8, {0x04}}, {kModbusLightSimple, 1, {0x10}},
      {kModbusLightSimple, 9, {0x08}}, {kModbusLightSimple, 6, {0x08}}, {kModbusLightSimple, 0, {0x01}},
      {kModbusLightSimple, 5, {}},     {kModbusLightSimple, 7, {}},     {kModbusLamp, 1, {0x10}},
      {kModbusLightPole, 1, {21, 21, 21, 0, 21}}, {kModbusLightPole, 0, {21, 21, 0, 21, 21}},
      {kModbusLightPole, 2, {21, 21, 0, 21, 21}}, {kModbusLightPole, 129, {23, 21, 21, 21, 21}},
      {kModbusLightPole, 4, {}},       {kModbusSwitch, 1, {}},          {kModbusRail, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.aspect));
    EXPECT_EQ(ModbusSignalData(c.kind, c.aspect), c.data);
  }
}

// "стрелка-" exchanges the positions: state 1 drives 2 (direction byte 0)
// and state 2 drives 1 (0x04); "стрелка" drives the state as it is.
TEST_F(ModbusLayoutTest, ASwitchDrivesItsStateAndAnInvertedOneTheOther) {
  ASSERT_NO_FATAL_FAILURE(Start("[макет1]\r\n1=стрелка-:4.138.3\r\n3=стрелка:4.137.1\r\n"));
  CSwitchA* one = ElementOf<CSwitchA>("1");
  CSwitchA* three = ElementOf<CSwitchA>("3");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(one->Inverted());
  EXPECT_TRUE(one->PairedSwitchActive());
  // Switch 1 has its coil at register 138 bit 3, the 8 in the second pulse byte. Switch 3 has
  // register 137 bit 1, the 2 in the first byte. For state 1 the inverted switch therefore sends
  // {0, 8, 0} and the plain one {2, 0, 4}. State 0 is no position and drives nothing.
  const struct {
    CSwitchA* element;
    uint8_t state;
    std::vector<W> writes;
  } cases[] = {
      {one, 1, {{1, 4, 81, {0}}, {1, 4, 139, {0x00}}, {1, 4, 137, {0, 8, 0}}, {1, 4, 137, {0, 0, 0}}}},
      {one, 2, {{1, 4, 81, {0}}, {1, 4, 139, {0x04}}, {1, 4, 137, {0, 8, 4}}, {1, 4, 137, {0, 0, 0}}}},
      {three, 1, {{1, 4, 81, {0}}, {1, 4, 139, {0x04}}, {1, 4, 137, {2, 0, 4}}, {1, 4, 137, {0, 0, 0}}}},
      {three, 2, {{1, 4, 81, {0}}, {1, 4, 139, {0x00}}, {1, 4, 137, {2, 0, 0}}, {1, 4, 137, {0, 0, 0}}}},
      {three, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.element == one) + " " + std::to_string(c.state));
    server_.ClearWrites();
    c.element->SetState(c.state, 0);
    EXPECT_EQ(server_.Writes(), c.writes);
  }
}

TEST_F(ModbusLayoutTest, ASignalDrivesItsAspectsByte) {
  ASSERT_NO_FATAL_FAILURE(Start("[макет1]\r\nЧ=светофор:6.3\r\n"));
  CSemaA* signal = ElementOf<CSemaA>("Ч");
  ASSERT_NE(signal, nullptr);
  ASSERT_EQ(signal->Devices().size(), 1u);
  // The item gives a module and a register but no bit, and the device made for it is the simple
  // light.
  EXPECT_EQ(signal->Devices()[0]->Kind(), kModbusLightSimple);
  for (uint8_t state : {uint8_t(1), uint8_t(2), uint8_t(0)}) {
    SCOPED_TRACE(state);
    server_.ClearWrites();
    signal->SetState(state, 0);
    // The expected byte is taken from the aspect the signal really shows, since the state is not
    // the aspect itself. If the aspect has no data, even the mode write must be absent.
    const Bytes data = ModbusSignalData(kModbusLightSimple, signal->Aspect());
    const std::vector<W> expected =
        data.empty() ? std::vector<W>{} : std::vector<W>{{1, 6, 81, {1}}, {1, 6, 3, data}};
    EXPECT_EQ(server_.Writes(), expected) << "aspect " << signal->Aspect();
  }
}

// A rail line of two sensor entries makes two rails on module 2, both in
// the rail map; a rail's current above 48 is the track's occupancy.
TEST_F(ModbusLayoutTest, ATracksRailsReportItsOccupancyAsTimedCommands) {
  ASSERT_NO_FATAL_FAILURE(Start("[макет1]\r\nIIП=2:1-50,2:2-50,2:1=4СП\r\n"));
  CRailA* track = ElementOf<CRailA>("IIП");
  ASSERT_NE(track, nullptr);
  // The line has three entries, but the last one names rail 2:1 again, so two rails are expected.
  ASSERT_EQ(ModbusRailMap()[A("IIП")].size(), 2u);
  EXPECT_EQ(ModbusRailMap()[A("IIП")][0]->Register(), 1);
  EXPECT_EQ(ModbusRailMap()[A("IIП")][1]->Register(), 2);
  EXPECT_EQ(ModbusRailMap()[A("IIП")][1]->Module().Address(), 2);
  // Commands queued while the layout was being built would upset the counts below.
  kTimedCommandQueueSlot->Clear();
  // A rail's current is read at 16 plus its register, so register 18 belongs to rail 2. 60 is
  // above the limit of 48 and 10, used later, is below it.
  server_.SetInput(2, 16 + 2, 60);
  ModbusPollTick();
  ASSERT_EQ(kTimedCommandQueueSlot->Size(), 1u);
  const TimedCommand c = kTimedCommandQueueSlot->PopFront();
  EXPECT_EQ(qz::Value(c.kind), TimedCommandKind::LayoutOccupied);
  EXPECT_EQ(qz::Value(c.place.section), static_cast<int32_t>(A("IIП")));
  // The position comes from the "-50" in the rail's entry.
  EXPECT_EQ(qz::Value(c.place.fromPercent), 50);
  server_.SetInput(2, 16 + 2, 10);
  ModbusPollTick();
  ASSERT_EQ(kTimedCommandQueueSlot->Size(), 1u);
  EXPECT_EQ(qz::Value(kTimedCommandQueueSlot->PopFront().kind), TimedCommandKind::LayoutReleased);
}

// Without a panel kind that reads the items, and for items that name no
// device, the element is kept without devices and logged.
TEST_F(ModbusLayoutTest, ElementsWithoutDevicesAreLoggedAndDriveNothing) {
  const std::string lines = "[макет1]\r\n1=стрелка:4.138.3\r\nЧ=светофор:6.3\r\nIIП=2:1,2:2,2:1=4СП\r\n";
  ASSERT_NO_FATAL_FAILURE(Start(lines, false));
  for (const char* line : {"стрелка:4.138.3", "светофор:6.3", "2:1,2:2,2:1=4СП"})
    EXPECT_NE(Serious().find(std::string("недействующие элементы макета/пульта.\n") + line), std::string::npos) << line;
  // The elements exist even though their items gave no devices. Changing their state must
  // therefore work with an empty device list and write nothing.
  ASSERT_NE(ElementOf<CSwitchA>("1"), nullptr);
  EXPECT_TRUE(ElementOf<CSwitchA>("1")->Devices().empty());
  ElementOf<CSwitchA>("1")->SetState(1, 0);
  ElementOf<CSemaA>("Ч")->SetState(1, 0);
  EXPECT_TRUE(server_.Writes().empty());
  // Items that are not read must not make modules either, or their set-up writes would reach the
  // hardware.
  EXPECT_TRUE(CurrentModbusController()->Modules().empty());
}

TEST_F(ModbusLayoutTest, ItemsThatNameNoDeviceAreLoggedAndTheRestIsKept) {
  // The first item has module address 1, below the lowest allowed, and the second lacks its bit
  // number.
  ASSERT_NO_FATAL_FAILURE(Start("[макет1]\r\n1=стрелка:1.138.3\r\n3=стрелка:4.138\r\n"
                                "Ч=кнопка:7.128.0\r\n"));
  for (const char* line : {"стрелка:1.138.3", "стрелка:4.138", "кнопка:7.128.0"})
    EXPECT_NE(Serious().find(std::string("недействующие элементы макета/пульта.\n") + line), std::string::npos) << line;
  EXPECT_EQ(FindModbusModule(1), nullptr) << "module addresses start at 2";
}

}  // namespace

namespace {

// A Modbus train powers the rails of the sections it occupies: forward +12,
// backward -12, standing (speed 2 or less) 0; a section it leaves gets 0.
TEST_F(ModbusLayoutTest, AModbusTrainDrivesTheRailsUnderIt) {
  ASSERT_NO_FATAL_FAILURE(Start("[макет1]\r\nIIП=2:1,2:2,2:1=4СП\r\nЧ3П=3:3\r\n"));
  // Start wrote this file without trains. It is replaced here before Load reads it, since Load
  // takes its list from the layout description.
  dir_.Write("layout.ini", "[команды1]\r\n[поезда]\r\nсписок=1001\r\n");
  LayoutTrains().Load(LayoutDescriptionPath(), 2);
  ASSERT_TRUE(LayoutTrains().Has(1001));
  const uint32_t main = A("IIП"), other = A("Ч3П");
  // Each step starts from the state the one before left, and an empty section list keeps the train
  // where it is. The second step writes 0 again because the direction changed, while the third
  // changes neither direction nor output and writes nothing. Forward is the byte 1 and backward
  // 0x81.
  const struct {
    const char* what;
    std::vector<uint32_t> occupied;
    double speed;
    int direction;
    std::vector<W> writes;
  } steps[] = {
      {"placed, standing", {main}, 0, 0, {{1, 2, 1, {0}}, {1, 2, 2, {0}}}},
      {"turned forward, speed 2 is standing", {}, 2, 1, {{1, 2, 1, {0}}, {1, 2, 2, {0}}}},
      {"nothing changed", {}, 1.5, 1, {}},
      {"moving forward", {}, 10, 1, {{1, 2, 1, {1}}, {1, 2, 2, {1}}}},
      {"backward", {}, 10, 0, {{1, 2, 1, {0x81}}, {1, 2, 2, {0x81}}}},
      {"onto the next section", {main, other}, 10, 0, {{1, 2, 1, {0x81}}, {1, 2, 2, {0x81}}, {1, 3, 3, {0x81}}}},
      {"leaving the first", {other}, 10, 0, {{1, 2, 1, {0}}, {1, 2, 2, {0}}, {1, 3, 3, {0x81}}}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    server_.ClearWrites();
    // Sections are set before speed, and the expected list covers both calls together: a rail
    // appears once per step even when both its section and the speed are given.
    if (!s.occupied.empty()) LayoutTrains().Occupy(1001, s.occupied);
    LayoutTrains().SetSpeed(1001, s.speed, s.direction);
    EXPECT_EQ(server_.Writes(), s.writes);
  }
  server_.ClearWrites();
  LayoutTrains().Find(1001)->EmergencyStop();
  // The train has left the first section, so the stop reaches just rail 3 of module 3.
  EXPECT_EQ(server_.Writes(), (std::vector<W>{{1, 3, 3, {0}}}));
  // The train list is global and TearDown does not clear it, so the test removes its train itself.
  LayoutTrains().Clear();
}

}  // namespace
