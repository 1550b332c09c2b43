#pragma once
// The fixed records in which faults and their protocol events cross the
// model interface to the fault windows of every workstation
// (`FaultListItem`, 272 bytes; `FaultEventRecord`, 326 bytes), the duty
// table they name the railway services by (`DutyRecord`), and their
// builders. Texts are 1251, zero-terminated inside their fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Lgk/FaultEvent.h"

class BodyFault;
class FaultProcessList;

#pragma pack(push, 1)
struct DutyRecord {
  int32_t code;
  char shortName[15];
  char fullName[100];
  int32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(DutyRecord) == 123);

// The 14 entries; entry 0 is the empty record of anything unknown.
constexpr size_t kDutyCount = 14;
// False (and the empty record) for an index outside the table.
bool DutyByIndex(size_t index, DutyRecord& out);
bool DutyByCode(int32_t code, DutyRecord& out);
bool DutyByName(const std::string& shortName, DutyRecord& out);
// "<short name> - <full name>", as the duty lists show it.
std::string DutyLabel(const DutyRecord& duty);
// The duties a pupil can call from the journal's list: every known entry
// but 0 and the codes 128 to 130, in table order.
bool IsCallableDuty(int32_t code);

#pragma pack(push, 1)
struct FaultListItem {
  int32_t objectKind;  // 1 switch, 2 signal, 3 isolated section, 0 other
  int32_t faultKey;
  int32_t address;  // the faulty object, or the faulty unit of a train fault
  int32_t target;   // 2 train, 1 station object
  int32_t startTime;
  int32_t statusClass;
  int32_t station;
  int32_t secondStation;  // 0 at a station
  uint8_t enabled;
  uint8_t changed;
  char placeKind[20];
  char placeAbbreviation[10];
  char placeName[50];
  char objectKindText[24];
  char objectName[50];
  char trainIndex[24];
  char trainNumber[20];
  char startText[20];
  int32_t unitCount;
  int32_t units[4];
};
#pragma pack(pop)
static_assert(sizeof(FaultListItem) == 272);
static_assert(offsetof(FaultListItem, enabled) == 32 && offsetof(FaultListItem, placeKind) == 34);
static_assert(offsetof(FaultListItem, placeName) == 64 && offsetof(FaultListItem, objectKindText) == 114);
static_assert(offsetof(FaultListItem, objectName) == 138 && offsetof(FaultListItem, trainIndex) == 188);
static_assert(offsetof(FaultListItem, trainNumber) == 212 && offsetof(FaultListItem, startText) == 232);
static_assert(offsetof(FaultListItem, unitCount) == 252 && offsetof(FaultListItem, units) == 256);

#pragma pack(push, 1)
struct FaultEventRecord {
  int32_t codeC;
  int32_t codeB;
  int32_t gameTime;
  DutyRecord sender;
  char senderName[30];
  int32_t replyTime;
  DutyRecord recipient;
  char recipientName[30];
  int32_t number;
};
#pragma pack(pop)
static_assert(sizeof(FaultEventRecord) == 326);
static_assert(offsetof(FaultEventRecord, senderName) == 135 && offsetof(FaultEventRecord, replyTime) == 165);
static_assert(offsetof(FaultEventRecord, recipientName) == 292 && offsetof(FaultEventRecord, number) == 322);

// Status classes: 1 scheduled, 2 started, 4 active (3, 4, 5), 8 finished
// (7, 9), 0 any other.
int32_t StatusClass(int32_t status);

// The three texts of the full form: the fault's name, its object names,
// its criteria text.
struct FaultListTexts {
  std::string name, objects, criteria;
};
// The short form; with `texts` the full form.
FaultListItem MakeFaultListItem(const BodyFault& fault, const FaultProcessList* processes,
                                FaultListTexts* texts = nullptr);
FaultEventRecord MakeFaultEventRecord(const FaultEvent& event);

// Where a fault is: its object, or for a fault with unit behaviour the
// section its unit occupies (head, else tail); 0 when nowhere.
int32_t FaultPlace(const BodyFault& fault);
// The station code of the place and, for an approach section, the code of
// the station at the other end of its haul (0 off a haul). False without a
// place.
bool FaultPlaceStations(int32_t place, int32_t& station, int32_t& otherStation);
