#pragma once
// How the model's messages reach the workstations concerned on the
// teacher's server: the clients whose rights on the message's stations fit
// a mask, the dispatcher's and the duty officer's workstations of a
// station, or, when no client is concerned or the workstation works alone,
// this workstation itself (the payload handled as its sub-kind locally).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The row that gets a message about the stations of `codes`: from the last
// row down to row 0, the first whose effective rights on a station of the
// codes fit the mask while that station is in control mode 2; -1 for none.
int32_t FindLastClientForStations(const std::vector<int32_t>& codes, uint8_t mask);
// From row 1 up, the first row whose effective rights on a station of the
// codes fit the mask; -1 for none.
int32_t FindFirstClientForStations(const std::vector<int32_t>& codes, uint8_t mask);
// Sends the payload to that first row once per station of its first
// serving code; false when no row qualifies.
bool SendToFirstClientForStations(const void* payload, size_t size, uint8_t subKind, const std::vector<int32_t>& codes,
                                  uint8_t mask);
// One workstation gets the message: the last that holds the rights on a
// station of control mode 2, else the first that holds them, else this one.
// An empty list delivers nothing.
void DeliverByStations(const void* payload, size_t size, uint8_t subKind, const std::vector<int32_t>& codes,
                       uint8_t mask);

// From the last row down to row 1, the first whose rights on the station
// hold direct or dispatcher control and not the hand-over; -1 for none.
int32_t ResponsibleClientOfStation(int32_t station);
// The same for the stations of the object and of its state byte's sharers,
// in that order.
int32_t ResponsibleClientOfObject(uint32_t object);

// A payload about a record store object.
struct MsgDelivery {
  std::vector<uint8_t> payload;
  uint8_t subKind = 0;
  uint32_t object = 0;
  uint8_t mask = 0;
  // On the server to the workstation of the object's stations
  // (DeliverByStations; nothing without stations); elsewhere the payload is
  // shown here, except sub-kind 106.
  void Deliver() const;
  // To the client that controls a station of the object, else Deliver.
  void DeliverToOne() const;
};
void DeliverMsg(std::vector<uint8_t> payload, uint8_t subKind, uint32_t object, uint8_t mask);
// A text block without caption about the object.
void CBaseMsgBlockSend(const std::string& text, uint8_t subKind, uint32_t object, uint8_t mask);

// Sub-kind 100 to the dispatcher's workstation of the object's station and
// to its duty officer when that one holds the control; shown here as well
// when the dispatcher is missing, or the duty officer is and the
// dispatcher holds no control.
void DeliverToStationWorkstations(const std::vector<uint8_t>& payload, uint32_t object);

// A text for the operators of station number `station`: on the server to
// the clients whose rights hold control (or `mask`), shown here when none
// takes it; nothing on a pupil's workstation; a timed box elsewhere. False
// only when the block packs to nothing.
bool SendTextToStation(const std::string& text, int32_t station);
bool SendCaptionedTextToStation(const std::string& text, const std::string& caption, int32_t station, uint8_t mask);
