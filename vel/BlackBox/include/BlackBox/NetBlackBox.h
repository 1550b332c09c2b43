#pragma once
// The network black-box requests: ".req" files another workstation drops
// into [пути] "ЧерныйЯщик_сеть", answered with ".ans" files.
#include <string>

// Clears the busy flag and reads both folders (the channel layer's start).
void ScanNetBlackBoxRequests();
// Handles at most one request (the train graph's periodic task, 5 s).
void NetBBX_Refresh();
// The request mask ("" while the service is off).
const std::string& NetBlackBoxRequestMask();
