#include "ExtIo/OutsideLinks.h"

#include "ExtIo/ExtIoLink.h"

namespace {
bool g_extIoActive = false;
}

// Links not built yet: none is configured.
void NemanChannelInit() {}
bool ExtArmsLinkInit() { return false; }
bool ExtTraktLinkInit() { return false; }
bool ExtArmsTransferInit() { return false; }

void OutsideLinksStart() {
  NemanChannelInit();
  if (ExtArmsLinkInit()) return;
  if ((g_extIoActive = ExtIoInit())) return;
  if (ExtTraktLinkInit()) return;
  ExtArmsTransferInit();
}

void OutsideLinksStationChanged(int32_t stationCode) {
  if (g_extIoActive) ExtIoStationChanged(stationCode);
}

void OutsideLinksEndOfPass() {
  if (g_extIoActive) ExtIoPoll();
}

void OutsideLinksStop() {
  if (g_extIoActive) ExtIoStop();
  g_extIoActive = false;
}
