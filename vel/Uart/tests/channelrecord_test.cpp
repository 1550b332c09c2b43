/*
 * Checks a channel record before and after CreateDataConversioner: without a converter the status
 * text is the port name and sends and requests return 0, and afterwards the status text comes from
 * the converter.
 */
#include <gtest/gtest.h>

#include <string>

#include "Uart/ChannelRecord.h"
#include "Uart/DcBase.h"

TEST(ChannelSet, ARecordWithoutConverterAnswersWithItsPortAndRefuses) {
  UART_ChannelRecord record;
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_1", "COM3 9600 N 8 1 IRQ4 neva 1-1", record.description, error));
  const uint8_t word[4] = {1, 0, 0x10, 0};
  EXPECT_EQ(UartChannelStatusText(record, true), "COM3");
  EXPECT_EQ(UartChannelSend(record, 1, 4, word, 4), 0);
  EXPECT_EQ(UartChannelSendRaw(record, 4, word), 0);
  EXPECT_EQ(UartChannelRequest(record, 1), 0);

  CreateDataConversioner(record);
  ASSERT_NE(record.converter, nullptr);
  EXPECT_EQ(UartChannelStatusText(record, true), record.converter->StatusText(true));
  EXPECT_NE(UartChannelStatusText(record, true), "COM3");
}
