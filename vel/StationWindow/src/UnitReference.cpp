// The unit reference text and the window of reference lines that shows it.
//
// The record comes by address from procedure 25 or by number from the
// store; the consist from procedures 26/27 (the counts) and 3/4 (the
// items), the movement state from procedure 86, each locally or from the
// server. Language texts used as formats are checked against their
// arguments; one that does not match gives way to a fixed format.
#include "StationWindow/UnitReference.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Info/TextHelpers.h"
#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/ConsistItem.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

// Builds a text that describes one rolling unit and shows it in a list window. UnitReferenceText
// finds the unit's record by address or by number, then joins the heading, the movement line, the
// consist lines and, with debugging on, the model's own motion text. ShowUnitReference checks the
// settings, makes the text and gives the block to a new window. The window owns the block until
// SetupWindow passes it to ShowTextBlock. The voice callbacks are shared by the windows and are
// called when one opens and when it closes.
constexpr size_t kMarkerLimit = 13;
constexpr int32_t kInfoPartSize = static_cast<int32_t>(sizeof(UnitInfoPart));
constexpr int32_t kMotionTextSize = 1000;

// Either callback may be null, so each is tested before its call.
ReferenceVoice g_voice;

std::string Narrow(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

// The language text `id` as a format of `signature`, else `fixed`.
const char* Format(uint32_t id, const char* signature, const char* fixed) {
  // The signature is registered before the text is fetched. A null or empty text gives `fixed`, so
  // callers never get a null format.
  RegisterResourceFormat(id, signature);
  const char* text = ResourceText(id).narrow;
  return text != nullptr && text[0] != '\0' ? text : fixed;
}

// Only rpc::CallError is turned into the fallback; other exceptions pass through. With a fallback
// of 0 the callers treat a failed call like a refusal by the model.
template <typename F, typename R>
R Ask(F call, R fallback) {
  try {
    return call();
  } catch (const rpc::CallError&) {
    return fallback;
  }
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Record fields may be filled to the last byte without a terminating zero.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

uint32_t KindTextId(int kind) {
  switch (kind) {
    case 0:
    case 8: return kTextUnitRefTrain;
    case 9: return kTextRadioRecoveryTrain;
    case 2: return kTextUnitRefShunting;
    case 3: return kTextInfoWagons;
    case 4: return kTextUnitRefLocomotive;
    default: return kTextUnitRefOther;
  }
}

// The unit's number text: the locomotive numbers of its snapshot for the
// kinds 1, 7 and 9, else its number.
std::string NumberText(const recstore::PeRec& record, recstore::DbAddr address) {
  const int kind = static_cast<uint8_t>(record.TIP_PE);
  // For these kinds a snapshot that cannot be fetched gives an empty text, not the number. The
  // number is used only when there is no address to ask by.
  if ((kind == 1 || kind == 7 || kind == 9) && address != 0) {
    if (std::unique_ptr<UnitSnapshot> snapshot = FetchUnitSnapshot(static_cast<int32_t>(address)))
      return snapshot->KindText(false);
    return {};
  }
  return std::to_string(record.NOMER_PE);
}

// The consist lines: the items of the unit, as many as the model has.
std::string ConsistLines(int32_t unit, bool byAddress) {
  std::vector<char> info(static_cast<size_t>(kInfoPartSize), '\0');
  UnitInfoPart part;
  PeInfoRecordClear(part);
  // The cleared part goes into the buffer before the call, whose result is not looked at: if the
  // call fails without writing, the counts below are the cleared ones.
  std::memcpy(info.data(), &part, sizeof part);
  Ask([&] {
    return byAddress ? model::rpcgetPeInfoAt(unit, kInfoPartSize, info.data())
                     : model::rpcgetPeInfo(unit, kInfoPartSize, info.data());
  }, 0);
  std::memcpy(&part, info.data(), sizeof part);
  // Summed in 64 bits so that the check below sees the true total. It guarantees that the byte
  // size of the list fits the 32-bit `size`.
  int64_t n = part.wagons;
  for (const LocomotiveGroup& g : part.groups) n += g.count;
  if (n <= 0 || n > INT32_MAX / static_cast<int64_t>(sizeof(ConsistItem))) return {};
  // The joints between the members make more items than members: a list
  // that did not fit is asked again at the size the model gave.
  std::vector<ConsistItem> items(static_cast<size_t>(n));
  int32_t size = 0;
  // `size` goes in as the room and comes back as what the model has. With 5 members that make 8
  // items, the first pass has room for 5, the list grows to 8, and the second pass fetches them
  // all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::fill(items.begin(), items.end(), ConsistItem{});
    size = static_cast<int32_t>(items.size() * sizeof(ConsistItem));
    const int32_t room = size;
    const int32_t answer = Ask([&] {
      char* buffer = reinterpret_cast<char*>(items.data());
      return byAddress ? model::rpcgetPeTrainInfoAt(unit, &size, buffer) : model::rpcgetPeTrainInfo(unit, &size, buffer);
    }, 0);
    // Without an answer the heading of the consist is left out too.
    if (answer == 0) return {};
    if (size <= room) break;
    items.resize(static_cast<size_t>(size) / sizeof(ConsistItem));
  }
  if (size <= 0) return {};
  std::string text = Narrow(kTextUnitRefConsist);
  // The consist may change between the two passes, so neither the list's length nor the model's
  // size is taken alone: the smaller one limits the reading.
  const size_t listed = std::min(items.size(), static_cast<size_t>(size) / sizeof(ConsistItem));
  for (size_t i = 0; i < listed; ++i) {
    const ConsistItem item = items[i];
    // An item of nonzero kind is listed with its place in the list and its number filled up to
    // eight digits, 1234567 as 01234567.
    if (item.kind != 0)
      text += StringPrintf("%3d  %08ld\n", static_cast<int>(i), static_cast<long>(item.unitNumber));
    else
      text += StringPrintf(Format(kTextUnitRefLocomotiveLine, "d", "     %d\n"), static_cast<int>(item.unitNumber));
  }
  return text;
}

// The block holds the text without a terminating zero, so a reader must go by the block's size, as
// SetupWindow does.
HeapBlock TextBlock(const std::string& text) {
  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(text.size()));
  if (block == nullptr) return nullptr;
  std::memcpy(HeapBlockData(block), text.data(), text.size());
  return block;
}

}  // namespace

// The caller owns the returned block. It is null when the marker is longer than kMarkerLimit, when
// its length is negative, or when the allocation fails. A unit that is not found still gives a
// block, with a text saying so.
HeapBlock UnitReferenceText(int32_t unit, int32_t markerLength, const char* marker) {
  if (markerLength < 0 || static_cast<size_t>(markerLength) > kMarkerLimit) return nullptr;
  const std::string given = marker != nullptr ? FieldText(marker, static_cast<size_t>(markerLength)) : std::string();
  const std::string trimmed = Trimmed(given);
  // A marker whose first nonblank character is @ makes `unit` a record address: " @" with 500
  // reads the record at 500, an empty marker looks for number 500. Unit 0 is never taken as an
  // address.
  const bool byAddress = !trimmed.empty() && trimmed[0] == '@' && unit != 0;

  recstore::PeRec record{};
  recstore::DbAddr address = 0;
  bool found = false;
  if (byAddress) {
    std::vector<char> buffer(sizeof record, '\0');
    found = Ask([&] { return model::rpcgetDbPeRecord(unit, static_cast<int32_t>(buffer.size()), buffer.data()); }, 0) != 0;
    if (found) std::memcpy(&record, buffer.data(), sizeof record);
    address = static_cast<recstore::DbAddr>(unit);
  } else {
    CPe view;
    found = view.FindByNumber(unit);
    if (found) {
      std::memcpy(&record, &view.Record(), sizeof record);
      // NumberText needs the address to fetch a snapshot, so the search by number has to supply it
      // as well.
      address = view.address;
    }
  }

  std::string text;
  if (!found) {
    text = Narrow(kTextUnitRefNotFound);
  } else {
    const int kind = static_cast<uint8_t>(record.TIP_PE);
    const int32_t number = record.NOMER_PE;
    const uint8_t marks = static_cast<uint8_t>(record.LITER_PE[0]);
    text = Narrow(KindTextId(kind)) + " ";
    if (number != 0) {
      text += NumberText(record, address);
      if (marks != 0) {
        std::string letters;
        FormatTrainMarks(letters, marks);
        text += letters;
      }
    } else {
      text += Narrow(kTextUnitUnnumbered);
    }
    if (number > 0 && (kind == 0 || kind == 8 || kind == 10)) {
      // Trailing blanks are cut before BlanksToDashes, so the field's padding does not reach it.
      std::string index = FieldText(record.INDEX_PE, sizeof record.INDEX_PE);
      while (!index.empty() && index.back() == ' ') index.pop_back();
      text += " <" + BlanksToDashes(index) + ">";
    }
    text += "\n";
    const std::string markText = UnpackMarkedText(record.LITER_PE);
    if ((marks & 8) != 0 && !markText.empty())
      text += StringPrintf(Format(kTextUnitRefMark, "s", "%s\n"), markText.c_str());
    text += StringPrintf(Format(kTextUnitRefMotion, "d d d", "%d %d %d\n"), PeSpeedAt(record, SimSecond()),
                         static_cast<int>(record.LEN_PE), static_cast<int>(record.MASSA_PE));
    text += ConsistLines(unit, byAddress);
  }
  // This part does not depend on `found`: the model is asked for its text even when no record was
  // found.
  if (ProfileReadBool("настройка", "отладка", false)) {
    std::vector<char> motion(static_cast<size_t>(kMotionTextSize), '\0');
    int32_t size = kMotionTextSize;
    if (Ask([&] { return model::rpcgetPeInfoText(unit, &size, motion.data()); }, 0) != 0)
      text += FieldText(motion.data(), motion.size());
  }
  text += "\n\r";
  return TextBlock(text);
}

// Opens nothing unless debugging is on or the program runs in control mode outside the simulator.
// A marker too long for UnitReferenceText also ends here without a window.
void ShowUnitReference(wl::TWindow* parent, int32_t unit, const std::string& marker) {
  char mode[64] = {};
  ProfileReadString("настройка", "Режим", "", mode, sizeof mode);
  const bool control = !IsSimulatorMode() && std::strcmp(mode, "управление") == 0;
  if (!control && !ProfileReadBool("настройка", "отладка", false)) return;
  HeapBlock block = UnitReferenceText(unit, static_cast<int32_t>(marker.size()), marker.c_str());
  if (block == nullptr) return;
  auto* window = new ZPoluPolnSpPe(parent, block);
  if (!window->Create()) {
    // The destructor frees the block if the window still holds it.
    delete window;
    return;
  }
  window->Show(wl::SW_SHOW);
}

ZPoluPolnSpPe::ZPoluPolnSpPe(wl::TWindow* parent, HeapBlock block, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), block_(block) {
  list_ = new wl::TListBox(this, kUnitReferenceList);
}

ZPoluPolnSpPe::~ZPoluPolnSpPe() {
  // Not null only when SetupWindow has not passed the block on.
  if (block_ != nullptr) HeapFreeBlock(block_);
  StopVoice();
}

void ZPoluPolnSpPe::Destroy(int retVal) {
  StopVoice();
  TRpcDialog::Destroy(retVal);
}

// Both Destroy and the destructor come here; the flag keeps the stop callback to one call per
// window.
void ZPoluPolnSpPe::StopVoice() {
  if (stopped_) return;
  stopped_ = true;
  if (g_voice.stop != nullptr) g_voice.stop();
}

void ZPoluPolnSpPe::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The first line's second word: the unit's number, spoken when it has at
  // most four digits.
  int32_t size = 0;
  // The number has to be read before ShowTextBlock gets the block, since the window gives it up
  // there.
  const char* data = block_ != nullptr ? static_cast<const char*>(HeapBlockData(block_, &size)) : nullptr;
  const std::string first = data != nullptr ? std::string(data, strnlen(data, static_cast<size_t>(std::max(size, 0)))) : "";
  const std::string line = first.substr(0, first.find('\n'));
  const size_t start = line.find_first_not_of(' ', line.find(' ') == std::string::npos ? line.size() : line.find(' '));
  int number = 0;
  if (start != std::string::npos) {
    // When no blank follows the word, the count becomes huge and substr takes the rest of the
    // line.
    const std::string word = line.substr(start, line.find(' ', start) - start);
    const size_t digits = std::min(word.find_first_not_of("0123456789"), word.size());
    // Only leading digits count: "2045A" gives 2045, while "12345" stays silent. Four digits at
    // most also keep std::stoi within range.
    if (digits > 0 && digits <= 4) number = std::stoi(word.substr(0, digits));
  }
  ShowTextBlock(block_, kTextListBox, list_);
  // Without this the destructor would free a block that is no longer the window's.
  block_ = nullptr;
  KeepOnScreen();
  if (number > 0 && g_voice.announce != nullptr) g_voice.announce(number);
}

// Windows already open use the new callbacks too, as they read g_voice at the moment of the call.
void SetReferenceVoice(ReferenceVoice voice) { g_voice = voice; }
