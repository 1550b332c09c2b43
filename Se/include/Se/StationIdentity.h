#pragma once
// Station identity and name services: conversions between station numbers
// (1 .. count, index + 1 into the station table), ESR codes and names, the
// set of stations this workstation shows, station positions and the
// district name, and the ordered-ESR creator of the shared station
// functions. Wherever a function takes either, values up to 255 are station
// numbers and values above 255 are codes. Stations outside the composition
// are described by the settings: [ИВЦ] maps numbers, codes and approach
// identifiers to each other, [подход] maps a code to a name and "ось_"<code>
// to a kilometre.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Se/SeGlobal.h"
#include "qzlib/OrdEsr.h"

struct StationRecord;

// ---- Conversions ----
int32_t StationCodeByIndex(int32_t value);
uint8_t StationIndexByCode(int32_t value);
uint8_t StationIndexByCodeAndFlags(int32_t code, int32_t mask);
uint8_t StationIndexByCodeAndFlags(const StationIdentity& key);
int32_t StationCodeByName(const char* name);
bool IsCompositionStationCode(int32_t code);
bool IsStationCode(int32_t value);
StationRecord* StationRecordByIndex(int32_t number);
int32_t StationRouteButtonMode(int32_t number);
int32_t StationRoleFlags(int32_t number);
void StationAttributes(int32_t number, uint32_t& first, uint32_t& second);
// The distinct codes of the composition in station order.
size_t StationCodes(std::vector<int32_t>& out);
const std::vector<uint8_t>& StationNumbersOfCode(int32_t code);
bool HasSeveralShownStations(int32_t code);

// ---- Names (1251) ----
// The station's name; a number outside the composition is named by [подход]
// through [ИВЦ]; none when empty or below 1.
const char* StationShortRecord(int32_t number);
bool StationNameOf(int32_t value, char* buffer, size_t length);
bool FormatStationName(int32_t code, char* buffer, size_t length);
std::u16string StationNameWide(int32_t code);
std::u16string StationNameWideOfNumber(int32_t value);
// "<a> - <b>", "?" for a name that is unknown.
const char* StationPairText(int32_t a, int32_t b);
void ApproachStationName(int32_t code, char* buffer, size_t length);
const char* RomanNumeral(int n);
// The code of the approach named after the apostrophe of an element's name.
int32_t ApproachOfObjectName(const char* objectName);

// ---- Display set ----
bool IsStationShown(const StationIdentity& key);
bool IsStationCodeShown(int32_t code);

// ---- Positions and district ----
int32_t StationKilometre(int32_t value);
int32_t StationKilometreOnAxis(int32_t value, const std::u16string& axis);
const char* PrintDistrictName();
int DistrictStationIndex();

// ---- What the shell's menus and windows ask (1251 texts) ----
int32_t StationCount();
int32_t StationCode(int32_t number);
bool IsStationShown(int32_t number);
std::string StationDisplayName(int32_t code);
std::string StationShortName(int32_t number);
bool StationCodeShared(int32_t code);

// The ordered-ESR creator on the station table; the application registers
// one at start-up (RegisterOrdEsrCreator).
class Vel_OrdEsr_Creator : public OE_t::Creator {
 public:
  void CodeOfNumber(int32_t& code, int32_t number) const override;
  void NumberOfCode(int32_t& number, int32_t code) const override;
};
void RegisterOrdEsrCreator();

// Forgets the caches (a new station table: tests).
void ResetStationIdentityCaches();
