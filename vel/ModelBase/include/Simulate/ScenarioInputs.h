#pragma once
// The store of the teacher's scenario inputs ("вводные"): timed
// interventions that the lesson's loader puts here and the simulation
// triggers when their time comes. One store per process: a header with the
// next due input and the list of 33-byte input records. Also the three
// small constructors of the speed-warning forms.
//
// The store is used under the model lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/parse_error.h"

#include "qzlib/QZ_TrustMem.h"

#pragma pack(push, 1)
// One input; a new record is all zero. The two blocks are handles of the
// store's blocks (ScenarioTextBlock): the record keeps 32 bits for each, a
// heap pointer does not fit.
struct ScenarioInput {
  uint32_t Orders;   // the int32 list written after the input; 0 for none
  int32_t Id;        // 1, 2, 3 ... in the order of storing
  int32_t Kind;      // kScenarioKindText, the only kind
  int32_t Station;   // the station's index
  uint32_t Text;     // the text, then line feed, carriage return and a zero
  int32_t DueTime;   // the start, game seconds; 0 = due at once
  int32_t Duration;  // seconds; kept and saved, nothing acts on it
  uint8_t State;     // kScenarioWaiting .. kScenarioFailed
  int32_t Link;      // the input it waits for; -1 when another waits for it
};
#pragma pack(pop)
static_assert(sizeof(ScenarioInput) == 33);

inline constexpr int32_t kScenarioKindText = 1;  // "ТКС"
inline constexpr uint8_t kScenarioWaiting = 0;
inline constexpr uint8_t kScenarioFiring = 1;
inline constexpr uint8_t kScenarioDone = 2;
inline constexpr uint8_t kScenarioAgain = 3;
inline constexpr uint8_t kScenarioFailed = 4;
// The start of an input that waits for another one: after every real start.
inline constexpr int32_t kScenarioAfterAnother = 2147482647;
// The answers of ScenarioInputPut.
inline constexpr int kScenarioPutDone = 0;
inline constexpr int kScenarioNotInList = 5;
inline constexpr int kScenarioInExecution = 6;
inline constexpr int kScenarioImpossible = 9;
// What ParseScenarioTime gives for an impossible date or time.
inline constexpr int32_t kScenarioTimeInvalid = INT32_MIN;

struct ScenarioInputStore {
  int32_t NextDueId = -1;
  int32_t NextDueTime = -1;
  int32_t NextId = 1;
  HeapBlock Inputs = nullptr;  // holder of the qz_Vector of ScenarioInput
  int16_t Value1 = 0;
  int16_t Value2 = 0;
};
ScenarioInputStore& ScenarioInputs();

// The heap block of a record's text handle (null for 0 or a freed one);
// Adopt hands a block to the store and answers its handle.
HeapBlock ScenarioTextBlock(uint32_t handle);
uint32_t ScenarioTextAdopt(HeapBlock block);

// Identifier -1 adds a new input (it gets the next identifier, state 0):
// 0. Another identifier replaces that input when it waits or is in state 3
// or 4 (its text block freed, the record copied over it, state 0): 0; no
// such input: 5; an input in execution: 6, left untouched.
int ScenarioInputPut(ScenarioInput input, int32_t id);
// The waiting input due next at `now`: those without a time or due no more
// than 10 seconds ago; the least due time wins, the first on a tie.
bool ScenarioInputNextDue(ScenarioInput& out, int32_t now);
// The header's next due input at the current model second (-1 for none).
// A waiting input that has fallen more than 10 seconds behind is logged once
// with its identifier and time: it will not be triggered any more.
void ScenarioInputRefreshDue();
void ScenarioInputsClear();
int ScenarioInputCompare(const void* a, const void* b);
// An input's start time: 0 for an empty text or a first field with "-",
// the number after "&" of a first field holding one, else day, month, year,
// hour and minute as local time (a year below 30 is 20yy); an impossible
// date or time, or a missing piece, gives kScenarioTimeInvalid. The text is split in place.
int32_t ParseScenarioTime(char* text);
// The text of an error code of a failed scenario-input operation.
const char* ScenarioInputErrorText(int code);
// Stops the program with the code's text and the input's text.
[[noreturn]] void ScenarioInputFail(int code, const ScenarioInput* input);

// ---- Loading and firing ----

// An input of the file that was left out: the error (700 the file's
// structure, 701 a field longer than its limit, 702..704 the input's codes
// 2..4) with the line of its "{", and the input's text (at most 511
// characters; empty for a structure error).
struct ScenarioLoadError {
  ParseError error;
  std::string input;
};
// Adds the inputs of a file's text to the store, then chooses the next due
// input and sorts the inputs by start. An input with an error is left out
// and reported, the rest loads: nothing in a lesson file stops the program.
std::vector<ScenarioLoadError> ScenarioInputsParse(std::string_view text);
// The file's name, line and error, then the input's text.
std::string ScenarioLoadErrorText(const std::string& file, const ScenarioLoadError& e);
// The loading pass: clears the store; on a workstation that runs the model
// (local simulation or the teacher's server) adds the inputs of the file
// named by [вводные] "файл_вводные". Each error goes to the error log, all
// of a file's errors into one box posted for after the loading.
void ScenarioInputsLoad();
// Fires an input: 0 carried out, 5 no such input or one that still waits
// for another, 6 not waiting, 9 impossible (no text or no station: the
// input failed). Then the next due input is chosen again.
int ScenarioInputFire(int32_t id);
// Writes an input's state: 0, or 5 for no such input, 1 when the message
// could not be made. A carried-out "ТКС" input shows its text captioned
// "Сработала вводная" (not on a pupil's workstation) and, on the teacher's
// server, goes as a message of kind 'd' to the pupils that view its station.
int ScenarioInputSetState(int32_t id, uint8_t state);

// ---- The saved game ----

// What follows the tag "глобальная структура по вводным" in a saved game:
// the store's 47-byte global record (its reference to the list zero), the
// tag "Блок неисправностей", the count of inputs, and each input as the tag
// "Вводная", its 33 bytes (both block references zero) and its orders and
// text as the named blocks "Orders" and "Comment". Format: vel/Net/README.md.
std::string ScenarioInputsSaveBlock();
// Clears the store, then takes the global record (but its list) and the
// inputs back, each block adopted by the store. False with `error` on a
// damaged block or an input of a kind the store does not fire; what was
// read before stays.
bool ScenarioInputsRestoreBlock(std::string_view block, std::string& error);

// ---- The speed-warning forms ----
#pragma pack(push, 1)
struct WarningForm {
  uint8_t bytes[97];
};
struct WarningTableEntry {
  uint8_t form[97];
  int32_t firstStation;
  int32_t secondStation;
  int32_t value15;
  int32_t value19;
  uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(WarningForm) == 97);
static_assert(sizeof(WarningTableEntry) == 114);

WarningForm NewWarningForm();
// The bytes of a fresh warning record (FreshWarningRecord,
// qzlib/WarningRecord.h): all 0, then the flags 0x100 and the cause 1601.
WarningForm NewWarningSearchForm();
// The bytes of the record's table entry (MakeWarningEntry): kind 4 with
// both stations, 1 with the first alone, 2 without it.
WarningTableEntry WarningTableEntryFromForm(const WarningForm& form);
