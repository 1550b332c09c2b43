// The station notice goes to the station's operators through the network
// messages in a networked game; a workstation alone shows it in the message
// bar (a box would hold an unattended run up). Stand-ins of the fault
// subsystem's fault stream, until it is built: an object has no registered
// faults, so no crew receives a text.
#include "Simulate/NeighbourServices.h"

#include "Net/MsgDelivery.h"
#include "Net/TeamFeature.h"
#include "qzlib/trace.h"

void NotifyStationText(int32_t station, const char* title, const char* text, int32_t rights) {
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Server || mode == Exchange::Pupil) {
    SendCaptionedTextToStation(text ? text : "", title ? title : "", station, static_cast<uint8_t>(rights));
    return;
  }
  Mprintf("%s: %s", title ? title : "", text ? text : "");
}

void FaultStreamSendToObject(uint32_t, const char*) {}
