// The receipts of Trakt commands on the sample polygon: Березино (station
// 1) is the controlled point 0x0777 and is served by a Trakt channel,
// Озёрная (station 2) is the point 0x0778 and has no channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/ObjectTable.h"
#include "Tu/TuLoading.h"
#include "Tu/TuReceipts.h"
#include "Tu/TuSystem.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/IoManager.h"
#include "platform/codepage.h"
#include "qzlib/TuCodeWords.h"
#include "qzlib/profile.h"
#include "sample_fixture.h"
#include "wl/testing.h"

namespace {

class TraktReceiptTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    // The channel's Trakt converter reads the controlled points.
    ASSERT_TRUE(ProfileSetFile(dir_.Write("trakt.ini", "[настройка]\r\nЛК_1=Tcpip(REMOTE=127.0.0.1/0) trakt 1-1\r\n"
                                                       "[Тракт]\r\nадресКП_1=0x0777\r\nадресКП_2=0x0778\r\n")
                                   .c_str()));
    UartReadChannelOptions(0);
    ASSERT_TRUE(UartExchangeInitialised());
    ASSERT_GE(UART_ChannelSet::Instance().IndexOf(1), 0);
    ASSERT_LT(UART_ChannelSet::Instance().IndexOf(2), 0);
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(plat::FromUtf8(box.text));  // the texts of the program
      return wl::IDOK;
    });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    ClearTraktKpTable();
    SampleFixture::TearDown();
  }
  std::vector<std::string> boxes_;
};

// Each receipt in turn, from the indicator's image 0: the image it shows
// and the box it gives (empty: none).
TEST_F(TraktReceiptTest, AReceiptShowsItsStatusAndARejectionItsBox) {
  struct Case {
    int status;
    int32_t result;
    uint16_t sender;
    int image;
    const char* box;
  } cases[] = {
      {3, 0, 0x0777, 3, ""},                        // carried out
      {5, 2, 0x0777, 5, ""},                        // a non-negative code: no box
      {6, -1, 0x0777, 0, "Код ошибки: -1. Дополнительно: 1911."},
      {10, -6, 0x0777, 0, "оборудование занято"},
      {11, -32, 0x0777, 11, ""},                    // -32 and -16 give no box
      {2, -5, 0x0777, 0, "Команда не принята каналом телеуправления."},
      {3, 0, 0x0555, 0, ""},                        // an unknown sender
      {3, 0, 0x0778, 0, ""},                        // a station without a channel
      {12, 0, 0x0777, 0, ""},                       // no such status
  };
  TuSystem& system = TheTuSystem();
  for (const Case& c : cases) {
    system.toolImage = 0;
    boxes_.clear();
    TuTraktReceipt(system, c.status, c.result, c.sender, 0x010A, 0x0777);
    EXPECT_EQ(system.toolImage, c.image) << c.status << " " << c.result << " " << c.sender;
    if (*c.box == '\0') {
      EXPECT_TRUE(boxes_.empty()) << c.status << " " << c.result << " " << c.sender;
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.status << " " << c.result;
    EXPECT_NE(boxes_[0].find(c.box), std::string::npos) << boxes_[0];
  }
}

// The box names the station, its code, the command (none of Березино's
// commands has the two code bytes 01 0A) and the code.
TEST_F(TraktReceiptTest, TheRejectionsBoxNamesTheStationAndTheCode) {
  TuTraktReceipt(TheTuSystem(), 8, -2, 0x0777, 0x010A, 0x0001);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Станция: Березино\n"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("Код станции: 12340. Команда: Без названия\nКод команды: 01 0A\n"), std::string::npos)
      << boxes_[0];
  EXPECT_NE(boxes_[0].find("Результат: команда не может быть выполнена\nКод ошибки: -2. Дополнительно: 1."),
            std::string::npos)
      << boxes_[0];
  TheTuSystem().showReceiptErrors = false;
  TuTraktReceipt(TheTuSystem(), 8, -2, 0x0777, 0x010A, 0x0001);
  EXPECT_EQ(boxes_.size(), 1u) << "[Тракт] \"ОкноОшибки\" off shows no box";
  TheTuSystem().showReceiptErrors = true;
}

}  // namespace
