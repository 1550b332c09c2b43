/*
 * Holds one locomotive's record in memory, loads and stores it by its address, and fills it from a
 * comma-separated description line. The parser clears the object first and then runs the field
 * setters in item order, stopping at the first one that refuses its item. An address of 0 means
 * that no stored record is attached, which the lookup by number relies on. Traction is not part of
 * the record: it comes from a table keyed by the series text.
 */
#include "movement/Locomotives.h"

#include "movement/CarViews.h"
#include "movement/MovementCycle.h"

#include <cstring>
#include <vector>

#include "Simulate/ModelSingletons.h"
#include "UnitStore.h"
#include "qzlib/ByteImage.h"
#include "recstore/engine.h"

namespace {

// Copies a token into a fixed text field of `width` bytes: false when it
// does not fit (a text field keeps at least one zero byte only when the
// token is shorter than the field; a token of exactly the width fills it).
template <size_t N>
bool CopyText(char (&field)[N], std::string_view token) {
  // The field is cleared before the length test, so a refused token leaves zeros and not the
  // previous text.
  std::memset(field, 0, N);
  if (token.size() > N) return false;
  qz::CopyView(field, token);
  return true;
}

}  // namespace

CLok::CLok() : recstore::LokRec{} { Init(); }

CLok::CLok(recstore::DbAddr at) : recstore::LokRec{} {
  // Read() uses the address, so it is set first; when reading fails, Init() puts it back to 0, and
  // callers can test it to see whether a record was loaded.
  address = at;
  if (!Read()) Init();
}

void CLok::Init() {
  address = 0;
  std::memset(static_cast<recstore::LokRec*>(this), 0, sizeof(recstore::LokRec));
  // After the clearing the use would be 0, which is a valid use (the first pair of words in
  // SetUse), so it is set to the undescribed value explicitly.
  POD_LOK = kLokUseNotDescribed;
  CarEndCodes(HOOKF_LOK[0], HOOKF_LOK[1]);
}

bool CLok::SetMarked(bool on) {
  // Only bit 0x02 changes. The whole record is written at once, and the bit stays changed in
  // memory even if the write fails.
  HREN_LOK = static_cast<char>(on ? (HREN_LOK | 0x02) : (HREN_LOK & ~0x02));
  return Write();
}

void CLok::CouplerCommand(CouplerSwitch& out, bool frontEnd) const {
  out.address = static_cast<int16_t>(DccAddress());
  out.switchOn = frontEnd ? 1 : 0;
  // Coupler codes run up to 255 but are kept in plain char; the cast gives back values above 127
  // unchanged.
  out.function = static_cast<unsigned char>(HOOKF_LOK[frontEnd ? 0 : 1]);
}

bool CLok::Write() { return WriteMemberRecord(address, Record()); }

bool CLok::Read() { return ReadMemberRecord(address, Record()); }

bool CLok::SetNumber(std::string_view token) {
  // A number out of range becomes 0, and 0 itself is refused by the final test.
  const LessonNumber n = ReadLessonNumber(token, 0, INT32_MAX);
  NOMER_LOK = n.inRange ? static_cast<int32_t>(n.value) : 0;
  return NOMER_LOK > 0;
}

bool CLok::SetSeries(std::string_view token) { return CopyText(TIP_LOK, token) && TIP_LOK[0] != '\0'; }

bool CLok::SetUse(std::string_view token) {
  static const char* const words[][2] = {{"пс", "ПС"}, {"гр", "ГР"}, {"мн", "МН"}, {"гг", "ГГ"}, {"ск", "СК"}};
  // The value stored is the index of the matching pair. Both letters must have the same case: "пс"
  // and "ПС" match, "Пс" does not.
  POD_LOK = kLokUseNotDescribed;
  for (int16_t i = 0; i < 5; ++i)
    if (token == words[i][0] || token == words[i][1]) POD_LOK = i;
  return POD_LOK != kLokUseNotDescribed;
}

bool CLok::SetDepot(std::string_view token) { return CopyText(DEPO_LOK, token) && DEPO_LOK[0] != '\0'; }

bool CLok::SetRailway(std::string_view token) { return CopyText(DOROGA_LOK, token) && DOROGA_LOK[0] != '\0'; }

bool CLok::SetLength(std::string_view token, bool present) {
  if (!present) {
    const int32_t length = SimulationParameters().Values[1];
    // The length is kept as one byte, so a setting outside 0 to 255 becomes 0 and is then refused
    // like a missing length.
    LEN_LOK = static_cast<char>(length >= 0 && length <= 255 ? length : 0);
  } else {
    const LessonNumber n = ReadLessonNumber(token, 0, 255);
    LEN_LOK = static_cast<char>(n.inRange ? n.value : 0);
  }
  return LEN_LOK != 0;
}

bool CLok::SetCouplers(std::string_view token, bool present) {
  // Without the item the codes that Init() set stay in force.
  if (!present) return true;
  // The whole item: digits "/" digits, each at most 255.
  const size_t slash = token.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view front = token.substr(0, slash), rear = token.substr(slash + 1);
  auto digits = [](std::string_view t) {
    if (t.empty() || t.size() > 3) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(front) || !digits(rear)) return false;
  const LessonNumber f = ReadLessonNumber(front, 0, 255), r = ReadLessonNumber(rear, 0, 255);
  // Both numbers are checked before either is stored, so a bad item leaves the codes untouched.
  // "300/1" passes the digit test and fails here.
  if (!f.inRange || !r.inRange) return false;
  HOOKF_LOK[0] = static_cast<char>(f.value);
  HOOKF_LOK[1] = static_cast<char>(r.value);
  return true;
}

std::string CLok::ParseDescription(std::string_view line) {
  // This also sets the address to 0, so a caller that means to write the parsed record has to set
  // the address afterwards.
  Init();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<std::string_view> items;
  // Empty items are kept so that positions hold: "a,,b" gives three items, and an empty line gives
  // one empty item.
  for (size_t start = 0;;) {
    const size_t comma = line.find(',', start);
    items.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  auto item = [&](size_t i) { return i < items.size() ? items[i] : std::string_view(); };
  auto present = [&](size_t i) { return i < items.size() && !items[i].empty(); };
  // A text longer than its field is refused rather than cut.
  static const struct {
    size_t item, width;
    const char* what;
  } widths[] = {{1, sizeof TIP_LOK, "Тип локомотива"}, {3, sizeof DEPO_LOK, "Депо приписки локомотива"},
                {4, sizeof DOROGA_LOK, "Принадлежность к дороге"}};
  // Runs before the setters, which could only answer false; here the message can name the field,
  // the text and the permitted width.
  for (const auto& w : widths)
    if (item(w.item).size() > w.width) {
      DIR_LOK = 0;
      return std::string(w.what) + " \"" + std::string(item(w.item)) + "\" длиннее " + std::to_string(w.width) +
             " символов";
    }
  std::string error;
  if (!SetNumber(item(0)))
    error = "Не описан номер локомотива!";
  else if (!SetSeries(item(1)))
    error = "Не описан тип локомотива!";
  else if (!SetUse(item(2)))
    error = "Не описан род использования локомотива!";
  else if (!SetDepot(item(3)))
    error = "Не описано депо приписки локомотива!";
  else if (!SetRailway(item(4)))
    error = "Не описана принадлежность к дороге!";
  else if (!SetLength(item(5), present(5)))
    error = "Некорректная длина локомотива!";
  else if (!SetCouplers(item(6), present(6)))
    error = "Ошибка в описании функций сцепки/расцепки (ожидалось №/№)";
  DIR_LOK = 0;
  return error;
}

double LocomotiveSeriesTraction(const char* series) {
  static const struct {
    const char* series;
    double traction;
  } table[] = {
      {"2ТЭ10М", 496}, {"2ТЭ116", 506}, {"2М62", 400}, {"ТЭП10", 140}, {"ТЭП70", 160},  {"ТЭМ2", 210},
      {"ЧМЭ2", 126},   {"ВЛ80К", 402},  {"ЧС8", 246},  {"ВЛ10У", 324.8}, {"ВЛ15", 600}, {"ЧС7", 246.8},
  };
  if (series == nullptr) return 126;
  for (const auto& row : table)
    if (std::string_view(series) == row.series) return row.traction;
  return 126;
}

double CLok::SeriesTraction() const {
  // A series may fill the field without a closing zero, so its length is bounded by the field
  // before it becomes a C string.
  const std::string series(TIP_LOK, strnlen(TIP_LOK, sizeof TIP_LOK));
  return LocomotiveSeriesTraction(series.c_str());
}

bool CLok::DirectionByNumber(int32_t number) {
  if (!recstore::IsOpen()) return false;
  recstore::DbAddr at = 0;
  {
    StoreTolerance hold;
    if (recstore::FindKey(recstore::NOMER_LOK, number) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk)
      return false;
  }
  const CLok lok(at);
  // The address is 0 when the record was found but could not be read.
  return lok.address != 0 && lok.DIR_LOK != 0;
}
