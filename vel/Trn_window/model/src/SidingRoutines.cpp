// The model interface's routines of the siding registry and the siding
// operators. The texts a caller sends are read within their bounds.
#include <cstdint>
#include <cstring>
#include <string>

#include "Simulate/TQueueQuery.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"

namespace {

// The longest key or participant name a caller's text is read to.
constexpr size_t kTextBound = 1024;

std::string Bounded(const char* text) { return text ? std::string(text, strnlen(text, kTextBound)) : std::string(); }

SidingOperatorRecord Record(const char* participant, const char* siding, int32_t kind) {
  return SidingOperatorRecord{Bounded(participant), Bounded(siding), kind};
}

}  // namespace

int32_t rpcshipSetState(const char* siding, int32_t value) {
  TDescrShipYard* yard = FindShipYardByName(Bounded(siding), false);
  if (!yard) return 0;
  if (value == 0 || value == 1) {
    SetCompletionNotice(*yard, value == 1);
    TQueueQuery::Instance().Add(
        1, [](TQueueValue y) { SendSidingMessage(reinterpret_cast<const TDescrShipYard*>(y), 2, 0); },
        reinterpret_cast<TQueueValue>(yard), 1);
  }
  return yard->completionNotice ? 1 : 0;
}

int32_t rpcgetCommonInfo(const char* siding, int32_t* size, char* buffer) {
  const TDescrShipYard* yard = FindShipYardByName(Bounded(siding), false);
  if (!yard || !size) return 0;
  const std::string text = yard->CommonInfoText();
  const int32_t needed = static_cast<int32_t>(text.size()) + 1;
  if (!buffer || *size < needed) {
    *size = needed;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  *size = needed;
  return 1;
}

// The journal's entry at an index (in number order), or none.
static const PNPmagazin::Entry* JournalEntry(const char* siding, int32_t index) {
  const TDescrShipYard* yard = FindShipYardByName(Bounded(siding), false);
  if (!yard || index < 0 || static_cast<size_t>(index) >= yard->entries.size()) return nullptr;
  return &yard->entries[static_cast<size_t>(index)];
}

// The sizes of a journal entry: its text with the terminator (the answer)
// and its wagon text without it; 0 and 0 for no entry.
int32_t rpcshipGetFrontTextSize(const char* siding, int32_t index, int32_t* wagonsSize) {
  *wagonsSize = 0;
  const PNPmagazin::Entry* entry = JournalEntry(siding, index);
  if (!entry) return 0;
  *wagonsSize = static_cast<int32_t>(entry->wagons.size());
  return static_cast<int32_t>(entry->text.size()) + 1;
}

// A journal entry into the caller's buffers, each text with its terminator:
// 0, and nothing written, for no entry, an empty text or a buffer too small.
int32_t rpcshipGetFrontTexts(const char* siding, int32_t index, int32_t* time, int32_t* number, int32_t textSize,
                             char* text, int32_t wagonsSize, char* wagons) {
  *time = 0;
  *number = 0;
  const PNPmagazin::Entry* entry = JournalEntry(siding, index);
  if (!entry || entry->text.empty() || !text || !wagons) return 0;
  if (textSize < 0 || static_cast<size_t>(textSize) < entry->text.size() + 1) return 0;
  if (wagonsSize < 0 || static_cast<size_t>(wagonsSize) < entry->wagons.size() + 1) return 0;
  std::memcpy(text, entry->text.c_str(), entry->text.size() + 1);
  std::memcpy(wagons, entry->wagons.c_str(), entry->wagons.size() + 1);
  *time = entry->time;
  *number = entry->number;
  return 1;
}

int32_t rpcshipCreate(const char* participant, const char* siding, int32_t kind) {
  AddSidingOperator(Record(participant, siding, kind));
  return 1;
}

int32_t rpcshipDestroy(const char* participant, const char* siding, int32_t kind) {
  RemoveSidingOperator(Record(participant, siding, kind));
  return 1;
}

int32_t rpcshipGetYard(const char* siding, int32_t kind, int32_t length, char* buffer) {
  const std::string* name = SidingOperatorName(Bounded(siding), kind);
  if (!name) return 0;
  if (buffer && length > 0) {
    const size_t room = static_cast<size_t>(length);
    const size_t n = std::min(name->size(), room - 1);
    std::memcpy(buffer, name->data(), n);
    buffer[n] = '\0';
  }
  return 1;
}
