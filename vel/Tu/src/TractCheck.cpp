// The telesignal tract check: the station's bits from its ".nts" file, a
// window that shows them a column per group (the header on top, then its
// 16 bits), coloured by the channel layer's frames and grey after 7 s
// without one.
#include "Tu/TractCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "platform/codepage.h"
#include "platform/tick.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/window.h"

namespace {

constexpr unsigned kNoDataTimer = 1019;
// The silence is looked at twice a second, so the grey can come up to about half a second after
// the limit.
constexpr unsigned kNoDataCheckMs = 500;
constexpr int kGroupsShown = 8;
constexpr int kRowsShown = 1 + kNtsBitsPerPage;

class CCheckTractTS;
// The one open check (a window of the process, owned by its parent window,
// which deletes it; it forgets itself here).
CCheckTractTS* g_open = nullptr;

class CCheckTractTS : public wl::TWindow {
 public:
  // The base class gets no caption; it is set at the end, once the station's display name has been
  // formatted.
  CCheckTractTS(wl::TWindow* parent, int32_t station, NtsList list)
      : wl::TWindow(parent, nullptr), station_(station), list_(std::move(list.entries)), items_(list_.size()) {
    Attr.Style = wl::WS_POPUP | wl::WS_CAPTION | wl::WS_SYSMENU | wl::WS_THICKFRAME | wl::WS_VISIBLE;
    Attr.W = 720;
    Attr.H = 420;
    Attr.X = 60;
    Attr.Y = 60;
    char caption[128];
    std::snprintf(caption, sizeof caption, "Тракт ТС: %s", StationDisplayName(StationCodeByIndex(station)).c_str());
    SetCaption(caption);
  }
  // Clearing the pointer here covers a window deleted without CleanupWindow having run, such as
  // one whose creation failed. The comparison keeps another window's pointer intact.
  ~CCheckTractTS() override {
    if (g_open == this) g_open = nullptr;
  }
  void SetupWindow() override {
    wl::TWindow::SetupWindow();
    SetTimer(kNoDataTimer, kNoDataCheckMs);
  }
  void CleanupWindow() override {
    KillTimer(kNoDataTimer);
    if (g_open == this) g_open = nullptr;
    wl::TWindow::CleanupWindow();
  }
  void EvTimer(unsigned id) override {
    if (id == kNoDataTimer) TimerTick(plat::GetTickCount());
  }

  // Counts the frame and restarts the silence period even when no bit changes; the repaint is
  // asked for only when an item's value did change.
  void Feed(const uint8_t* bytes, size_t length, int kind) {
    (kind == kTractFrameMarks ? framesMarks_ : framesState_)++;
    receiving_ = true;
    lastFrame_ = plat::GetTickCount();
    if (items_.Feed(bytes, length, kind)) Invalidate(false);
    if (kind == kTractFrameState) TraceRed();
  }
  // Clearing receiving_ first means that TimerTick does nothing more until the next frame sets it
  // again.
  void GoGrey() {
    receiving_ = false;
    if (items_.Grey()) Invalidate(false);
  }
  void TimerTick(uint32_t nowMs) {
    // The unsigned difference stays right when the tick counter wraps: a last frame at 0xFFFFFF00
    // and a tick at 0x100 are 512 ms apart.
    if (receiving_ && nowMs - lastFrame_ >= kTractNoDataMs) GoGrey();
  }

  void Paint(wl::TDC& dc, bool, wl::TRect&) override {
    const wl::TRect client = GetClientRect();
    // The 20 pixels kept back at the bottom hold the counter line. The lower bound of 1 keeps
    // cells from vanishing in a very small window.
    const int width = std::max(1, client.Width() / kGroupsShown), height = std::max(1, (client.Height() - 20) / kRowsShown);
    dc.SelectObject(wl::TFont(nullptr, -10));
    dc.SetBkMode(wl::TRANSPARENT);
    dc.SelectObject(wl::TPen(wl::Rgb(128, 128, 128), 1));
    const std::vector<uint32_t>& data = items_.Data();
    for (size_t i = 0; i < list_.size() && i < static_cast<size_t>(kGroupsShown * kRowsShown); ++i) {
      // Items run down a column before moving right. With 17 rows, item 18 is column 1, row 1: the
      // first bit of the second group.
      const int column = static_cast<int>(i) / kRowsShown, row = static_cast<int>(i) % kRowsShown;
      wl::TRect cell(column * width, row * height, (column + 1) * width, (row + 1) * height);
      const bool header = list_[i].Header;
      dc.FillRect(cell, wl::TBrush(header ? wl::Rgb(240, 240, 240) : (data[i] & 0xFFFFFFu)));
      dc.SelectObject(wl::TBrush::Hollow());
      dc.Rectangle(cell);
      wl::TRect text(cell.left + 3, cell.top, cell.right - 2, cell.bottom);
      // The top byte of an item is its mark and the low three bytes its colour, so a marked item
      // gets the star without losing the colour.
      const bool marked = (data[i] >> 24) == 0xFF;
      dc.DrawText((marked ? "* " : "") + list_[i].Name, text, wl::DT_LEFT | wl::DT_VCENTER | wl::DT_SINGLELINE);
    }
    char counters[64];
    std::snprintf(counters, sizeof counters, "%d (%d/%d)", framesState_ + framesMarks_, framesState_, framesMarks_);
    wl::TRect bottom(4, client.Height() - 18, client.Width(), client.Height());
    dc.DrawText(std::string(receiving_ ? "Данные поступают  " : "Нет данных  ") + counters, bottom,
                wl::DT_LEFT | wl::DT_SINGLELINE);
  }

  int32_t station_;
  // Must stay declared before items_: members are initialised in declaration order, and items_
  // takes its size from the list already moved in here.
  std::vector<NTS> list_;
  TractCheckItems items_;
  int framesState_ = 0, framesMarks_ = 0;
  bool receiving_ = false;
  uint32_t lastFrame_ = 0;

 private:
  // The trace line of the items a state frame set (the run's summary).
  void TraceRed() {
    std::string red;
    const std::vector<uint32_t>& data = items_.Data();
    // Headers are left out, but they count in the numbering, so the traced numbers are positions
    // in the list. The mark byte is masked off so that marked red items are found too.
    for (size_t i = 0; i < data.size(); ++i)
      if (!list_[i].Header && (data[i] & 0xFFFFFFu) == kTractRed) red += (red.empty() ? "" : ", ") + std::to_string(i);
    DebugTrace().PrintFmt("Tract check: %s red %s", StationDisplayName(StationCodeByIndex(station_)).c_str(),
                          red.empty() ? "none" : red.c_str());
  }
};

}  // namespace

// Lays a frame's bits over the items, two bytes to a group. A marks frame replaces the top byte
// only and any other kind the colour only, so the two kinds can arrive in either order. The result
// tells whether an item changed.
bool TractCheckItems::Feed(const uint8_t* bytes, size_t length, int kind) {
  if (!bytes) return false;
  bool changed = false;
  for (size_t i = 0; i < length && i < data_.size(); ++i)
    for (int place = 0; place < 8; ++place) {
      // The i / 2 + 1 steps over the headers at 0, 17, 34 and so on: byte 0 fills items 1 to 8,
      // byte 1 items 9 to 16, byte 2 items 18 to 25.
      const size_t item = i * 8 + i / 2 + 1 + static_cast<size_t>(place);
      // A frame longer than the file's groups colours only what exists.
      if (item >= data_.size()) return changed;
      // The highest bit comes first: 0x80 in byte 0 sets item 1, 0x01 sets item 8.
      const bool set = (bytes[i] >> (7 - place)) & 1;
      uint32_t& d = data_[item];
      const uint32_t now = kind == kTractFrameMarks ? ((d & 0x00FFFFFFu) | (set ? 0xFF000000u : 0))
                                                    : ((d & 0xFF000000u) | (set ? kTractRed : kTractBlue));
      changed |= now != d;
      d = now;
    }
  return changed;
}

// Changes the colour of every item, headers included, and keeps the marks. A second call in a row
// returns false.
bool TractCheckItems::Grey() {
  bool changed = false;
  for (uint32_t& d : data_) {
    const uint32_t now = (d & 0xFF000000u) | kTractGrey;
    changed |= now != d;
    d = now;
  }
  return changed;
}

NtsList LoadStationNts(int32_t stationNumber) {
  const char* record = StationShortRecord(stationNumber);
  std::string base = record ? record : "";
  // Cut at the first dot, not the last: "a.b.c" gives "a". A name without a dot stays whole, as
  // find then returns npos.
  base = base.substr(0, base.find('.'));
  if (base.empty()) base = "noname";
  // The station's name is 1251 text; the file system's names are UTF-8.
  const std::filesystem::path file =
      std::filesystem::path(CompositionFolder()) / (plat::ToUtf8(base, plat::CodePage::Cp1251) + ".nts");
  return LoadNtsFile(file.string(), ResourceText(kTextTractBitNoName).narrow, true);
}

// Does nothing while a check is open, so the existing window keeps its station. Codes below 10000
// and codes without a station index are refused before any file is read.
void RunCheckTractTS(wl::TWindow* parent, int32_t stationCode) {
  if (stationCode < 10000 || g_open) return;
  const int32_t number = StationIndexByCode(stationCode);
  if (number < 1) return;
  g_open = new CCheckTractTS(parent, number, LoadStationNts(number));
  // The destructor resets g_open, so after a failed creation the next call can try again.
  if (!g_open->Create()) delete g_open;
}

wl::TWindow* OpenTractCheck() { return g_open; }

// Harmless with no check open, since deleting a null pointer does nothing.
void CloseTractCheck() { delete g_open; }

// Only frames of the station on show get through; those of other stations neither count nor end
// the silence.
void TractCheckFeed(int32_t stationNumber, int32_t, bool, const uint8_t* bytes, size_t length, int kind) {
  if (!g_open || g_open->station_ != stationNumber || !bytes || length < 1) return;
  g_open->Feed(bytes, length, kind);
}

void TractCheckRefresh(int32_t stationNumber) {
  if (g_open && g_open->station_ == stationNumber) g_open->GoGrey();
}

void TractCheckRefreshAll() {
  if (g_open) g_open->GoGrey();
}

// Takes the same path as the window's own timer, with the caller's time, which must come from the
// same tick count as lastFrame_.
void TractCheckTimerTick(uint32_t nowMs) {
  if (g_open) g_open->TimerTick(nowMs);
}

// The view points into the open window and copies only the numbers, so list and data are valid no
// longer than that window. With no check open the view is returned as constructed.
TractCheckView OpenTractCheckView() {
  TractCheckView v;
  if (!g_open) return v;
  v.station = g_open->station_;
  v.list = &g_open->list_;
  v.data = &g_open->items_.Data();
  v.framesState = g_open->framesState_;
  v.framesMarks = g_open->framesMarks_;
  v.receiving = g_open->receiving_;
  return v;
}
