// The Modbus layout's binding and controller against a Modbus/TCP server on
// loopback: the library Lib_Dll.so is the program's own, the server
// records every write in order and plays register values back.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/Modbus.h"
#include "ModbusServer.h"
#include "qzlib/text_utils.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

using Bytes = std::vector<uint8_t>;
using W = ModbusRecordedWrite;

// Expected texts in this file are ANSI literals, while the box log holds UTF-8. A literal compared
// without this conversion would not match.
std::string Utf8(const char* cp1251) { return AnsiToUtf8(cp1251); }

// A port on loopback that nobody listens on.
int DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still zero, so the system picks a free one and getsockname reads it
  // back. listen is never called, and after close nothing reserves the number, so callers use it
  // at once.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

// A listener of the layout model that records what its rails report.
class SensorRecorder : public CElement {
 public:
  SensorRecorder() : CElement(2) {}
  // Appends in order of arrival and keeps repeats, so a report sent twice for one change shows up
  // as an extra entry.
  void SensorChanged(uint16_t id, bool occupied) override { reports.push_back({id, occupied}); }
  std::vector<std::pair<uint16_t, bool>> reports;
};

// Makes failed comparisons readable: the write {1, 4, 139, {4}} becomes "[1 4:139 <- 4]". An empty
// list gives an empty string.
std::string Describe(const std::vector<W>& writes) {
  std::string out;
  for (const W& w : writes) {
    out += "[" + std::to_string(w.unit) + " " + std::to_string(w.module) + ":" + std::to_string(w.reg) + " <-";
    for (uint8_t b : w.bytes) out += " " + std::to_string(b);
    out += "]";
  }
  return out;
}

class ModbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_->Listening());
    // The hook answers boxes in place of a user and must be set before the library is first used,
    // since that use can show them.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    wl::testing::BoxLog().clear();
    SetModbusComPort(1);
    SetModbusLibraryPath(LIB_DLL_PATH);
    SetModbusTcpAddress(server_->Address());
    // The COM port, path and address are set before this call because the first use reads them.
    // The log is cleared again afterwards so that boxes from the start do not count in a test.
    ModbusLibraryInstance();
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    ClearModbusController();
    wl::testing::SetMessageBoxHook(nullptr);
  }
  // The writes since the module was made (its set-up writes left out).
  ModbusElem* Element(int controller, const char* type, int module, int reg, int bit, int kind) {
    // This check does not stop the test, and GetElement can refuse as well, so callers assert that
    // the pointer is not null before using it.
    EXPECT_TRUE(CreateModbusController(controller, type));
    ModbusContr* c = CurrentModbusController();
    if (c == nullptr) return nullptr;
    ModbusElem* e = c->GetElement(static_cast<uint8_t>(module), static_cast<uint8_t>(reg), static_cast<uint8_t>(bit), kind);
    // GetElement may have just made the module and sent its set-up writes. Clearing here lets a
    // test compare the whole list with what its own calls write.
    server_->ClearWrites();
    return e;
  }

  // Held by pointer because one test destroys the server and makes another on the same port.
  std::unique_ptr<ModbusLoopbackServer> server_ = std::make_unique<ModbusLoopbackServer>();
};

TEST(ModbusBinding, ALibraryLackingAnEntryPointShowsTheLoadBoxOnceAndIsNeverCalled) {
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  wl::testing::BoxLog().clear();
  ModbusLibrary library(LIB_DLL_LACKING_PATH);
  EXPECT_FALSE(library.Load());
  const uint8_t byte = 1;
  // The nines are a marker: a refused read must leave the caller's buffer as it was, which is
  // checked after the calls.
  uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_NE(library.WriteI2C(1, 2, &byte, 0, 1), 0);
  EXPECT_NE(library.ReadI2C(1, 2, buffer, 0, 4), 0);
  // InitLib reports failure with 0, the reverse of the read and write calls, where 0 is success.
  EXPECT_EQ(library.InitLib(0, 1), 0u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes({9, 9, 9, 9}));
  // Load and three further calls have been made by now, so a single entry shows that the later
  // calls did not try again with another box.
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, Utf8("Загрузить \"" LIB_DLL_LACKING_PATH "\" не удалось."));
  EXPECT_NE(wl::testing::BoxLog()[0].type & wl::MB_ICONERROR, 0u);
  EXPECT_NE(wl::testing::BoxLog()[0].type & wl::MB_TOPMOST, 0u);
  wl::testing::SetMessageBoxHook(nullptr);
}

// Without a COM port number the warning comes and the library is still
// loaded and initialised with port 0; a server that does not answer is
// InitLib's refusal, which names COM0. Without a path the path warning
// comes as well, and the load box.
TEST(ModbusBinding, TheFirstUseWarnsOfMissingSettingsAndReportsTheRefusal) {
  const std::string com = Utf8("Для связи по Modbus не указан COM порт.");
  const std::string path = Utf8("Для связи по Modbus не указано расположение библиотеки Lib_DLL.");
  const std::string refusal = Utf8("Настроить библиотеку Lib_DLL не удалось.\n Проверьте существование и свободность COM0.");
  const struct {
    std::string library;
    std::vector<std::string> boxes;
  } cases[] = {
      {LIB_DLL_PATH, {com, refusal}},
      {"", {com, path, Utf8("Загрузить \"\" не удалось."), refusal}},
  };
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    wl::testing::BoxLog().clear();
    ModbusLibrary library(c.library);
    // The address must be set before Bind, which makes the connection. With a dead port the
    // refusal comes at once instead of after a time-out.
    library.SetTcpAddress("127.0.0.1:" + std::to_string(DeadPort()));
    const auto start = std::chrono::steady_clock::now();
    library.Bind(0, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a refused server is a quick failure";
    std::vector<std::string> texts;
    for (const auto& box : wl::testing::BoxLog()) texts.push_back(box.text);
    // Whole lists are compared, so the order of the boxes counts too. With an empty path the load
    // fails, yet the refusal still follows, because InitLib on a library that is not loaded
    // returns 0.
    EXPECT_EQ(texts, c.boxes);
  }
  wl::testing::SetMessageBoxHook(nullptr);
}

TEST(ModbusBinding, TheFirstInstanceHandleIsKept) {
  SetModbusInstanceHandle(0x1234);
  EXPECT_FALSE(SetModbusInstanceHandle(0x5678));
  // The second call returns false and changes nothing. The expected value also needs that no
  // earlier code in this process has set another handle, since nothing here resets it.
  EXPECT_EQ(ModbusInstanceHandle(), 0x1234u);
}

// Register 138 bit 3 is the coil. The pulse is one write of three bytes from register 137, so the
// coil is 1 << 3 = 8 in the second byte and the direction stands in the third, register 139: 4 for
// value 1, 0 for value 2. The last write clears the three bytes together. The direction goes out
// alone first, so it is set before the coil is powered.
TEST_F(ModbusTest, ASwitchThrowWritesItsDirectionThenItsPulseAndItsEnd) {
  const struct {
    uint8_t value;
    std::vector<W> writes;
  } cases[] = {
      {2, {{1, 4, 81, {0}}, {1, 4, 139, {0}}, {1, 4, 137, {0, 8, 0}}, {1, 4, 137, {0, 0, 0}}}},
      {1, {{1, 4, 81, {0}}, {1, 4, 139, {4}}, {1, 4, 137, {0, 8, 4}}, {1, 4, 137, {0, 0, 0}}}},
  };
  ModbusElem* sw = Element(1, "макет", 4, 138, 3, kModbusSwitch);
  ASSERT_NE(sw, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    server_->ClearWrites();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sw->Set({c.value}));
    // Set returns after the pulse has ended, so a caller is held for at least this long and the
    // full list of writes can be read right away.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "the coil's pulse";
    // The state is 1 for both directions: it tells that the throw succeeded, not which way the
    // switch lies. A failed write gives 0xFF instead.
    EXPECT_EQ(sw->State(), Bytes{1});
    EXPECT_EQ(server_->Writes(), c.writes) << Describe(server_->Writes());
  }
  // Anything but 1 and 2 writes nothing.
  server_->ClearWrites();
  EXPECT_FALSE(sw->Set({3}));
  EXPECT_FALSE(sw->Set({}));
  EXPECT_TRUE(server_->Writes().empty()) << Describe(server_->Writes());
}

TEST_F(ModbusTest, ASwitchWhoseWriteFailsIsLeftUnknown) {
  ModbusElem* sw = Element(1, "макет", 4, 137, 0, kModbusSwitch);
  ASSERT_NE(sw, nullptr);
  // Register 139 takes the direction, so the throw fails before the coil's pulse.
  server_->FailWritesAt(4, 139);
  EXPECT_FALSE(sw->Set({1}));
  EXPECT_EQ(sw->State(), Bytes{0xFF});
  EXPECT_NE(ModbusLastStatus(), 0);
}

TEST_F(ModbusTest, ModulesMakeTheirSetUpWritesWhenFirstUsed) {
  ASSERT_TRUE(CreateModbusController(1, "макет"));
  ModbusContr* c = CurrentModbusController();
  // Set-up depends on the kind. A rail module gets 28 zero bytes from register 0, which covers
  // registers 0 to 27, while a light module writes nothing until it is driven.
  const struct {
    int module, reg, bit, kind;
    std::vector<W> writes;
  } layout[] = {
      {4, 137, 0, kModbusSwitch, {{1, 4, 81, {0}}, {1, 4, 146, {0, 0, 0}}}},
      {5, 0, 0xFF, kModbusRail, {{1, 5, 81, {1}}, {1, 5, 0, Bytes(28, 0)}}},
      {6, 8, 0xFF, kModbusLightPole, {}},
  };
  for (const auto& l : layout) {
    SCOPED_TRACE(l.module);
    server_->ClearWrites();
    EXPECT_NE(c->GetElement(l.module, l.reg, l.bit, l.kind), nullptr);
    EXPECT_EQ(server_->Writes(), l.writes) << Describe(server_->Writes());
    // Made once: a second request writes nothing.
    server_->ClearWrites();
    EXPECT_NE(c->GetElement(l.module, l.reg, l.bit, l.kind), nullptr);
    EXPECT_TRUE(server_->Writes().empty());
  }
  // The layout controller has to go first: while one exists, a request for another type is refused
  // and does not replace it.
  ClearModbusController();
  ASSERT_TRUE(CreateModbusController(2, "пульт"));
  c = CurrentModbusController();
  const struct {
    int module, kind;
    std::vector<W> writes;
  } panel[] = {
      {3, kModbusLamp, {{2, 3, 81, {0}}, {2, 3, 146, {0, 0, 0xF8}}, {2, 3, 128, {0, 0, 0}}}},
      {7, kModbusButton, {{2, 7, 81, {0}}, {2, 7, 146, {0x3F, 0xFF, 0xFF}}}},
  };
  for (const auto& p : panel) {
    SCOPED_TRACE(p.module);
    server_->ClearWrites();
    EXPECT_NE(GetModbusElementOfKind(p.module, p.kind), nullptr);
    EXPECT_EQ(server_->Writes(), p.writes) << Describe(server_->Writes());
  }
  // A panel's controller holds no layout modules, and a module answers
  // only its own kind.
  EXPECT_EQ(c->GetElement(9, 0, 0xFF, kModbusRail), nullptr);
  // The refused request must not leave a half-made module behind.
  EXPECT_EQ(c->FindModule(9), nullptr);
  // Module 3 exists by now, but as a lamp module, so asking it for a button gives null instead of
  // a second module at the same address.
  EXPECT_EQ(c->GetElement(3, 128, 0, kModbusButton), nullptr);
  EXPECT_EQ(GetModbusElementOfKind(1, kModbusLamp), nullptr) << "module addresses start at 2";
}

TEST_F(ModbusTest, ARailReportsOccupiedAboveCurrent48ToItsListeners) {
  ModbusElem* e = Element(1, "макет", 5, 0, 0xFF, kModbusRail);
  ASSERT_NE(e, nullptr);
  SensorRecorder listener;
  AddModbusListener(e, &listener);
  AddModbusListener(e, &listener);
  // Adding the same listener twice keeps one entry. Otherwise each change below would be reported
  // twice.
  EXPECT_EQ(e->Listeners().size(), 1u);
  // The steps build on each other. 48 still counts as free and 49 as occupied; 200 changes nothing
  // and is silent; going back to 48 reports the release. The current of the rail at register 0 is
  // read from register 16.
  const struct {
    uint16_t current;
    std::vector<std::pair<uint16_t, bool>> reports;
  } steps[] = {
      {48, {}},
      {49, {{0x04FF, true}}},
      {200, {}},
      {48, {{0x04FF, false}}},
      {0, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.current);
    listener.reports.clear();
    server_->SetRegister(5, 16, s.current);
    // Calling the tick directly makes the poll and its reports finish before the next line, so no
    // waiting is needed.
    ModbusPollTick();
    EXPECT_EQ(listener.reports, s.reports);
  }
  // A register beyond a byte is a failed read: the image stays.
  server_->SetRegister(5, 16, 49);
  ModbusPollTick();
  // 0x100 cut down to a byte would be 0 and would look like a release. The empty report list and
  // the kept 49 show that the value is rejected as a whole.
  server_->SetRegister(5, 16, 0x100);
  listener.reports.clear();
  ModbusPollTick();
  EXPECT_NE(ModbusLastStatus(), 0);
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_EQ(e->State()[2], 49);
}

TEST_F(ModbusTest, ALampWritesTheImageOnlyWhenItChanges) {
  ModbusElem* lamp = Element(2, "пульт", 3, 129, 2, kModbusLamp);
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->Set({1}));
  // 7 lights the lamp just as 1 does. The image is already {0, 4, 0}, with bit 2 of register 129
  // in its second byte, so nothing is sent.
  EXPECT_TRUE(lamp->Set({7}));
  EXPECT_EQ(server_->Writes(), (std::vector<W>{{2, 3, 128, {0, 4, 0}}})) << Describe(server_->Writes());
  server_->ClearWrites();
  EXPECT_TRUE(lamp->Set({0}));
  EXPECT_EQ(server_->Writes(), (std::vector<W>{{2, 3, 128, {0, 0, 0}}})) << Describe(server_->Writes());
}

TEST_F(ModbusTest, AButtonFollowsItsBitInThePolledImage) {
  ModbusElem* button = Element(2, "пульт", 7, 130, 1, kModbusButton);
  ASSERT_NE(button, nullptr);
  // The button is bit 1. 0x02 has it set, 0x05 is binary 101 and has it clear, and 0xFF has it set
  // again, so neighbouring bits must not matter.
  for (const auto& [value, state] : std::vector<std::pair<uint16_t, uint8_t>>{{0x02, 1}, {0x05, 0}, {0xFF, 1}}) {
    server_->SetRegister(7, 130, value);
    ModbusPollTick();
    EXPECT_EQ(button->State(), Bytes{state}) << value;
  }
  EXPECT_TRUE(ModbusPollRunning());
}

TEST_F(ModbusTest, LightsWriteTheirModeThenTheirBytes) {
  ModbusElem* light = Element(1, "макет", 6, 3, 0xFF, kModbusLightSimple);
  // Module 6 already exists through the light above, so this also shows that one module serves
  // both kinds of light.
  ModbusElem* pole = GetModbusElementOfKind(6, kModbusLightPole);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(pole, nullptr);
  EXPECT_EQ(pole->Kind(), kModbusLightPole);
  server_->ClearWrites();
  EXPECT_TRUE(light->Set({0x10}));
  EXPECT_TRUE(pole->Set({23, 21, 21, 21, 21}));
  // A pole takes five bytes. The short value is refused before the mode write, which is why the
  // list below ends with the full pole write.
  EXPECT_FALSE(pole->Set({23, 21}));
  EXPECT_EQ(server_->Writes(), (std::vector<W>{{1, 6, 81, {1}}, {1, 6, 3, {0x10}}, {1, 6, 81, {1}}, {1, 6, 8, {23, 21, 21, 21, 21}}}))
      << Describe(server_->Writes());
}

TEST_F(ModbusTest, TheControllerIsMadeOnceAndAnswersOnlyForItself) {
  EXPECT_FALSE(CreateModbusController(0, "макет"));
  EXPECT_FALSE(CreateModbusController(3, "вагон"));
  EXPECT_EQ(CurrentModbusController(), nullptr);
  ASSERT_TRUE(CreateModbusController(3, "макет"));
  ModbusContr* made = CurrentModbusController();
  // The type also matches by its beginning, as "мак" does for "макет". A wrong type or address
  // gets false, and the existing controller stays in place.
  const struct {
    int address;
    const char* type;
    bool answer;
  } cases[] = {{3, "пульт", false}, {3, "макет", true}, {3, "мак", true}, {4, "макет", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(CreateModbusController(c.address, c.type), c.answer);
    EXPECT_EQ(CurrentModbusController(), made);
    EXPECT_EQ(made->Kind(), 2);
  }
}

// A server that goes away makes the calls fail within the time-out; one
// that comes back on the same port is reached again by the next call.
TEST_F(ModbusTest, ALostServerFailsTheCallsAndIsReachedAgain) {
  ModbusElem* rail = Element(1, "макет", 5, 2, 0xFF, kModbusRail);
  ASSERT_NE(rail, nullptr);
  // The port is read before the server is destroyed. The library keeps the address given in SetUp,
  // so the new server has to listen on the same number.
  const int port = server_->Port();
  server_.reset();
  const auto start = std::chrono::steady_clock::now();
  rail->Set({1});
  EXPECT_NE(ModbusLastStatus(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  server_ = std::make_unique<ModbusLoopbackServer>(port);
  ASSERT_TRUE(server_->Listening());
  rail->Set({1});
  EXPECT_EQ(ModbusLastStatus(), 0);
  // The new server starts with an empty record. One write means that reconnecting repeats neither
  // the module's set-up nor the write that failed.
  EXPECT_EQ(server_->Writes(), (std::vector<W>{{1, 5, 2, {1}}}));
}

}  // namespace
