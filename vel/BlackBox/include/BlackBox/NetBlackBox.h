#pragma once
// The network black-box requests: ".req" files another workstation drops
// into [пути] "ЧерныйЯщик_сеть", answered with ".ans" files.
#include <cstdint>
#include <string>

// Clears the busy flag and reads both folders (the channel layer's start).
void ScanNetBlackBoxRequests();
// Handles at most one request (the train graph's periodic task, 5 s).
void NetBBX_Refresh();
// The range of a range request: "Begin=" and "End=" as "%d.%m.%y
// %H:%M:%S" (local time); `to` is the largest stamp without a valid
// "End"; false without a valid "Begin".
bool NetBbxRange(const std::string& request, int32_t& from, int32_t& to);
// The request mask ("" while the service is off).
const std::string& NetBlackBoxRequestMask();
