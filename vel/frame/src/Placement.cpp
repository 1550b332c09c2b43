// Placement stores of windows and dialogs.
#include "frame/Placement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IniFile.h"
#include "HemWindow/HemPeriodicWork.h"
#include "frame/RegKeys.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "wl/geometry.h"
#include "wl/mdi.h"

using wl::TRect;

// ---------------------------------------------------------------------------
// DialogPosition

DialogPosition::DialogPosition(const char* name) : name_(name ? name : "") {
  // Create rather than Open, so that the key exists by the time the destructor opens it to store
  // the rectangle.
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, kKey, key) != plat::RegOk) return;
  plat::RegValue v;
  if (key.QueryValue(name_, v) != plat::RegOk) return;
  char buffer[100] = {};
  // Copying at most 99 bytes into the zeroed buffer keeps a terminating zero for ParseRect,
  // whatever the length of the stored value.
  std::memcpy(buffer, v.data.data(), std::min(v.data.size(), sizeof buffer - 1));
  rect_ = KeepOnDesktop(ParseRect(buffer), DesktopBoundingRect());
}

DialogPosition::~DialogPosition() {
  // An empty rectangle is not written, so a dialog that never got a position leaves any stored
  // value as it is.
  if (rect_.IsEmpty()) return;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, kKey, key) != plat::RegOk) return;
  key.SetValue(name_, plat::RegValue{plat::RegType::None, FormatRect(rect_)});
}

// Each field is exactly six digits, which ParseRect relies on. Values are clamped to fit: -5 is
// stored as 000000, and 1200 as 001200.
std::string DialogPosition::FormatRect(const TRect& r) {
  auto field = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 999999)); };
  char text[40];
  std::snprintf(text, sizeof text, "%06u,%06u,%06u,%06u", field(r.left), field(r.top), field(r.right), field(r.bottom));
  return text;
}

TRect DialogPosition::ParseRect(const char* text) {
  int v[4] = {};
  size_t len = std::strlen(text);
  for (int i = 0; i < 4; ++i) {
    // Fields are found by position, not by searching for commas: six digits and a comma make 7
    // characters, so field 2 starts at 14. atoi stops at the comma, and fields beyond the end of a
    // short text stay 0.
    size_t at = static_cast<size_t>(i) * 7;
    if (at >= len) break;
    char field[8] = {};
    std::memcpy(field, text + at, std::min<size_t>(7, len - at));
    v[i] = std::atoi(field);
  }
  return TRect(v[0], v[1], v[2], v[3]);
}

// Keeps the top left corner at least 64 units inside the bottom and right edges, moving the
// rectangle without resizing it. With a desktop bottom of 1080, top 1200 and bottom 1500 move up
// by 184 to 1016 and 1316. Positions beyond the left or top edge are left alone.
TRect DialogPosition::KeepOnDesktop(TRect r, const TRect& desktop) {
  if (r.top > desktop.bottom - 64) {
    int d = r.top - (desktop.bottom - 64);
    r.bottom -= d;
    r.top = desktop.bottom - 64;
  }
  if (r.left > desktop.right - 64) {
    int d = r.left - (desktop.right - 64);
    r.right -= d;
    r.left = desktop.right - 64;
  }
  return r;
}

// ---------------------------------------------------------------------------
// CAllWindowsState

namespace {

CAllWindowsState::StationIndexByCode g_stationIndexByCode = nullptr;
CAllWindowsState* g_store = nullptr;

// "%d,%d,%d,%d"; false for anything else.
bool ParseRectText(const std::string& text, TRect& out) {
  const char* p = text.c_str();
  long v[4];
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    errno = 0;
    v[i] = std::strtol(p, &end, 10);
    // The range test matters where long is wider than int: such a value passes strtol without
    // ERANGE but would change in the cast below.
    if (end == p || errno == ERANGE || v[i] < INT_MIN || v[i] > INT_MAX) return false;
    p = end;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  out = TRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
  return true;
}

bool WholeNumber(const std::string& s, long& out) {
  // strtol on an empty text stops at the terminating zero and would pass the test below as the
  // number 0.
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s.c_str(), &end, 10);
  return *end == 0 && errno != ERANGE && out >= INT_MIN && out <= INT_MAX;
}

std::string RectText(const TRect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return text;
}

}  // namespace

CAllWindowsState* AllWindowsState() { return g_store; }
// The pointer is only borrowed; the store's destructor clears it if that store is still the
// registered one.
void SetAllWindowsState(CAllWindowsState* store) { g_store = store; }

void InstallWindowStateSaving() {
  // The store is looked up at each call, not captured, so the hook follows a later
  // SetAllWindowsState and does nothing once the store is gone.
  SetWindowStateSaving([] {
    if (CAllWindowsState* store = AllWindowsState()) store->Save();
  });
}

void CAllWindowsState::SetStationIndexByCode(StationIndexByCode lookup) { g_stationIndexByCode = lookup; }

CAllWindowsState::CAllWindowsState() = default;

CAllWindowsState::~CAllWindowsState() {
  Save();
  if (g_store == this) g_store = nullptr;
}

// The name serves both as section and as LRU entry, so it must stay in the form Load parses: code
// 705 with number 2 gives "705:2". An unknown kind gives an empty name, which Save skips.
std::string CAllWindowsState::SectionName(const WindowStateRecord& r) {
  switch (r.kind) {
    case kWsGraph: return "Гид";
    case kWsProtocol: return "Протокол";
    case kWsStation700:
    case kWsStation: return std::to_string(r.code) + ":" + std::to_string(r.number);
    default: return {};
  }
}

bool CAllWindowsState::Load() {
  std::string folder = IniFolder(true);
  if (folder.empty()) {
    LogError("Сбой системы:#%s=> %s : %d",
             "\"Нет пути для создания файла настройки окон. Возможно не задан путь к композиции в файле настроек задачи.\"",
             "CAllWindowsState", 101);
    return false;
  }
  // Set before the existence test, so that Save has a path even when Load returns false for want
  // of a file.
  path_ = folder + kFileName;
  IniFile file(AnsiToUtf8(path_));
  if (!file.Exists()) return false;

  TRect main;
  if (ParseRectText(file.Get("Mainwindow", "TRect", "", 21), main) && !main.IsEmpty()) mainRect_ = main;

  // The LRU list decides which sections are read and in what order the records stand; a section
  // not named there is ignored.
  std::string lru = file.Get("Mainwindow", "LRU", "", 1023);
  size_t pos = 0;
  while (pos <= lru.size()) {
    size_t comma = lru.find(',', pos);
    std::string name = lru.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // Moving past the end after the last name ends the loop, as pos equal to the size still allows
    // one more, empty, name.
    pos = comma == std::string::npos ? lru.size() + 1 : comma + 1;
    if (name.empty()) continue;
    WindowStateRecord r;
    if (!DiffersNoCase(name.c_str(), "Гид")) {
      r.kind = kWsGraph;
    } else if (!DiffersNoCase(name.c_str(), "Протокол")) {
      r.kind = kWsProtocol;
    } else {
      size_t colon = name.find(':');
      long code = 0, number = 0;
      if (colon == std::string::npos) {
        if (!WholeNumber(name, code)) continue;
        // An entry without a colon holds the code alone; its number comes from the installed
        // lookup, or is -1 when none is installed.
        number = g_stationIndexByCode ? g_stationIndexByCode(static_cast<int32_t>(code)) : -1;
        // Saved again under "code:number": written at the next save, or the
        // record would come back without its section.
        r.dirty = true;
      } else if (!WholeNumber(name.substr(0, colon), code) || !WholeNumber(name.substr(colon + 1), number)) {
        continue;
      }
      if (code <= 0) continue;
      // The kind is not stored but derived from the code: "705:2" becomes kWsStation700, "12:1"
      // becomes kWsStation.
      r.kind = code >= 700 && code <= 799 ? kWsStation700 : kWsStation;
      r.code = static_cast<int32_t>(code);
      r.number = static_cast<int32_t>(number);
    }
    TRect rect;
    // A record without a usable rectangle is dropped, and the next save then leaves its name out
    // of the list.
    if (!ParseRectText(file.Get(name, "TRect", "", 255), rect) || rect.IsEmpty()) continue;
    r.rect = rect;
    r.open = std::atoi(file.Get(name, "WindowIsOpen", "0", 255).c_str());
    r.scale = std::atoi(file.Get(name, "Масштаб", "1", 255).c_str());
    records_.push_back(r);
  }
  loaded_ = true;
  return true;
}

void CAllWindowsState::Save() {
  // path_ stays empty until Load has found a folder, so nothing can be saved before that.
  if (!active_ || !modified_ || path_.empty()) return;
  IniFile file(AnsiToUtf8(path_));
  std::string lru;
  bool first = true;
  for (WindowStateRecord& r : records_) {
    std::string name = SectionName(r);
    if (name.empty()) continue;
    std::string piece = (first ? "" : ",") + name;
    // Load reads no more than 1023 characters of the list. A name that would pass the limit is
    // left out whole rather than cut, though its section is still written below.
    if (lru.size() + piece.size() <= 1023) {
      lru += piece;
      first = false;
    }
    if (r.dirty) {
      file.Set(name, "TRect", RectText(r.rect));
      file.Set(name, "WindowIsOpen", std::to_string(r.open));
      if (r.kind == kWsGraph) file.Set(name, "Масштаб", std::to_string(r.scale));
      r.dirty = false;
    }
  }
  // The list is rebuilt from the record order at every save, so changes of order or membership
  // need only modified_, not a record's dirty flag.
  file.Set("Mainwindow", "LRU", lru);
  file.Set("Mainwindow", "TRect", RectText(mainRect_));
  file.Flush();
  modified_ = false;
}

// The graph and the protocol are matched by kind alone, ignoring code and number. Stations are
// matched by code and number, and either station kind finds them. The first match wins; -1 means
// none.
int CAllWindowsState::Find(int32_t code, int32_t number, int32_t kind) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    const WindowStateRecord& r = records_[i];
    if (kind == kWsGraph || kind == kWsProtocol) {
      if (r.kind == kind) return static_cast<int>(i);
    } else if (kind == kWsStation700 || kind == kWsStation) {
      if (r.code == code && r.number == number) return static_cast<int>(i);
    } else {
      return -1;
    }
  }
  return -1;
}

// The caller's dirty flag is kept: a record appended with it clear gets into the LRU list, but its
// section is not written until a setter marks it.
void CAllWindowsState::Append(const WindowStateRecord& record) {
  records_.push_back(record);
  modified_ = true;
}

bool CAllWindowsState::Get(WindowStateRecord& out, int index) const {
  if (!Inside(index)) return false;
  out = records_[static_cast<size_t>(index)];
  return true;
}

// Later records move down by one, so indexes obtained from Find before this call must be looked up
// again.
void CAllWindowsState::RemoveAt(int index) {
  if (!Inside(index)) return;
  records_.erase(records_.begin() + index);
  modified_ = true;
}

TRect CAllWindowsState::GetRect(int index) const {
  // Unlike Get, which returns false, a bad index is reported as a fault here, so a -1 from Find
  // must be tested before the call.
  if (!Inside(index)) qz_Vector::Fault("[]", index);
  return records_[static_cast<size_t>(index)].rect;
}

int32_t CAllWindowsState::GetScale(int index) const {
  if (!Inside(index)) qz_Vector::Fault("[]", index);
  return records_[static_cast<size_t>(index)].scale;
}

// Like the other setters, ignored while active_ is false. Both flags are needed: modified_ lets
// Save run at all, dirty makes it write this record's section.
void CAllWindowsState::SetRect(int index, int left, int top, int right, int bottom) {
  if (!active_ || !Inside(index)) return;
  WindowStateRecord& r = records_[static_cast<size_t>(index)];
  r.rect = TRect(left, top, right, bottom);
  r.dirty = true;
  modified_ = true;
}

void CAllWindowsState::SetScale(int index, int32_t scale) {
  if (!active_ || !Inside(index)) return;
  records_[static_cast<size_t>(index)].scale = scale;
  records_[static_cast<size_t>(index)].dirty = true;
  modified_ = true;
}

void CAllWindowsState::SetOpen(int index) {
  if (!active_ || !Inside(index)) return;
  records_[static_cast<size_t>(index)].open = 1;
  records_[static_cast<size_t>(index)].dirty = true;
  modified_ = true;
}

void CAllWindowsState::SetClosed(int index) {
  if (!active_ || !Inside(index)) return;
  records_[static_cast<size_t>(index)].open = 0;
  records_[static_cast<size_t>(index)].dirty = true;
  modified_ = true;
}

void CAllWindowsState::MoveToEnd(int index) {
  if (!active_ || !Inside(index)) return;
  // Copied by value, because erase shifts the elements and a reference would no longer name this
  // record. Moving index 1 of four turns the old 2 and 3 into 1 and 2, and the moved record
  // becomes 3.
  WindowStateRecord r = records_[static_cast<size_t>(index)];
  records_.erase(records_.begin() + index);
  records_.push_back(r);
  modified_ = true;
}

void CAllWindowsState::SetMainRect(int left, int top, int right, int bottom) {
  if (!active_) return;
  mainRect_ = TRect(left, top, right, bottom);
  modified_ = true;
}
