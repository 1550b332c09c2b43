#pragma once
// What the ASOUP messages of a train tell about it (the train information
// record), the train-graph record a train-operation message gives, the
// locomotive and crew values of a thread and their texts, and the names of
// the rolling-stock type codes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Asoup_lang/AsoupMessage.h"
#include "Asoup_lang/AsoupStore.h"

// The locomotive and crew part of a train-graph thread's identification:
// its leading 48 bytes, in the thread's own layout.
#pragma pack(push, 1)
struct AsoupLocoCrew {
  int32_t numLoc[3];  // 0 = none; the first 0 ends the list
  char driver[30];    // zero-terminated, at most 29 characters
  char crewTime[6];   // "hh mm" as received, shown "hh:mm"
};
#pragma pack(pop)
static_assert(sizeof(AsoupLocoCrew) == 48);

constexpr int kAsoupInfoSlots = 24;
// The field code of each slot.
int32_t AsoupInfoSlotCode(int slot);

struct AsoupTrainInfo {
  std::string slots[kAsoupInfoSlots];
  int32_t present[kAsoupInfoSlots] = {};
  std::vector<std::pair<int32_t, std::string>> rollingStock;  // (type code, wagon count)
  int32_t operation = 0;
  std::string dateTime;
  int32_t station = 0;
  int32_t direction = 0;
};

// Slots of the record by content.
namespace asoup_slot {
constexpr int kLocoNumber = 14;
constexpr int kDriver = 16;
constexpr int kCrewTime = 17;
}  // namespace asoup_slot

// The leading decimal number of a text (blanks first, a sign allowed), 0
// when there is none; saturates at the 32-bit limits.
int32_t AsoupDecimal(std::string_view text);

// Fills `info` from the stored messages of the train whose index begins
// with `key` (at most 14 characters of it count), newest first.
void CollectAsoupTrainInfo(const AsoupMessageStore& store, const std::string& key, AsoupTrainInfo& info);
AsoupTrainInfo AsoupTrainInfoFromMessage(const AsoupMessage& message);
void ParseLocoNumbers(AsoupLocoCrew& thread, const AsoupTrainInfo& info);
// True when the driver or crew time text changed.
bool CopyDriverAndCrewTime(AsoupLocoCrew& thread, const AsoupTrainInfo& info);
std::string LocoNumbersText(const AsoupLocoCrew& thread);
// The driver, and with a crew time a second line "<label> hh:mm"; the crew
// time's separator is put into the thread itself. `crewLabel` is the
// language's text for the crew time.
std::string ThreadDriverText(AsoupLocoCrew& thread, const std::string& crewLabel);

// The record a train-operation message gives the train graph.
struct AsoupTrainRecord {
  AsoupLocoCrew crew{};
  int32_t trainNumber = 0;
  std::string trainIndex;  // cut to 14 characters
  std::string outOfGauge;  // at most 5 characters
  int32_t marks = 0;       // 8 out of gauge, 2 heavy, 4 long
  int32_t station = 0;
  int32_t kind = 0;  // the operation's kind
  int32_t action = 0;
  int32_t time = 0;
  int32_t park = 0;
  int32_t track = 0;
  int32_t arrival = 0;
  int32_t departure = 0;
};

// The operation table: kind and train-graph action of an ASOUP operation
// code; false when the code has no row.
bool AsoupOperationRow(int32_t code, int32_t& kind, int32_t& action);
// Fills `record` from a valid train-operation message at game time `now`
// and sets the message's own train key (and, for an operation of kind 24,
// the key of its part Ю1); answers whether the message gives a record.
bool AsoupToTrainRecord(AsoupMessage& message, AsoupTrainRecord& record, int32_t now);

// The names of the rolling-stock type codes: entry i of a list is the name
// in language i (0 Russian, 1 Latvian, 2 English); "NULL" is none.
using RpsCodeMap = std::map<int32_t, std::vector<std::string>>;
RpsCodeMap& RpsCodes();
// Lines "code=name,name,name"; the first line of a code wins.
RpsCodeMap RpsCodesParse(const std::vector<std::string>& lines);
// Builds RpsCodes() from the settings' section [RPScode].
void RpsCodesLoad();
std::string RpsName(const RpsCodeMap& codes, int32_t code, uint16_t languageId);
// In the language of the user interface.
std::string RpsName(int32_t code);
