#pragma once
// What the loading pass calls of the links to outside workstations, in the
// order it starts them. The links come with the channel layer's outside
// links; until then none is configured: each start does nothing and reports
// that its link is not used.

// The "Neman" link (started before the chain of the others).
void NemanChannelInit();
// The chain: each is started only when the ones before it are not used;
// each returns whether its link is used.
bool ExtArmsLinkInit();      // the "Yug" links
bool ExtIoTsTablePrint();    // the TS/TK link
bool ExtTraktLinkInit();     // the Trakt telesignal link
bool ExtArmsTransferInit();  // the outside-workstation transfer
