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

#include "qzlib/QZ_TrustMem.h"

#pragma pack(push, 1)
// One input; a new record is all zero. The loader owns the fields not
// named here (type, targets, further texts).
struct ScenarioInput {
  uint8_t Lead[4];
  int32_t Id;
  uint8_t LoaderData1[8];
  // The input's text block: a handle of ScenarioTextBlocks, 0 for none (the
  // record keeps 32 bits, a heap pointer does not fit).
  uint32_t Text;
  int32_t DueTime;  // seconds; 0 = no time
  uint8_t LoaderData2[4];
  uint8_t State;  // 0 waiting, 3 and 4 replaceable, others in execution
  uint8_t LoaderData3[3];
  uint8_t Last;
};
#pragma pack(pop)
static_assert(sizeof(ScenarioInput) == 33);

inline constexpr uint8_t kScenarioWaiting = 0;
// The answers of ScenarioInputPut.
inline constexpr int kScenarioPutDone = 0;
inline constexpr int kScenarioNotInList = 5;
inline constexpr int kScenarioInExecution = 6;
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
// date or time gives kScenarioTimeInvalid. The text is split in place.
int32_t ParseScenarioTime(char* text);
// The text of an error code of a failed scenario-input operation.
const char* ScenarioInputErrorText(int code);
// Stops the program with the code's text and the input's text.
[[noreturn]] void ScenarioInputFail(int code, const ScenarioInput* input);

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
// All 0, then the flags 0x100 and the value at byte 93 1601.
WarningForm NewWarningSearchForm();
// Kind 4 with both station codes, 1 with the first alone, 2 without it.
WarningTableEntry WarningTableEntryFromForm(const WarningForm& form);
