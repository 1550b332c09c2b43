#pragma once
// One field-device channel's description as the settings give it: the port,
// the protocol, the stations the channel serves and its options. A plain
// record copied by value into the channel's record and read by its
// converter and port thread.
#include <bitset>
#include <cstdint>

struct ChannelDescription {
  // 2 NetBIOS, 4 UDP, 5 DSP board, 17 serial port, 19 TCP; bit 0x10 marks
  // the byte-stream kinds.
  uint32_t portKind = 0;
  char portName[12] = {};
  uint8_t tcpServer = 0;
  uint8_t activeConnect = 1;
  char keyName[30] = {};
  int32_t channelIndex = 0;
  char sourceName[30] = {};
  int32_t sourceIndex = -1;
  char portParams[50] = {};
  uint8_t dtr = 0;
  uint8_t rts = 0;
  uint8_t cts = 0;
  char name1[21] = {};
  char name2[21] = {};
  char name3[21] = {};
  char name4[21] = {};
  int32_t lineClass = 0;
  int32_t dspWidth = 0;
  int32_t receiveShift = 0;
  uint8_t traktn = 0;
  uint8_t protocol = 0;
  // Stations 1..127 the channel serves.
  std::bitset<128> stations;
  uint8_t stationsEnumerated = 0;
  int32_t abonFirst = 0;
  int32_t abonLast = 0;
  uint8_t reserved = 0;
  uint32_t timing1 = 0;
  uint32_t timing2 = 0;
  uint32_t gapMs = 0;
};

#include <string>

// The NetBIOS adapter number named by a description's "LANA="; -1 takes the
// first adapter that resets.
extern int NetbiosLana;

// The code of a protocol keyword (compared without regard to case), or
// `fallback` when no keyword is equal.
int ProtocolCodeByName(const char* text, int fallback);

// Reads one description `value` of settings key `key` into `out`. Answers
// false with the full message in `error` when the description is wrong.
bool ParseChannelDescription(const char* key, const char* value, ChannelDescription& out, std::string& error);

// The same, and a wrong description stops the program with its message.
ChannelDescription ChannelDescriptionParser(const char* key, const char* value);

#include <vector>

using ChannelDescriptionList = std::vector<ChannelDescription>;

// Orders the descriptions: serial lines first, then by port name, line
// class and key name.
void SortChannelDescriptions(ChannelDescriptionList& list);

// Leaves every station with one description: of two claiming a run, a range
// gives it up to an enumeration, else the one whose own run is longer (the
// later one on equal lengths).
void ResolveStationOverlaps(ChannelDescriptionList& list);

// Reads the distribution setting "source(target+target),source(target)" into
// the targets' source names. Answers false with the message in `error`.
bool ParseDistributionList(ChannelDescriptionList& list, const std::string& text, std::string& error);

// False when two descriptions of one serial port differ in line settings or
// protocol (the list sorted).
bool SharedSerialPortsAgree(const ChannelDescriptionList& list);

// Sets each target's source position from its source name.
void LinkDistributionSources(ChannelDescriptionList& list);

// Reads every description key of [настройка]. `status` becomes -1 and
// `repeat` 1 when a key holds "повтор" (the list is then empty). A wrong
// description or distribution list stops the program.
void LoadChannelDescriptions(ChannelDescriptionList& list, int& status, int& repeat);

struct ChannelPauses;
// Sets every description's timing values by its protocol.
void ApplyProtocolDefaults(ChannelDescriptionList& list, bool externalTrainer, const ChannelPauses& pauses);

// A duration of section "управление" in milliseconds: its leading number,
// in milliseconds when the text holds "ms", else in seconds; 0, a missing
// key or a value outside minimum..maximum gives `fallback`.
long ReadControlDuration(const char* key, long fallback, long minimum, long maximum);
