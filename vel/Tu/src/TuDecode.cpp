#include "Tu/TuDecode.h"

#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/TuCodeWords.h"
#include "recstore/engine.h"

#include <cstring>

namespace {

constexpr const char* kZero = "Нулевая команда";
constexpr const char* kNoStation = "Не определить станцию";
constexpr const char* kNoGroup = "Не определить группу";
constexpr const char* kNoPulses = "Нет импульсов команды";
constexpr const char* kTooManyPulses = "Больше двух импульсов в команде";
constexpr const char* kNotFound = "Команда в базе не найдена";
constexpr const char* kEmpty = "Найдена пустая команда";

constexpr int kWordBits = 18;

size_t Collect(const TuSystem& system, const uint8_t key[8], int compared, size_t capacity, int32_t station,
               const char*& message, std::vector<TuCommand>& records, std::vector<int32_t>& stations) {
  FindTuCommandsByCode(system, key, records, capacity, compared, station);
  stations.clear();
  if (records.empty()) {
    message = kNotFound;
    return 0;
  }
  for (const TuCommand& r : records) {
    const int32_t number = TuCommandStation(r);
    if (r.keyObjects[0] == 0) message = kEmpty;
    stations.push_back(number);
  }
  return records.size();
}

}  // namespace

std::string TuKeyObjectName(uint32_t address) {
  if (address == 0 || recstore::SetCurrentRecord(address) != recstore::kOk) return {};
  int type = 0;
  if (recstore::CurrentRecordType(&type) != recstore::kOk) return {};
  if (type == recstore::OBJ_REC) return o_base(static_cast<recstore::DbAddr>(address)).FullName();
  if (type != recstore::BUTTON_REC) return {};
  recstore::ButtonRec button{};
  if (recstore::ReadRecord(button) != recstore::kOk) return {};
  return std::string(button.BUTTON_NAME, strnlen(button.BUTTON_NAME, sizeof button.BUTTON_NAME));
}

int32_t TuCommandStation(const TuCommand& record) {
  const std::string name = TuKeyObjectName(record.keyObjects[0]);
  return name.empty() ? 0 : static_cast<uint8_t>(name.back());
}

TuDecodedWord DecodeTuCodeWord(uint32_t w, uint32_t modeFlags) {
  TuDecodedWord d;
  if (w == 0) {
    d.message = kZero;
    return d;
  }
  const TuCodeLayout layout = TuCodeWordLayout(modeFlags);
  uint32_t stationIndex = 0;
  for (uint32_t i = 0; i < layout.stationCount; ++i) {
    const uint32_t m = layout.stations[i];
    if ((w & m) == m) {
      stationIndex = i + 1;
      w &= ~m;
      break;
    }
  }
  if (stationIndex == 0) {
    d.message = kNoStation;
    return d;
  }
  uint32_t groupIndex = 0, group = 0;
  for (uint32_t i = 0; i < layout.groupCount; ++i) {
    const uint32_t g = layout.groups[i];
    if ((w & g) == g && (groupIndex == 0 || g >= group)) {
      groupIndex = i + 1;
      group = g;
    }
  }
  if (groupIndex == 0) {
    d.message = kNoGroup;
    return d;
  }
  uint8_t pulses[2] = {0, 0};
  int count = 0;
  const uint32_t rest = w & ~group;
  for (int bit = 0; bit < kWordBits; ++bit) {
    if (!(rest & (1u << bit))) continue;
    if (count == 2) {
      d.message = kTooManyPulses;
      return d;
    }
    pulses[count++] = static_cast<uint8_t>(bit + 1);
  }
  if (count == 0) {
    d.message = kNoPulses;
    return d;
  }
  d.key[0] = static_cast<uint8_t>(stationIndex);
  d.key[1] = static_cast<uint8_t>(groupIndex);
  d.key[2] = pulses[0];
  d.key[3] = pulses[1];
  if (count == 2 && pulses[1] == layout.additionalPulse) {
    d.kind = 30;
    d.compared = 3;
  }
  return d;
}

size_t DecodeTuCommand(const TuSystem& system, uint32_t word, size_t capacity, const char*& message,
                       std::vector<TuCommand>& records, std::vector<int32_t>& stations, int& kind, int32_t station) {
  message = nullptr;
  records.clear();
  stations.clear();
  const uint32_t flags = station != 0 && IsPchdcCommandStation(StationCode(station)) ? kTuModePchdc : 0;
  const TuDecodedWord d = DecodeTuCodeWord(word, flags);
  if (d.message) {
    message = d.message;
    return 0;
  }
  kind = d.kind;
  return Collect(system, d.key, d.compared, capacity, station, message, records, stations);
}

size_t FindTuCommandByCode(const TuSystem& system, uint32_t code, size_t capacity, const char*& message,
                           std::vector<TuCommand>& records, std::vector<int32_t>& stations, int& kind,
                           int32_t station) {
  message = nullptr;
  records.clear();
  stations.clear();
  const uint8_t key[8] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), 0, 0, 0, 0, 0, 0};
  const size_t n = Collect(system, key, 8, capacity, station, message, records, stations);
  if (n == 0) return 0;
  kind = 10;
  for (const TuCommand& r : records)
    if (r.flags & kTuFlagCancelCode) kind = 30;
  return n;
}
