// The main menu's commands of the channels.
#include "Uart/UartCommands.h"

#include "Uart/ChannelDialogs.h"
#include "vel/CommandIds.h"

void AddChannelCommands(CommandRows& t) {
  t.push_back(Row(kCmChannelList, [](const CommandCall& c) { RunChanDlg(&c.client); }));
}
