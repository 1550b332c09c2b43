/*
 * Keeps a game's timed scenario inputs, fires them as model time passes, and loads them from a
 * text file or a saved game. Loading clears the store, parses the braced inputs into the list and
 * then chooses the next due one. ScenarioInputsSecond compares the current second with that stored
 * choice; firing changes the input's state, delivers its text, releases the inputs linked to it
 * and chooses again. Texts and order lists live in a separate block list to which the inputs hold
 * handles, so both must be cleared, saved and restored together.
 */
#include "Simulate/ScenarioInputs.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "Net/ClientMessages.h"
#include "Net/TeamFeature.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/window.h"
#include "qzlib/Qz_class.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"
#include "qzlib/WarningRecord.h"

namespace {

// How far behind its due time a waiting input may still be triggered.
constexpr int32_t kDueWindow = 10;

// The scenario texts of the game in hand; they go with it.
struct TextBlockList {
  ~TextBlockList() {
    for (HeapBlock block : blocks) HeapFreeBlock(block);
  }
  // A handle is a position plus one, so 0 means no block. Freed places stay as null and are not
  // reused: erasing one would shift the blocks behind it and leave their handles on the wrong
  // text.
  std::vector<HeapBlock> blocks;
};
constinit const GameSlot<TextBlockList> kTextBlocksSlot("scenario texts");

std::vector<HeapBlock>& TextBlocks() { return kTextBlocksSlot->blocks; }

// The inputs already reported as overdue, so that each is logged once.
// The overdue scenario inputs of the game in hand.
constinit const GameSlot<std::set<int32_t>> kReportedOverdueSlot("overdue scenario inputs");

std::set<int32_t>& ReportedOverdue() { return *kReportedOverdueSlot; }

// Handle 0 and handles beyond the list are ignored, so callers may pass the handle of an input
// without a text. The place is set to null so that a later lookup finds no block.
void FreeText(uint32_t handle) {
  auto& blocks = TextBlocks();
  if (handle == 0 || handle > blocks.size()) return;
  HeapFreeBlock(blocks[handle - 1]);
  blocks[handle - 1] = nullptr;
}

// A due time of 0 fits at any moment. Otherwise an input due at 100 is still taken at 110 and no
// longer at 111; one not yet due is taken too. The sum is made in 64 bits because a due time near
// the 32-bit limit would overflow.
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

uint32_t ScenarioTextAdopt(HeapBlock block) {
  if (block == nullptr) return 0;
  TextBlocks().push_back(block);
  return static_cast<uint32_t>(TextBlocks().size());
}

// With id -1 the input is appended under a fresh number; any other id replaces the record of that
// number. Unless the result is kScenarioPutDone nothing has been stored, and the blocks of the
// input passed in are still the caller's to free.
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
    if (existing.State != kScenarioWaiting && existing.State != 3 && existing.State != 4) return kScenarioInExecution;
    // A handle carried over from the old record keeps its block; freeing it would leave the new
    // record without its text.
    if (existing.Text != input.Text) FreeText(existing.Text);
    if (existing.Orders != input.Orders) FreeText(existing.Orders);
    existing = input;
    existing.Id = id;
    existing.State = kScenarioWaiting;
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
    // Strictly less keeps the first of equal times in list order; a time of 0 goes before the
    // positive ones.
    if (IsCandidate(input, now) && (best == nullptr || input.DueTime < best->DueTime)) best = &input;
  }
  if (best == nullptr) return false;
  out = *best;
  return true;
}

// Works out which input ScenarioInputsSecond will fire. The choice is stored, so this has to run
// again after the list changes, as firing and parsing do; ScenarioInputPut leaves that to its
// caller.
void ScenarioInputRefreshDue() {
  ScenarioInputStore& store = ScenarioInputs();
  const int32_t now = CurrentModelSecond();
  {
    qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
    for (uint32_t i = 0; i < inputs.Count(); ++i) {
      const ScenarioInput& input = inputs[i];
      if (input.State != kScenarioWaiting || IsCandidate(input, now)) continue;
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

// Handles start again at 1 afterwards, so an input left in the list would point to a new text.
// Input numbers restart at 1 as well, which lets "&1" in a file mean the first input stored from
// it.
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
  store.NextId = 1;
  store.Value1 = store.Value2 = 0;
  ReportedOverdue().clear();
}

int ScenarioInputCompare(const void* a, const void* b) {
  const int32_t x = static_cast<const ScenarioInput*>(a)->DueTime;
  const int32_t y = static_cast<const ScenarioInput*>(b)->DueTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Cuts the text in place, so the buffer must be writable. An empty text, or a first piece with
// "-", gives 0, and "&12" gives the number 12. Otherwise five pieces are needed: day, month, year,
// hour and minute. "05.03.24 14:30" becomes 5 March 2024, 14:30 local time.
int32_t ParseScenarioTime(char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const char* separators = ":., /\\\n";
  char* tokens[5] = {};
  char* rest = nullptr;
  for (int i = 0; i < 5; ++i) tokens[i] = strtok_r(i == 0 ? text : nullptr, separators, &rest);
  if (tokens[0] == nullptr) return 0;
  if (const char* amp = std::strchr(tokens[0], '&')) return static_cast<int32_t>(std::atol(amp + 1));
  if (std::strchr(tokens[0], '-') != nullptr) return 0;
  int values[5] = {};
  for (int i = 0; i < 5; ++i) {
    if (tokens[i] == nullptr) return kScenarioTimeInvalid;  // a piece is missing
    values[i] = std::atoi(tokens[i]);
  }
  struct tm wanted {};
  wanted.tm_mday = values[0];
  wanted.tm_mon = values[1] - 1;
  // Years below 30 fall in the 2000s: 24 gives 124, that is 2024, while 95 stays 1995. A year
  // written as 2024 would mean 3924 and is refused by the range check below.
  wanted.tm_year = values[2] < 30 ? 100 + values[2] : values[2];
  wanted.tm_hour = values[3];
  wanted.tm_min = values[4];
  wanted.tm_sec = 0;
  wanted.tm_isdst = 0;
  struct tm probe = wanted;
  const time_t seconds = mktime(&probe);
  struct tm back {};
  // mktime carries impossible dates over instead of refusing them: 31.02.23 becomes 3 March.
  // Turning the result back and comparing it with the wanted fields catches this. The range check
  // keeps the cast to 32 bits exact.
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

// The scenario inputs' work of a simulated second: one due input fires.
void ScenarioInputsSecond(int32_t second) {
  const ScenarioInputStore& store = ScenarioInputs();
  // At most one input fires in a call. Firing chooses the next one, so inputs due at the same
  // second go out on successive calls.
  if (store.NextDueTime != -1 && second >= store.NextDueTime) ScenarioInputFire(store.NextDueId);
}

namespace {

ScenarioInput* FindInput(qz_VectorOf<ScenarioInput>& inputs, int32_t id) {
  for (uint32_t i = 0; i < inputs.Count(); ++i)
    if (inputs[i].Id == id) return &inputs[i];
  return nullptr;
}

// The inputs that wait for `id` become due at `now`: the input they follow
// has fired.
void ReleaseFollowers(int32_t id, int32_t now) {
  // Link goes back to 0 because ScenarioInputFire refuses an input whose Link is 1 or more. The
  // caller must refresh the due choice afterwards, or the released inputs would go unnoticed.
  qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
  for (uint32_t i = 0; i < inputs.Count(); ++i) {
    ScenarioInput& input = inputs[i];
    if (input.Link != id) continue;
    input.Link = 0;
    input.DueTime = now;
  }
}

// The input's text without its line feed and carriage return ending.
std::string MessageText(uint32_t handle) {
  int32_t size = 0;
  const void* data = HeapBlockData(ScenarioTextBlock(handle), &size);
  if (data == nullptr || size <= 0) return {};
  std::string text(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), static_cast<size_t>(size)));
  if (text.ends_with("\n\r")) text.resize(text.size() - 2);
  return text;
}

constexpr const char* kFiredCaption = "Сработала вводная";

void ShowFiredText(const std::string& text) {
  // Nobody would close a box of an unattended run: the trace keeps it.
  if (IsUnattendedRun()) {
    DebugTrace().PrintFmt("%s: %s", kFiredCaption, text.c_str());
    return;
  }
  // After the step, outside the model lock: the box waits for its reader.
  wl::PostCall([text] { ShowTimedMessageBox(text.c_str(), kFiredCaption, wl::MB_TOPMOST | wl::MB_ICONEXCLAMATION); });
}

}  // namespace

// Sets the state and, for kScenarioDone, also delivers the text. The handle and the station are
// copied out first, so that the list is not held open while messages go out. A station without a
// code gets no message, yet the result is still 0 and ScenarioInputFire counts the input as done.
int ScenarioInputSetState(int32_t id, uint8_t state) {
  uint32_t text = 0;
  int32_t station = 0;
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    ScenarioInput* input = FindInput(inputs, id);
    if (input == nullptr) return kScenarioNotInList;
    input->State = state;
    text = input->Text;
    station = input->Station;
  }
  if (state != kScenarioDone) return 0;
  const std::string message = MessageText(text);
  const int32_t code = StationCodeByIndex(station);
  if (code == 0) return 0;
  const Exchange mode = ExchangeMode();
  // The pupils who view the station read it as a text block captioned as
  // the teacher's box; the teacher sees it in any case.
  if (mode == Exchange::Server) SendTextBlockToClientsWithRights(message, kFiredCaption, code, 0x01);
  if (mode != Exchange::Pupil) ShowFiredText(message);
  return 0;
}

int ScenarioInputFire(int32_t id) {
  int result = 0;
  ScenarioInput input{};
  bool found = false;
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    if (const ScenarioInput* at = FindInput(inputs, id)) {
      input = *at;
      found = true;
    }
  }
  // An input that still waits for another (Link of 1 or more) is refused as if it were not in the
  // list. A Link of -1 only marks an input that others follow and does not hold it back.
  if (!found || input.Link >= 1) {
    result = kScenarioNotInList;
  } else if (input.State != kScenarioWaiting && input.State != kScenarioAgain) {
    result = kScenarioInExecution;
  } else {
    ScenarioInputSetState(id, kScenarioFiring);
    if (input.Kind != kScenarioKindText) SystemFailureAt("", "Vel\\Vvodn\\Time_vv", __LINE__);
    // Without a text or a station the input ends as kScenarioFailed. Setting kScenarioDone is the
    // last condition because that call already sends the message.
    if (input.Text != 0 && input.Station != 0 && input.Id != -1 && ScenarioInputSetState(id, kScenarioDone) == 0) {
      result = kScenarioPutDone;
    } else {
      ScenarioInputSetState(id, kScenarioFailed);
      result = kScenarioImpossible;
    }
    // Followers are released after a failure too; otherwise one failed input would hold up the
    // chain behind it.
    ReleaseFollowers(id, CurrentModelSecond());
  }
  // Runs for a refused input as well, so that ScenarioInputsSecond does not keep trying an
  // outdated choice.
  ScenarioInputRefreshDue();
  return result;
}

// ---- The saved game ----

namespace {

// The fields written take 20 bytes (four of 4 and two of 2), and 27 zeros fill the rest. Saving
// and restoring must agree on this.
constexpr size_t kGlobalRecordSize = 47;
constexpr const char* kInputsTag = "Блок неисправностей";
constexpr const char* kInputTag = "Вводная";
constexpr const char* kOrdersTag = "Orders";
constexpr const char* kTextTag = "Comment";

// The closing zero is written and compared too, so a tag cannot match the beginning of a longer
// one.
void WriteSavedTag(qz::ByteWriter& out, const char* name) { out.Bytes(name, std::strlen(name) + 1); }

bool ReadSavedTag(qz::ByteReader& in, const char* name) {
  const size_t size = std::strlen(name) + 1;
  if (in.View(size) == std::string_view(name, size)) return true;
  in.Fail();
  return false;
}

// A named block: the tag, the byte count and the bytes of the store's block
// (none for handle 0).
void WriteSavedBlock(qz::ByteWriter& out, const char* name, uint32_t handle) {
  WriteSavedTag(out, name);
  int32_t size = 0;
  const void* data = HeapBlockData(ScenarioTextBlock(handle), &size);
  const uint32_t n = data != nullptr && size > 0 ? static_cast<uint32_t>(size) : 0;
  out.U32(n);
  out.Bytes(data, n);
}

// The block read back and adopted by the store; a count of 0 gives handle 0.
bool ReadSavedBlock(qz::ByteReader& in, const char* name, uint32_t& handle) {
  handle = 0;
  if (!ReadSavedTag(in, name)) return false;
  const uint32_t n = in.U32();
  // The count is checked against the bytes left before memory is taken, so a damaged count cannot
  // ask for a huge block.
  if (!in.ok() || !in.Has(n)) {
    in.Fail();
    return false;
  }
  if (n == 0) return true;
  HeapBlock block = HeapAllocBlock(n);
  in.Bytes(HeapBlockData(block), n);
  handle = ScenarioTextAdopt(block);
  return true;
}

}  // namespace

// Each input goes out as its raw record, then its orders, then its text, the order in which the
// restore reads them. A change to the layout of ScenarioInput therefore changes the saved format.
std::string ScenarioInputsSaveBlock() {
  const ScenarioInputStore& store = ScenarioInputs();
  qz::ByteWriter out;
  out.I32(store.NextDueId);
  out.I32(store.NextDueTime);
  out.I32(store.NextId);
  out.U32(0);  // the reference to the list
  out.I16(store.Value1);
  out.I16(store.Value2);
  out.Zeros(kGlobalRecordSize - 20);
  WriteSavedTag(out, kInputsTag);
  qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
  out.U32(inputs.Count());
  for (uint32_t i = 0; i < inputs.Count(); ++i) {
    ScenarioInput input = inputs[i];
    WriteSavedTag(out, kInputTag);
    const uint32_t orders = input.Orders, text = input.Text;
    // Handles mean something only in the running store; the restore adopts the blocks anew and
    // fills in fresh ones.
    input.Orders = 0;
    input.Text = 0;
    out.Bytes(&input, sizeof input);
    WriteSavedBlock(out, kOrdersTag, orders);
    WriteSavedBlock(out, kTextTag, text);
  }
  return out.Take();
}

// The store is cleared before the block is checked. After a false result the earlier inputs are
// gone, and those read before the error may already be in the list.
bool ScenarioInputsRestoreBlock(std::string_view block, std::string& error) {
  ScenarioInputsClear();
  ScenarioInputStore& store = ScenarioInputs();
  qz::ByteReader in(block);
  const int32_t nextDueId = in.I32(), nextDueTime = in.I32(), nextId = in.I32();
  in.Skip(4);
  const int16_t value1 = in.I16(), value2 = in.I16();
  in.Skip(kGlobalRecordSize - 20);
  const uint32_t count = ReadSavedTag(in, kInputsTag) ? in.U32() : 0;
  // The fewest bytes an input can take: three tags with their zeros, the record and two counts of
  // 0. A count that cannot fit in the remaining bytes is refused before the loop starts.
  constexpr size_t kLeast = sizeof("Вводная") + sizeof(ScenarioInput) + sizeof("Orders") + 4 + sizeof("Comment") + 4;
  if (!in.ok() || !in.HasElements(count, kLeast)) {
    error = "вводные: блок повреждён";
    return false;
  }
  store.NextDueId = nextDueId;
  store.NextDueTime = nextDueTime;
  store.NextId = nextId;
  store.Value1 = value1;
  store.Value2 = value2;
  qz_VectorOf<ScenarioInput> inputs(&store.Inputs);
  for (uint32_t i = 0; i < count; ++i) {
    ReadSavedTag(in, kInputTag);
    ScenarioInput input = in.Record<ScenarioInput>();
    uint32_t orders = 0, text = 0;
    if (!ReadSavedBlock(in, kOrdersTag, orders) || !ReadSavedBlock(in, kTextTag, text) || !in.ok()) {
      error = "вводные: блок повреждён";
      return false;
    }
    // Firing an input of another kind is an impossible state of the store.
    if (input.Kind != kScenarioKindText || input.State > kScenarioFailed) {
      error = "вводные: неизвестный вид или состояние вводной";
      return false;
    }
    input.Orders = orders;
    input.Text = text;
    inputs.Append(input);
  }
  if (!in.AtEnd()) {
    error = "вводные: лишние байты в блоке";
    return false;
  }
  return true;
}

// ---- Loading ----

namespace {

// The start field's work buffer holds 28 characters and its zero; the list
// behind an input 255.
constexpr size_t kStartFieldLimit = 28;
constexpr size_t kListLimit = 255;
constexpr size_t kShownInputLimit = 511;
constexpr int32_t kForAYear = 31536000;
// The same set as in ParseScenarioTime. The two must stay equal, or the test for "&" would look at
// another first piece than the parser does.
constexpr const char* kStartSeparators = ":., /\\\n";

// The file's own errors, with texts of its own (the shared table has the
// scenario phrases' texts at these codes): 700 the file's structure, 701 a
// field longer than its limit, 702..704 an input's codes 2..4.
ParseError InputError(int32_t code, bool showLine, std::string detail = {}) {
  ParseError e = ParseErrorWithText(code, std::move(detail), showLine);
  if (code == 700)
    e.text = "Нарушена структура файла вводных";
  else if (code == 701)
    e.text = "Слишком длинное поле вводной";
  else
    e.text = ScenarioInputErrorText(code - 700);
  return e;
}

// A number as atoi reads it (blanks, a sign, digits, the rest ignored; none
// is 0), except that a value beyond 32 bits is refused.
bool FieldNumber(std::string_view text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  if (begin < end && *begin == '+') ++begin;
  out = 0;
  const auto [stop, ec] = std::from_chars(begin, end, out);
  if (ec == std::errc::result_out_of_range) return false;
  if (ec != std::errc()) out = 0;
  return true;
}

// A heap block handed to the store; its handle.
uint32_t AdoptBytes(const void* bytes, size_t size) {
  HeapBlock block = HeapAllocBlock(static_cast<int32_t>(size));
  if (block == nullptr) throw InputError(700, false);
  std::memcpy(HeapBlockData(block), bytes, size);
  return ScenarioTextAdopt(block);
}

// Frees the blocks of an input that is not stored after all.
struct PendingBlocks {
  // Covers an exception between adopting the text and storing the input, such as a failed
  // allocation for the orders.
  ~PendingBlocks() {
    if (!kept) {
      FreeText(text);
      FreeText(orders);
    }
  }
  uint32_t text = 0, orders = 0;
  bool kept = false;
};

// One input's text, its list behind it: parsed and stored, or a ParseError.
void AddParsedInput(std::string_view body, const std::vector<int32_t>& orders) {
  ScenarioInput input{};
  input.Kind = kScenarioKindText;
  // The form is start, duration, kind, station and a text in brackets: "05.03.24
  // 14:30,10,ТКС,7[Текст]" gives 14:30 on 5 March 2024, 600 seconds, station 7 and the text.
  const size_t comma = body.find(',');
  const std::string_view startField = body.substr(0, comma);
  if (startField.size() > kStartFieldLimit) throw InputError(701, true);
  std::string start(startField);
  // The "&" is looked for before ParseScenarioTime cuts the string; the number it returns does not
  // tell whether it came from "&5" or from a date.
  const size_t tokenAt = start.find_first_not_of(kStartSeparators);
  const bool afterAnother = tokenAt != std::string::npos &&
                            start.substr(tokenAt, start.find_first_of(kStartSeparators, tokenAt) - tokenAt).find('&') !=
                                std::string::npos;
  input.DueTime = ParseScenarioTime(start.data());
  if (input.DueTime == kScenarioTimeInvalid) throw InputError(702, true);
  int32_t follows = 0;
  if (afterAnother && input.DueTime >= 1 && input.DueTime <= 999) {
    follows = input.DueTime;
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    // The input followed must be stored already, so it has to stand earlier in the file. A refused
    // input takes no number, so the numbers count stored inputs only.
    if (FindInput(inputs, follows) == nullptr) throw InputError(702, true);
    input.Link = follows;
    input.DueTime = kScenarioAfterAnother;
  }

  // The blanks and line breaks before the text do not count.
  std::string rest;
  const std::string_view tail = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 1);
  const size_t open = tail.find('[');
  for (char c : tail.substr(0, open))
    if (c != ' ' && c != '\r' && c != '\n') rest += c;
  // Marks where the part before the bracket ends. The view of that part is made only after the
  // bracketed text is appended, as appending may move the string's memory.
  const size_t headSize = rest.size();
  if (open != std::string_view::npos) rest += tail.substr(open);
  const std::string_view head = std::string_view(rest).substr(0, headSize);

  const size_t kindAt = head.find(',');
  const std::string_view duration = head.substr(0, kindAt);
  const std::string_view afterDuration = kindAt == std::string_view::npos ? std::string_view() : head.substr(kindAt + 1);
  const size_t stationAt = afterDuration.find(',');
  const std::string_view kind = afterDuration.substr(0, stationAt);
  const std::string_view station =
      stationAt == std::string_view::npos ? std::string_view() : afterDuration.substr(stationAt + 1);
  if (duration == "-") {
    input.Duration = 0;
  } else if (duration == "*") {
    input.Duration = kForAYear;
  } else {
    int32_t minutes = 0;
    // 35791394 minutes is the most that fits: times 60 it gives 2147483640, and one minute more
    // would overflow.
    if (!FieldNumber(duration, minutes) || minutes > INT32_MAX / 60 || minutes < INT32_MIN / 60)
      throw InputError(704, true);
    input.Duration = minutes * 60;
  }
  if (kind != "ТКС") throw InputError(703, true);
  if (!FieldNumber(station, input.Station)) throw InputError(704, true);

  PendingBlocks blocks;
  if (open != std::string_view::npos) {
    const std::string_view bracketed = std::string_view(rest).substr(headSize + 1);
    const size_t close = bracketed.find(']');
    if (close == std::string_view::npos || close == 0) throw InputError(704, true);
    std::string text(bracketed.substr(0, close));
    // A line break "\r\n" becomes a blank and "\n", which leaves the ending added below as the
    // only carriage return.
    for (char& c : text)
      if (c == '\r') c = ' ';
    // A single character counts as no text and the handle stays 0. Otherwise the closing zero is
    // stored as well, hence the size plus one.
    if (text.size() > 1) {
      text += "\n\r";
      blocks.text = AdoptBytes(text.c_str(), text.size() + 1);
    }
  }
  if (!orders.empty()) blocks.orders = AdoptBytes(orders.data(), orders.size() * sizeof(int32_t));
  input.Text = blocks.text;
  input.Orders = blocks.orders;
  if (ScenarioInputPut(input, -1) != kScenarioPutDone) throw InputError(700, true);
  blocks.kept = true;
  if (follows != 0) {
    // The input followed: marked, unless it waits for another one itself.
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    ScenarioInput* first = FindInput(inputs, follows);
    if (first->Link == 0) first->Link = -1;
  }
}

// The list "<n n ...>" behind an input, before the next "{": its numbers
// and the position behind its ">"; none without such a pair.
size_t ReadOrders(std::string_view text, size_t from, std::vector<int32_t>& orders, bool& tooLong) {
  orders.clear();
  tooLong = false;
  const size_t next = text.find('{', from);
  const size_t lt = text.find('<', from);
  if (lt == std::string_view::npos || lt > next) return from;
  const size_t gt = text.find('>', lt + 1);
  if (gt == std::string_view::npos || gt > next) return from;
  const std::string_view list = text.substr(lt + 1, gt - lt - 1);
  if (list.size() > kListLimit) {
    tooLong = true;
    return gt + 1;
  }
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find(' ', at), list.size());
    // Repeated blanks give empty pieces, which are passed over: "3  12" yields 3 and 12.
    if (end > at) {
      int32_t value = 0;
      if (!FieldNumber(list.substr(at, end - at), value)) tooLong = true;
      orders.push_back(value);
    }
    at = end + 1;
  }
  return gt + 1;
}

}  // namespace

// Adds to whatever the store holds; ScenarioInputsLoad clears it first. A faulty input is reported
// and left out, and reading goes on with the next.
std::vector<ScenarioLoadError> ScenarioInputsParse(std::string_view text) {
  std::vector<ScenarioLoadError> errors;
  int line = 1;
  size_t counted = 0;
  // Counts forward from the last position asked for, so the text is not reread for each error.
  // Reports must therefore come in ascending positions, as the loop makes them.
  auto lineAt = [&](size_t pos) {
    for (; counted < pos; ++counted)
      if (text[counted] == '\n') ++line;
    return line;
  };
  auto report = [&](ParseError e, size_t pos, std::string_view input) {
    e.line = lineAt(pos);
    errors.push_back({e, std::string(input.substr(0, kShownInputLimit))});
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
      continue;
    }
    if (c == '}') report(InputError(700, false, "}"), i, {});
    if (c != '{') {
      ++i;
      continue;
    }
    const size_t open = i;
    const size_t close = text.find_first_of("{}", open + 1);
    if (close == std::string_view::npos || text[close] == '{') {
      // The input never ends: it is left out, a "{" opens the next one.
      report(InputError(700, false, "{"), open, {});
      i = close == std::string_view::npos ? text.size() : close;
      continue;
    }
    const std::string_view body = text.substr(open + 1, close - open - 1);
    std::vector<int32_t> orders;
    bool listTooLong = false;
    // Read before the body is checked, so that the list of a refused input is passed over too.
    i = ReadOrders(text, close + 1, orders, listTooLong);
    if (body.empty()) {
      report(InputError(700, false, "{}"), open, {});
      continue;
    }
    try {
      if (listTooLong) throw InputError(701, true);
      AddParsedInput(body, orders);
    } catch (const ParseError& e) {
      report(e, open, body);
    }
  }
  ScenarioInputRefreshDue();
  qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
  // The next due input is remembered by its number, not its place, so sorting after the refresh
  // does not disturb it.
  inputs.Sort(&ScenarioInputCompare);
  return errors;
}

std::string ScenarioLoadErrorText(const std::string& file, const ScenarioLoadError& e) {
  std::string text = "\"" + file + "\" строка " + std::to_string(e.error.line) + ": " + e.error.text;
  if (!e.error.detail.empty()) text += " (" + e.error.detail + ")";
  if (!e.input.empty()) text += "\n" + e.input;
  return text;
}

void ScenarioInputsLoad() {
  // Comes before the early returns, so that a pupil, or a game without an inputs file, starts with
  // an empty list.
  ScenarioInputsClear();
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Local && mode != Exchange::Server) return;
  if (ProfileFilePath().empty()) return;
  char path[129] = {};
  ProfileReadPath("вводные", "файл_вводные", "", path, sizeof path, false);
  if (path[0] == '\0') return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<ScenarioLoadError> errors = ScenarioInputsParse(text);
  int32_t count = 0;
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    count = static_cast<int32_t>(inputs.Count());
  }
  DebugTrace().PrintFmt("Вводные \"%s\": вводных %d, ошибок %d", path, static_cast<int>(count),
                        static_cast<int>(errors.size()));
  if (errors.empty()) return;
  std::string box;
  // Each error gets its own log line, while the box collects them all, parted by empty lines.
  for (const ScenarioLoadError& e : errors) {
    const std::string message = ScenarioLoadErrorText(path, e);
    LogError("%s", message.c_str());
    if (!box.empty()) box += "\n\n";
    box += message;
  }
  // Shown once the loading is over, never inside the tick.
  if (!IsUnattendedRun())
    wl::PostCall([box] { ShowTimedMessageBox(box.c_str(), "Вводные", wl::MB_TOPMOST | wl::MB_ICONEXCLAMATION); });
}

// ---- The speed-warning forms ----

WarningForm NewWarningForm() { return WarningForm{}; }

// The forms are the bytes of the warnings' record and entry (one layout).
static_assert(sizeof(WarningForm) == sizeof(WarningRecord) && sizeof(WarningTableEntry) == sizeof(WarningEntry));

// The form holds plain bytes, so the fresh record is copied in whole; the size check above makes
// sure that it fits.
WarningForm NewWarningSearchForm() {
  const WarningRecord record = FreshWarningRecord();
  WarningForm form;
  std::memcpy(form.bytes, &record, sizeof form.bytes);
  return form;
}

// The bytes are copied into a true record because C++ does not allow reading them in place as
// another type; the result goes back the same way.
WarningTableEntry WarningTableEntryFromForm(const WarningForm& form) {
  WarningRecord record;
  std::memcpy(&record, form.bytes, sizeof record);
  const WarningEntry made = MakeWarningEntry(record);
  WarningTableEntry entry;
  std::memcpy(&entry, &made, sizeof entry);
  return entry;
}
