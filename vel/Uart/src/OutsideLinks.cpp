/*
 * Every function here answers at once: nothing is initialised and each bool is false.
 */
#include "Uart/OutsideLinks.h"

void NemanChannelInit() {}
bool ExtArmsLinkInit() { return false; }
bool ExtIoTsTablePrint() { return false; }
bool ExtTraktLinkInit() { return false; }
bool ExtArmsTransferInit() { return false; }
