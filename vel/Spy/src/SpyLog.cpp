// The observer log "_spy.dbg": action lines for the watched objects and a
// table of their states after each settled change.
#include "Spy/SpyLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/Observers.h"
#include "Spy/SpyBase.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

// The relative name is resolved against the process's current directory, both for the size check
// and for the open.
constexpr const char* kLogName = "_spy.dbg";
// The watch list and the file stay bounded: a longer list is refused, and a
// file past the size starts anew with its header.
constexpr size_t kMaxWatched = 64;
constexpr std::uintmax_t kMaxLogBytes = 8u << 20;
// Splits the two meanings of a watched value: below it the value is a model-memory index, from it
// upwards a record address.
constexpr uint32_t kAddressValue = 0x1000000;
constexpr int kMaxRedirections = 64;

// One column of the table. The width stays 0 until a header is written, which fixes it for the
// rows that follow.
struct WatchEntry {
  uint32_t index;  // model-memory index, or an address of 0x1000000 and more
  int32_t width;
};

struct SpyLogState {
  std::vector<WatchEntry> watched;
  // Must be false whenever the file restarts or the set of columns changes, or rows would stand
  // under no header or the wrong one.
  bool headerWritten = false;
  // The next write starts the file anew (a new watched object, or the file
  // grew past its bound); later writes append, so action lines written
  // before the first table are kept.
  bool startAnew = true;
  bool actionSinceTable = false;
  // Longest action name logged so far. It only grows, and shorter names are padded to it.
  size_t kindWidth = 0;
  int32_t tableWidth = 0;
};
constinit const GameSlot<SpyLogState> kLogSlot("observer log");

// The index is resolved again on every call, so the entry follows the current address table. The
// result is 0 when the index lies outside that table, and callers must not take 0 for an object.
uint32_t AddressOf(const WatchEntry& w) {
  if (w.index >= kAddressValue) return w.index;
  const std::vector<uint32_t>& a = static_cast<const ModelMemory&>(ModelMemory::Instance()).RecordAddresses();
  return w.index < a.size() ? a[w.index] : 0;
}

std::FILE* OpenLog(SpyLogState& s) {
  std::error_code ec;
  // For a missing file file_size returns the largest value and sets ec. The !ec test, evaluated
  // after the call, keeps that from counting as an oversized file. The check runs before a write,
  // so the file can pass the bound by one entry.
  if (!s.startAnew && std::filesystem::file_size(kLogName, ec) > kMaxLogBytes && !ec) {
    s.startAnew = true;
    s.headerWritten = false;
  }
  std::FILE* f = std::fopen(kLogName, s.startAnew ? "w" : "a");
  // Cleared only after a successful open, so a failed one leaves the restart pending for the next
  // write.
  if (f != nullptr) s.startAnew = false;
  return f;
}

std::string GameTime(int32_t t, const char* format) {
  const time_t at = t;
  std::tm tm{};
  localtime_r(&at, &tm);
  char text[40] = "";
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// Clears pe before any check, so a rejected address leaves head and tail at 0, which SpyLogAction
// relies on as it ignores the result. A successful call leaves the record store positioned on this
// unit.
bool ReadUnit(int32_t unit, recstore::PeRec& pe) {
  pe = {};
  if (unit < 1 || unit >= 0x10000000 || !recstore::IsOpen()) return false;
  // A stale address or one of another record type is an answer here, not
  // the record store's fatal stop.
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unit)) != recstore::kOk) return false;
  return recstore::ReadRecord(pe) == recstore::kOk;
}

// Pads on the right to width, counted in bytes. Longer text is not cut and pushes the rest of the
// line along.
void Cell(std::FILE* f, const std::string& text, int width) { std::fprintf(f, "%-*s|", width, text.c_str()); }

void Rule(std::FILE* f, int width) {
  // A negative width converted to size_t would ask for a huge string, hence the floor of 0.
  std::fputs(std::string(static_cast<size_t>(std::max(width, 0)), '-').c_str(), f);
  std::fputc('|', f);
}

}  // namespace

// Codes 0 to 16 and 32 to 45 index the two arrays directly, so the order of the names is fixed: 33
// gives kStation[1], "ha_DISFORM". An unlisted code such as 50 becomes "ha_?(50)".
std::string SpyActionName(uint32_t kind) {
  static const char* const kBase[] = {
      "ha_ERROR",       "ha_CHANGED",     "ha_FORGET",        "ha_FREEZE",        "ha_FREEZE_OFF",
      "ha_ENTER",       "ha_LEAVE",       "ha_MOVE",          "ha_ICNTXT_SPN",    "ha_WRONG_WAY",
      "ha_ICNTXT_INFO", "ha_SPANSTOP",    "ha_SPANSEMASTOP",  "ha_SPANSTOP_END",  "ha_SPANSTOP_INFO",
      "ha_LOKOMOTIVE_UNHOOK", "ha_LOKOMOTIVE_HOOK"};
  static const char* const kStation[] = {
      "ha_FORMED",  "ha_DISFORM",  "ha_STOP",      "ha_START",     "ha_THROUGH",    "ha_STAT_OFF", "ha_STAT_ON",
      "ha_WARN_ON", "ha_WARN_OFF", "ha_WARN_INFO", "ha_WIND_INFO", "ha_ICNTXT_STN", "ha_EMPTY2USED", "ha_USED2EMPTY"};
  if (kind <= 16) return kBase[kind];
  if (kind >= 32 && kind <= 45) return kStation[kind - 32];
  switch (kind) {
    case 97: return "ha_TMP_DISFORM";
    case 98: return "ha_TMP_STOP";
    case 99: return "ha_TMP_START";
    case 100: return "ha_TMP_THROUGH";
    case 102: return "ha_TMP_STAT_ON";
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "ha_?(%d)", static_cast<int>(kind));
  return text;
}

std::string SpyUnitKindText(int kind) {
  switch (kind) {
    case 0: return "поезд";
    case 1: return "маневр.";
    case 7: return "вагоны";
    case 8: return "лок.";
    case 9: return "группа";
    case 10: return "МВПС";
    default: return "тип " + std::to_string(kind);
  }
}

void SpyWatchObject(uint32_t value) {
  SpyLogState& s = *kLogSlot;
  uint32_t index = value;
  if (value < kAddressValue) {
    // An index is followed to the object that owns its state (a bounded
    // chain: a loop in the data ends the walk).
    ModelMemory& m = ModelMemory::Instance();
    const std::vector<uint32_t>& a = static_cast<const ModelMemory&>(m).RecordAddresses();
    if (index >= m.Count() || index >= a.size()) return;
    index = m.MasterOf(index);
    if (index >= a.size() || a[index] == 0) return;
    const o_base e(a[index]);
    if (e.Address() == 0) return;
    // Read as a signed 16-bit number, so the pattern 0xFFFF becomes -1 and is refused below along
    // with 0.
    const int32_t own = static_cast<int16_t>(e.HARD_POS);
    if (own <= 0 || static_cast<uint32_t>(own) >= m.Count()) return;
    index = static_cast<uint32_t>(own);
    // Compared after the redirection, so two indices that lead to the same owner share one column.
    for (const WatchEntry& w : s.watched)
      if (w.index == index) return;
  }
  if (s.watched.size() >= kMaxWatched) {
    LogError("Отслеживание: список наблюдаемых объектов полон (%zu)", kMaxWatched);
    return;
  }
  s.watched.push_back({index, 0});
  s.headerWritten = false;
  s.startAnew = true;
}

// Takes a comma-separated list of name:station items. Blanks around an item are trimmed, empty
// items are skipped, and a bad item is logged without stopping the rest.
void SpyWatchObjectsOfSetting(const std::string& value) {
  size_t from = 0;
  while (from < value.size()) {
    size_t comma = value.find(',', from);
    if (comma == std::string::npos) comma = value.size();
    std::string item = value.substr(from, comma - from);
    from = comma + 1;
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.erase(item.begin());
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    if (item.empty()) continue;
    // The last colon separates the station, so the name itself may contain colons. Without a colon
    // the station becomes 0 and the range check refuses the item.
    const size_t colon = item.rfind(':');
    const long station = colon == std::string::npos ? 0 : std::strtol(item.c_str() + colon + 1, nullptr, 10);
    if (colon == 0 || station < 1 || station > 255) {
      LogError("Отслеживание: неверный объект наблюдения \"%s\"", item.c_str());
      continue;
    }
    // The lookup key is the name followed by the station as one raw byte: "AB:12" becomes "AB"
    // plus the byte 12. This is why the station must lie in 1 to 255.
    const o_base e(item.substr(0, colon) + static_cast<char>(station), true);
    const int32_t index = static_cast<int16_t>(e.HARD_POS);
    if (e.Address() == 0 || index <= 0) {
      LogError("Отслеживание: нет объекта наблюдения \"%s\"", item.c_str());
      continue;
    }
    SpyWatchObject(static_cast<uint32_t>(index));
  }
}

void SpyShowTracking(uint32_t indexOrAddress) { SpyWatchObject(indexOrAddress); }

// Writes a line only if a watched object is the action's object, its other section, or the head or
// tail of the unit. The file is not opened before that is settled.
void SpyLogAction(uint32_t kind, int32_t unit, uint32_t object, int32_t moment, uint32_t other) {
  SpyLogState& s = *kLogSlot;
  if (s.watched.empty()) return;
  recstore::PeRec pe{};
  ReadUnit(unit, pe);
  const uint32_t head = static_cast<uint32_t>(pe.G_PE), tail = static_cast<uint32_t>(pe.H_PE);
  bool touches = false;
  for (const WatchEntry& w : s.watched) {
    const uint32_t at = AddressOf(w);
    // Without the zero test an unresolved entry would match an absent other section or the zero
    // head and tail of an unreadable unit.
    if (at != 0 && (at == object || at == other || at == head || at == tail)) touches = true;
  }
  if (!touches) return;
  std::string name = SpyActionName(kind);
  s.kindWidth = std::max(s.kindWidth, name.size());
  name.resize(s.kindWidth, ' ');
  std::FILE* f = OpenLog(s);
  if (f == nullptr) return;
  const uint32_t u = static_cast<uint32_t>(unit);
  // The unit address is split into its high byte and low 24 bits: 0x0500012A prints as 5:12A. The
  // closing "|" starts a new line, which the rule drawn before the next table continues.
  std::fprintf(f, "\n%s   PeDBA=%X:%X %s %s  IU_dba=%X ToFrom_dba=%X (Head= %X Tail=%X)\n|",
               GameTime(GameClock::Instance().Now(), "%d.%m %H:%M:%S").c_str(), u >> 24, u & 0xFFFFFF, name.c_str(),
               GameTime(moment, "%d.%m %H:%M:%S").c_str(), object, other, head, tail);
  std::fclose(f);
  s.actionSinceTable = true;
}

// Collects a row for every watched object first, and writes nothing unless the changed object is
// among them.
void SpyLogWatchTable(uint32_t changed) {
  SpyLogState& s = *kLogSlot;
  struct Row {
    uint32_t state, object, unit;
    std::string title;
    int kind;
  };
  // Filled in the order of s.watched, so rows[i] and s.watched[i] describe the same column in the
  // loops below.
  std::vector<Row> rows;
  bool ours = false;
  ModelMemory& m = ModelMemory::Instance();
  for (const WatchEntry& w : s.watched) {
    Row r{0, AddressOf(w), 0, {}, 0};
    const o_base e(r.object);
    const int32_t index = static_cast<int16_t>(e.HARD_POS);
    if (e.Address() != 0 && index > 0) r.state = m.StateOf(static_cast<uint32_t>(index));
    if (r.object != 0) {
      const std::vector<recstore::DbAddr> units = UnitsOnSection(r.object, 1);
      // Only the first unit found on the section is shown.
      if (!units.empty()) r.unit = units.front();
    }
    recstore::PeRec pe{};
    if (r.unit != 0 && ReadUnit(static_cast<int32_t>(r.unit), pe)) r.kind = static_cast<uint8_t>(pe.TIP_PE);
    // The suffix byte is printed as a number, so "AB" with the byte 12 is titled "AB(12)".
    r.title = e.BaseName() + "(" + std::to_string(static_cast<unsigned char>(e.Suffix())) + ")";
    if (r.object == changed) ours = true;
    rows.push_back(r);
  }
  if (!ours) return;
  // The text of the number board over the changed object goes to the
  // program's trace with the game time, so a run shows what the board
  // carried while a unit stood there.
  if (const o_base b(SectionMaster(changed)); b.Address() != 0 && (b.OBJTYPE == 11 || b.OBJTYPE == 12)) {
    BoardTextEntry entry;
    const std::string text = BoardTextFind(b.Address(), entry) ? entry.display.text : std::string();
    const o_base e(changed);
    char line[160];
    std::snprintf(line, sizeof line, "Отслеживание %s: табло %s \"%s\"",
                  GameTime(GameClock::Instance().Now(), "%d.%m %H:%M:%S").c_str(), b.BaseName().c_str(),
                  text.c_str());
    // The section name is appended outside the fixed buffer, so a long board text that gets
    // truncated cannot cut it off.
    DebugTrace().Print((std::string(line) + " над " + e.BaseName()).c_str());
  }
  std::FILE* f = OpenLog(s);
  if (f == nullptr) return;
  const int32_t now = GameClock::Instance().Now();
  if (s.actionSinceTable) {
    Rule(f, s.tableWidth);
    s.actionSinceTable = false;
  }
  // Tested only after OpenLog, which may have restarted the file and cleared the flag.
  if (!s.headerWritten) {
    std::fprintf(f, "%*s|", 10, GameTime(now, "%d.%m.%Y").c_str());
    // The time column takes 9 and each object its width plus a separator. Titles of 6 and 12 bytes
    // get widths 9 and 12, so the rule is 9 + 10 + 13 = 32 dashes, and its "|" falls under the
    // last separator of a row.
    s.tableWidth = 9;
    for (size_t i = 0; i < rows.size(); ++i) {
      s.watched[i].width = std::max<int32_t>(static_cast<int32_t>(rows[i].title.size()), 9);
      Cell(f, rows[i].title, s.watched[i].width);
      s.tableWidth += s.watched[i].width + 1;
    }
    s.headerWritten = true;
    std::fputc('\n', f);
    Rule(f, s.tableWidth);
  }
  std::fprintf(f, "\n%*s|", 9, GameTime(now, "%H:%M:%S").c_str());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::string text = r.object == changed ? "+" : "";
    const o_base e(r.object);
    const SpyObjectStatus* st = SpyStatusAt(static_cast<uint32_t>(static_cast<int16_t>(e.HARD_POS)));
    const int32_t status = st != nullptr ? st->status : kSpyOk;
    // The order of the cases matters: bit 0 of the state wins over everything, then LS hides bit
    // 1. The changed object with state 1 and status ZN shows "+1 ZN", while state 2 with status LS
    // shows "LS" and not "2".
    if ((r.state & 1) && status == kSpyZn)
      text += "1 ZN";
    else if (r.state & 1)
      text += std::string("1 ") + SpyStatusName(status);
    else if (status == kSpyLs)
      text += "LS";
    else if (r.state & 2)
      text += "2";
    Cell(f, text, s.watched[i].width);
  }
  // The second line of the entry leaves the time cell blank and names the unit under each object,
  // or nothing where none was found.
  std::fprintf(f, "\n%*s|", 9, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    char text[64] = "";
    if (rows[i].unit != 0)
      std::snprintf(text, sizeof text, "%X:%X %s", rows[i].unit >> 24, rows[i].unit & 0xFFFFFF,
                    SpyUnitKindText(rows[i].kind).c_str());
    Cell(f, text, s.watched[i].width);
  }
  std::fputc('\n', f);
  Rule(f, s.tableWidth);
  std::fclose(f);
}
