#pragma once
// The group table (which station and which stretch of its telesignal bits
// a frame's group number fills) and the link watch's records (one per run
// of blocks of a station that the field keeps sending), both built at the
// channels' start-up from the stations' telesignal groups and the
// subscribers' tables. A block is 64 telesignal bits.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Uart/Telesignals.h"

// What a station gives the channel layer: its code, its display name and
// up to four telesignal group numbers (0 ends the list) with their block
// sizes.
struct UartStationGroups {
  int32_t code = 0;
  std::string name;
  uint8_t groups[4] = {};
  uint8_t sizes[4] = {};
};

std::vector<UartGroupEntry> UartBuildGroupTable(const std::vector<UartStationGroups>& stations);

struct UartWatchRecord {
  int32_t subscriber = 0;  // the frames' subscriber byte (group - 1)
  int32_t station = 0;     // station index + 1
  int32_t firstObject = -1;
  int32_t lastObject = -1;
  int32_t expectedBits = 0;
  uint8_t received[32] = {};
  int32_t position = 0x101;
  int32_t state = 0;
  int32_t deadline = 0;
  int32_t spare = 0;
};

std::vector<UartWatchRecord> UartBuildLinkWatch(const std::vector<UartStationGroups>& stations,
                                                const std::vector<UartGroupEntry>& groups,
                                                const std::map<uint16_t, TsTable>& tables);

// The watch records built at the channels' start-up (the link watch's).
std::vector<UartWatchRecord>& UartLinkWatchRecords();
