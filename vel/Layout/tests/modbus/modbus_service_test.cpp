// The operator's service command against a Modbus/TCP server on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Layout/Modbus.h"
#include "ModbusServer.h"
#include "qzlib/text_utils.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

using W = ModbusRecordedWrite;

class ModbusServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Listening());
    wl::testing::BoxLog().clear();
    // Each box notes how many writes the server had seen when it came.
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back({box.caption, box.text, server_.Writes().size()});
      return wl::IDOK;
    });
    SetModbusComPort(1);
    SetModbusLibraryPath(LIB_DLL_PATH);
    SetModbusTcpAddress(server_.Address());
    ModbusLibraryInstance();
    boxes_.clear();
  }
  void TearDown() override {
    ClearModbusController();
    wl::testing::SetMessageBoxHook(nullptr);
  }
  struct Box {
    std::string caption, text;
    size_t writesBefore;
  };
  ModbusLoopbackServer server_;
  std::vector<Box> boxes_;
};

TEST_F(ModbusServiceTest, AnyOtherFormGetsTheFormatBoxAndDoesNothing) {
  for (const char* text : {"", "s", "s 1", "x 1 4", "ss 1 4", "s 0 4", "s 256 4", "s 1 1", "s 1 256", "s 1 4 256",
                           "s 1 4 -1", "s 1 4 1 2 3 4 5 6 7 8 9 10 11", "s one 4", "s 1 4 0x100"}) {
    SCOPED_TRACE(text);
    boxes_.clear();
    ModbusServiceCommand(text);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, AnsiToUtf8("Ввод данных"));
    EXPECT_EQ(boxes_[0].text.rfind(AnsiToUtf8("Неверный ввод. \n Формат ввода \n[l][r][s][p][b]"), 0), 0u);
    EXPECT_EQ(CurrentModbusController(), nullptr);
  }
  EXPECT_TRUE(server_.Writes().empty());
}

// "s 1 4": every switch of module 4, each thrown after its box.
TEST_F(ModbusServiceTest, SThrowsEverySwitchOfTheModuleEachAfterItsBox) {
  ModbusServiceCommand("S 1 4");
  ASSERT_NE(CurrentModbusController(), nullptr);
  EXPECT_EQ(CurrentModbusController()->Kind(), 2);
  const std::vector<W> writes = server_.Writes();
  // The module's set-up, then four writes per switch.
  ASSERT_EQ(boxes_.size(), 16u);
  const int bits[3] = {6, 8, 2};
  size_t n = 0;
  for (int r = 0; r < 3; ++r)
    for (int b = 0; b < bits[r]; ++b, ++n) {
      SCOPED_TRACE(n);
      char text[64];
      std::snprintf(text, sizeof text, "стрелка 0x%X bit=%d\nнапр=1", 137 + r, b);
      EXPECT_EQ(boxes_[n].caption, AnsiToUtf8("Стрелка"));
      EXPECT_EQ(boxes_[n].text, AnsiToUtf8(text));
      const size_t at = boxes_[n].writesBefore;
      ASSERT_GE(writes.size(), at + 4);
      std::vector<uint8_t> pulse = {0, 0, 0x04};
      pulse[r] |= static_cast<uint8_t>(1 << b);
      EXPECT_EQ(writes[at + 1], (W{1, 4, 139, {0x04}}));
      EXPECT_EQ(writes[at + 2], (W{1, 4, 137, pulse}));
      EXPECT_EQ(writes[at + 3], (W{1, 4, 137, {0, 0, 0}}));
    }
}

TEST_F(ModbusServiceTest, RDrivesTheRailsAndShowsEachRailsState) {
  server_.SetInput(5, 6 + 1, 0x81);
  server_.SetInput(5, 16 + 1, 0x40);
  ModbusServiceCommand("r 1 5 0 1 2");
  const std::vector<W> writes = server_.Writes();
  // Made (with its reset), reset again, the directions 0, +12, -12, 0...;
  // then the poll finds rail 1 short-circuited: the states are cleared and
  // the rail is driven again with its commanded direction.
  std::vector<W> drives;
  for (const W& w : writes)
    if ((w.reg < 6 && w.bytes.size() == 1) || w.reg == 6) drives.push_back(w);
  EXPECT_EQ(drives, (std::vector<W>{{1, 5, 0, {0}}, {1, 5, 1, {1}}, {1, 5, 2, {0x81}}, {1, 5, 3, {0}}, {1, 5, 4, {0}},
                                   {1, 5, 5, {0}}, {1, 5, 6, {0, 0, 0, 0, 0, 0}}, {1, 5, 1, {1}}}));
  ASSERT_EQ(boxes_.size(), 6u);
  EXPECT_EQ(boxes_[1].caption, AnsiToUtf8("Состояние рельса"));
  EXPECT_EQ(boxes_[1].text, AnsiToUtf8("рельс №1\nнапр=0x1\n сост=0x81 (ток=1 КЗ=1)\n тек.ток=0x40 пик.ток=0x0"));
}

TEST_F(ModbusServiceTest, PAndBWorkOnAPanelsModules) {
  ModbusServiceCommand("p 2 3 5 0 1");
  ASSERT_NE(CurrentModbusController(), nullptr);
  EXPECT_EQ(CurrentModbusController()->Kind(), 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, AnsiToUtf8("лампы модуль 0x3 "));
  // Each lamp that changes writes the image as it stands then.
  EXPECT_EQ(server_.Writes().back(), (W{2, 3, 128, {5, 0, 1}}));
  server_.SetRegister(7, 128, 0x21);
  server_.SetRegister(7, 129, 0x02);
  server_.SetRegister(7, 130, 0x03);
  boxes_.clear();
  ModbusServiceCommand("b 2 7");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, AnsiToUtf8("Пульт"));
  EXPECT_EQ(boxes_[0].text, AnsiToUtf8("кнопки модуль 0x7 =0x21 0x2 0x3"));
  // A panel's controller holds no switch module: the command is skipped.
  boxes_.clear();
  ModbusServiceCommand("s 2 4");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(FindModbusModule(4), nullptr);
}

}  // namespace
