/*
 * Keeps the scenario inputs of the game in hand together with their texts, and works out which
 * input is due next. ScenarioInputPut adds or replaces records, and ScenarioInputsSecond has the
 * next due one looked up and stored in NextDueId and NextDueTime, where -1 means none. An input
 * refers to its text by a handle into a separate block list that owns the memory. The rest turns
 * typed start times into seconds, words the failures and fills the speed-warning forms.
 */
#include "Simulate/ScenarioInputs.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Qz_class.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"

namespace {

// How far behind its due time a waiting input may still be triggered.
constexpr int32_t kDueWindow = 10;

// The scenario texts of the game in hand; they go with it.
struct TextBlockList {
  ~TextBlockList() {
    for (HeapBlock block : blocks) HeapFreeBlock(block);
  }
  std::vector<HeapBlock> blocks;
};
constinit const GameSlot<TextBlockList> kTextBlocksSlot("scenario texts");

std::vector<HeapBlock>& TextBlocks() { return kTextBlocksSlot->blocks; }

// The inputs already reported as overdue, so that each is logged once.
// The overdue scenario inputs of the game in hand.
constinit const GameSlot<std::set<int32_t>> kReportedOverdueSlot("overdue scenario inputs");

std::set<int32_t>& ReportedOverdue() { return *kReportedOverdueSlot; }

// Handles are positions counted from 1. The entry is set to null and not erased, so the handles
// after it stay valid.
void FreeText(uint32_t handle) {
  auto& blocks = TextBlocks();
  if (handle == 0 || handle > blocks.size()) return;
  HeapFreeBlock(blocks[handle - 1]);
  blocks[handle - 1] = nullptr;
}

// Future inputs qualify too; only the past is limited. At 1000 an input due at 990 still counts
// and one due at 989 does not, while a due time of 0 never expires. The 64-bit sum keeps a due
// time near the 32-bit limit from overflowing.
bool IsCandidate(const ScenarioInput& input, int32_t now) {
  return input.State == kScenarioWaiting &&
         (input.DueTime == 0 || static_cast<int64_t>(input.DueTime) + kDueWindow >= now);
}

// The input's own text for a message; a blank without one.
std::string InputText(const ScenarioInput* input) {
  if (input == nullptr) return " ";
  int32_t size = 0;
  const void* data = HeapBlockData(ScenarioTextBlock(input->Text), &size);
  if (data == nullptr || size <= 0) return " ";
  const char* text = static_cast<const char*>(data);
  // The length is bounded by the block's size, so a text without a terminator is not read past its
  // end.
  return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

}  // namespace

namespace {
// The scenario inputs of the game in hand; their vector goes with it.
struct ScenarioInputGame {
  ~ScenarioInputGame() { HeapFreeBlock(store.Inputs); }
  ScenarioInputStore store;
};
constinit const GameSlot<ScenarioInputGame> kScenarioInputsSlot("scenario inputs");
}  // namespace

ScenarioInputStore& ScenarioInputs() { return kScenarioInputsSlot->store; }

HeapBlock ScenarioTextBlock(uint32_t handle) {
  const auto& blocks = TextBlocks();
  return handle == 0 || handle > blocks.size() ? nullptr : blocks[handle - 1];
}

// The list takes over the block, so the caller must not free it. Handle 0 means no text.
uint32_t ScenarioTextAdopt(HeapBlock block) {
  if (block == nullptr) return 0;
  TextBlocks().push_back(block);
  return static_cast<uint32_t>(TextBlocks().size());
}

// Id -1 appends under a fresh identifier; any other id replaces the record that has it. NextDueId
// and NextDueTime keep their old values until the next refresh.
int ScenarioInputPut(ScenarioInput input, int32_t id) {
  ScenarioInputStore& store = ScenarioInputs();
  qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
  if (id == -1) {
    input.Id = store.NextId++;
    input.State = kScenarioWaiting;
    inputs.Append(input);
    return kScenarioPutDone;
  }
  for (uint32_t i = 0; i < inputs.Count(); ++i) {
    ScenarioInput& existing = inputs[i];
    if (existing.Id != id) continue;
    // Only a waiting input or one in state 3 or 4 may be replaced; the others are left untouched.
    if (existing.State != kScenarioWaiting && existing.State != 3 && existing.State != 4) return kScenarioInExecution;
    // Passing the same handle again keeps the text; a different one, 0 included, frees the old
    // block.
    if (existing.Text != input.Text) FreeText(existing.Text);
    existing = input;
    existing.Id = id;
    existing.State = kScenarioWaiting;
    // The replaced input may have a new due time, so it may be reported again if that one is
    // missed too.
    ReportedOverdue().erase(id);
    return kScenarioPutDone;
  }
  return kScenarioNotInList;
}

bool ScenarioInputNextDue(ScenarioInput& out, int32_t now) {
  ScenarioInputStore& store = ScenarioInputs();
  qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
  const ScenarioInput* best = nullptr;
  for (uint32_t i = 0; i < inputs.Count(); ++i) {
    const ScenarioInput& input = inputs[i];
    // The strict comparison lets the first in the list win among equal times, and a time of 0
    // comes before the positive ones.
    if (IsCandidate(input, now) && (best == nullptr || input.DueTime < best->DueTime)) best = &input;
  }
  if (best == nullptr) return false;
  out = *best;
  return true;
}

void ScenarioInputRefreshDue() {
  ScenarioInputStore& store = ScenarioInputs();
  const int32_t now = ModelSecond();
  {
    qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
    for (uint32_t i = 0; i < inputs.Count(); ++i) {
      const ScenarioInput& input = inputs[i];
      if (input.State != kScenarioWaiting || IsCandidate(input, now)) continue;
      // The insert succeeds only the first time for an identifier, which keeps a missed input from
      // being logged every second.
      if (ReportedOverdue().insert(qz::Value(input.Id)).second)
        LogError("Вводная %d с временем %d пропущена: модельное время %d", input.Id, input.DueTime, now);
    }
  }
  ScenarioInput next{};
  if (ScenarioInputNextDue(next, now)) {
    store.NextDueId = next.Id;
    store.NextDueTime = next.DueTime;
  } else {
    store.NextDueId = -1;
    store.NextDueTime = -1;
  }
}

void ScenarioInputsClear() {
  ScenarioInputStore& store = ScenarioInputs();
  {
    qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
    inputs.Resize(0);
  }
  // Every adopted block is the store's, also one whose input never entered
  // the list.
  for (HeapBlock& block : TextBlocks()) HeapFreeBlock(block);
  TextBlocks().clear();
  store.NextDueId = 0;
  store.NextDueTime = -1;
  // Identifiers start again at 1, so the overdue set has to be emptied as well; otherwise a new
  // input 1 could be missed without a log entry.
  store.NextId = 1;
  store.Value1 = store.Value2 = 0;
  ReportedOverdue().clear();
}

int ScenarioInputCompare(const void* a, const void* b) {
  const int32_t x = static_cast<const ScenarioInput*>(a)->DueTime;
  const int32_t y = static_cast<const ScenarioInput*>(b)->DueTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Reads day, month, year, hour and minute as local time and cuts up the caller's buffer while
// doing so. Empty text, or a dash in the first token, gives 0, which means no set time.
int32_t ParseScenarioTime(char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const char* separators = ":., /\\\n";
  char* tokens[5] = {};
  char* rest = nullptr;
  for (int i = 0; i < 5; ++i) tokens[i] = strtok_r(i == 0 ? text : nullptr, separators, &rest);
  if (tokens[0] == nullptr) return 0;
  // An ampersand in the first token gives the seconds directly: "&3600" is 3600.
  if (const char* amp = std::strchr(tokens[0], '&')) return static_cast<int32_t>(std::atol(amp + 1));
  if (std::strchr(tokens[0], '-') != nullptr) return 0;
  int values[5] = {};
  for (int i = 0; i < 5; ++i) values[i] = tokens[i] ? std::atoi(tokens[i]) : 0;
  struct tm wanted {};
  wanted.tm_mday = values[0];
  wanted.tm_mon = values[1] - 1;
  // tm_year counts from 1900, so 07 becomes 107 (2007) and 95 stays 95 (1995).
  wanted.tm_year = values[2] < 30 ? 100 + values[2] : values[2];
  wanted.tm_hour = values[3];
  wanted.tm_min = values[4];
  wanted.tm_sec = 0;
  wanted.tm_isdst = 0;
  struct tm probe = wanted;
  const time_t seconds = mktime(&probe);
  struct tm back {};
  // mktime rolls impossible dates over, 31.02 into March for example, so the result is converted
  // back and must match what was typed. A missing month fails here too, since it becomes -1.
  if (seconds == static_cast<time_t>(-1) || localtime_r(&seconds, &back) == nullptr ||
      back.tm_mday != wanted.tm_mday || back.tm_mon != wanted.tm_mon || back.tm_year != wanted.tm_year ||
      back.tm_hour != wanted.tm_hour || back.tm_min != wanted.tm_min || back.tm_sec != 0 ||
      seconds < INT32_MIN || seconds > INT32_MAX)
    return kScenarioTimeInvalid;
  return static_cast<int32_t>(seconds);
}

const char* ScenarioInputErrorText(int code) {
  switch (code) {
    case 1: return "       фатальная ошибка";
    case 2: return "неправильное время начала вводной";
    case 3: return "     неправильный тип вводной";
    case 4: return " неправильные данные для вводной";
    case 5: return "      вводных нет в списке";
    case 6: return " вводная поставлена в реализацию";
    case 7: return "    вводной нет в реализации";
    case 9: return "  реализация вводной невозможна";
    default: return "       неизвестная ошибка";
  }
}

void ScenarioInputFail(int code, const ScenarioInput* input) {
  RaiseErrorFmt2("%s %s", ScenarioInputErrorText(code), InputText(input));
}

// The scenario inputs' work of a simulated second: the next due input is
// found again (the lesson's executor of the inputs triggers it).
void ScenarioInputsSecond(int32_t) { ScenarioInputRefreshDue(); }

// ---- The speed-warning forms ----

WarningForm NewWarningForm() { return WarningForm{}; }

WarningForm NewWarningSearchForm() {
  WarningForm form{};
  // Offsets 51 and 93 are not multiples of four, so the values are copied in bytewise.
  const int32_t flags = 0x100, value = 1601;
  std::memcpy(form.bytes + 51, &flags, 4);
  std::memcpy(form.bytes + 93, &value, 4);
  return form;
}

WarningTableEntry WarningTableEntryFromForm(const WarningForm& form) {
  WarningTableEntry entry{};
  std::memcpy(entry.form, form.bytes, sizeof entry.form);
  std::memcpy(&entry.firstStation, form.bytes + 0, 4);
  std::memcpy(&entry.secondStation, form.bytes + 4, 4);
  std::memcpy(&entry.value15, form.bytes + 15, 4);
  std::memcpy(&entry.value19, form.bytes + 19, 4);
  // A first station of 0 gives kind 2 whatever the second is. With a first station, the kind is 4
  // if there is a second and 1 if not.
  entry.kind = entry.firstStation == 0 ? 2 : entry.secondStation != 0 ? 4 : 1;
  return entry;
}
