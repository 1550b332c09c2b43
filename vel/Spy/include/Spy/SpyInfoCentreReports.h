#pragma once
// What the observers send to the information centre through the outside
// exchange (Dspr/Ap70Exchange.h): the train operations they see (:004), the
// signals that open onto a numbered track or an approach (:004 codes 90 and
// 91), the workstation's hello (:005) and the query of a train by its index
// (:007).
//
// Nothing is sent unless tracking is on, the status table exists and the
// centre's link is on: the exchange is enabled (a catalogue is set).
#include <cstdint>
#include <string>
#include <string_view>

#include "recstore/schema.h"

class SpyUnitRecord;

// The texts of the language pack that name the [ИВЦ] keys of a station's
// reports: the key of the operation reports (a format with the station
// number) and the key of the signal reports (the track-name suffix followed
// by the station number).
inline constexpr uint32_t kTextInfoCentreReportKey = 14182;
inline constexpr uint32_t kTextInfoCentreSignalKey = 14183;

// Operation codes the observers report.
enum InfoCentreReportCode : int {
  kInfoCentreArrival = 51,
  kInfoCentreDeparture = 53,
  kInfoCentrePassing = 54,
  kInfoCentreStanding = 99,
  kInfoCentreApproachOpened = 90,  // "Z"
  kInfoCentreTrackOpened = 91,     // "["
};

// The centre's link: tracking on, the status table made, the exchange
// enabled.
bool SpyInfoCentreLinkOn();
// Hands one message to the exchange; a message the exchange cannot deliver
// is logged with its first characters. The exchange's answer.
bool SpyInfoCentreSend(const std::string& text, int requestFlag, const char* namePattern = nullptr);

// The checkpoint code [ИВЦ] "КПП" (its number), which the unit numbers of
// the frames carry in their top byte.
uint32_t InfoCentreCheckpoint();
// A unit's number in the frames: its record address XOR the checkpoint
// code shifted left by 24.
uint32_t InfoCentreUnitNumber(recstore::DbAddr unit);
// An object's coordinate "BB/CC" (the number after the apostrophe of its
// name, "01" for none, and the number before it); "00/00" for none.
std::string InfoCentreCoordinate(recstore::DbAddr object);
// The index as the frames carry it: 13 characters, every character that is
// not a digit a blank; "0000 000 0000" when the index is empty.
std::string InfoCentreIndexText(const char* index, size_t size);

// The report of a train operation (51 arrival, 53 departure, 54 passing, 99
// standing) of the unit at `station` (a station number). The text, empty
// when nothing is to be sent (the station's key is off). `copyPattern`
// gets the key's second token, the name pattern of a copy (empty: none).
std::string InfoCentreReportText(int op, const recstore::PeRec& unit, recstore::DbAddr address, int station,
                                 int32_t now, std::string* copyPattern = nullptr);
void SpyInfoCentreReport(int op, const SpyUnitRecord& unit, recstore::DbAddr address, int station);

// The report of a signal that opened (90 on an approach, 91 on a numbered
// track): `owner` is the section the signal belongs to, `faced` the section
// it faces. Empty when nothing is to be sent.
std::string InfoCentreSignalReportText(int op, recstore::DbAddr owner, recstore::DbAddr faced, int station,
                                       int32_t now);
void SpyInfoCentreSignalReport(int op, recstore::DbAddr owner, recstore::DbAddr faced, int station);

// "(:005 KK DDMMHHMM:04:)" once for every number of the comma list [ИВЦ]
// "идентиф", with that number as the request flag (the settings call it).
void SpyInfoCentreHello();

// "(:007 " + the 11 digits + ":)" for an index of exactly 13 characters
// that splits at any of " -/\.,_+" into groups of 4, 3 and 4 digits; empty
// for any other index. `Spy...` sends it with request flag 0.
std::string InfoCentreIndexQueryText(std::string_view index);
void SpyInfoCentreIndexQuery(std::string_view index);
