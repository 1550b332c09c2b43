// The periodic task of the channel protocol window: nothing without the
// window; with it the window shows the channel report every turn.
#include <gtest/gtest.h>

#include <string>

#include "HemWindow/HemPeriodicWork.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTexts.h"
#include "Uart/ProtocolWindows.h"
#include "wl/window.h"

namespace {

TEST(ChannelReportTask, TheOpenChannelProtocolWindowGetsTheChannelReport) {
  ASSERT_EQ(ZProtUart::Open(), nullptr);
  PFunc_ProtUart();  // no window: nothing to do

  wl::TWindow parent(nullptr, "protocol");
  auto* list = new ZProtUart(&parent);  // the parent deletes it
  ASSERT_TRUE(parent.Create());
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  const uint32_t kept = set.messagesHandled;
  set.messagesHandled = 77;
  PFunc_ProtUart();
  EXPECT_EQ(list->Text(), UartChannelReport(true)) << "no outside graph link: the report alone";
  EXPECT_NE(list->Text().find("   правильно 77.   \r\n"), std::string::npos) << list->Text();
  ASSERT_GT(list->GetCount(), 0);
  EXPECT_EQ(list->GetString(list->GetCount() - 1), ".");
  EXPECT_EQ(list->GetString(1), " Данные по каналам ввода-вывода");
  set.messagesHandled = kept;
}

}  // namespace
