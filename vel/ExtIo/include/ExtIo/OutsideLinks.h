#pragma once
// What the rest of the program calls of the links to outside workstations:
// the loading pass starts them, the redraw pass tells them of changed
// stations and ends each pass with their polls, the close path stops them.
#include <cstdint>

// The "Neman" link (started before the chain of the others).
void NemanChannelInit();  // ExtIo/ExtNeman.h
// The chain: each is started only when the ones before it are not used;
// each returns whether its link is used.
bool ExtArmsLinkInit();      // the "Yug" links
bool ExtIoInit();            // the TS/TK link (ExtIo/ExtIoLink.h)
bool ExtTraktLinkInit();     // the Trakt telesignal link
bool ExtArmsTransferInit();  // the TS transfer over a channel (ExtIo/ExtArmsTransfer.h)
// The loading pass's start of all of them, in that order.
void OutsideLinksStart();
// A station's code whose exported object changed, and the end of a pass:
// handed to every active link.
void OutsideLinksStationChanged(int32_t stationCode);
void OutsideLinksEndOfPass();
// The close path: every link stops, its threads joined.
void OutsideLinksStop();
