/*
 * Passes start, station changes, end of pass and stop on to the outside links, keeping no state
 * here: each link's Active() is asked anew at every change and pass.
 */
#include "ExtIo/OutsideLinks.h"

#include "ExtIo/ExtArmsTransfer.h"
#include "ExtIo/ExtIoLink.h"
#include "ExtIo/ExtNeman.h"
#include "ExtIo/ExtTrakt.h"
#include "ExtIo/ExtYugLink.h"

void OutsideLinksStart() {
  NemanChannelInit();
  // Order is priority: the first init returning true ends the start, so ExtArmsTransferInit() runs
  // only after all three return false.
  if (ExtArmsLinkInit()) return;
  if (ExtIoInit()) return;
  if (ExtTraktLinkInit()) return;
  ExtArmsTransferInit();
}

void OutsideLinksStationChanged(int32_t stationCode) {
  if (TheNemanLink().Active()) NemanStationChanged(stationCode);
  if (TheExtYugLink().Active()) ExtYugStationChanged(stationCode);
  if (TheExtIoLink().Active()) ExtIoStationChanged(stationCode);
  if (TheTraktLink().Active()) ExtTraktLinkStationChanged(stationCode);
  if (TheArmsTransfer().Active()) ExtArmsTransferStationChanged(stationCode);
}

void OutsideLinksEndOfPass() {
  if (TheNemanLink().Active()) NemanLinkPoll();
  if (TheExtYugLink().Active()) {
    ExtArmsLinkPoll();
    ExtArmsCommandCheck();
  }
  if (TheExtIoLink().Active()) ExtIoPoll();
  if (TheTraktLink().Active()) ExtTraktLinkPoll();
  if (TheArmsTransfer().Active()) ExtArmsTransferPoll();
}

void OutsideLinksStop() {
  // Apart from ExtIoStop(), these run even for links whose init was skipped at start.
  NemanLinkStop();
  ExtArmsLinkStop();
  if (TheExtIoLink().Active()) ExtIoStop();
  ExtTraktLinkStop();
  ExtArmsTransferStop();
}
