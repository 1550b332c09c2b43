// The time of day entry of the train graph's time pane.
#include "HemWindow/TimeLayout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "HemWindow/HemLayout.h"
#include "wl/dc.h"
#include "wl/timevalidator.h"

namespace {

// GetTime measures in these seconds which day a typed hour and minute belong to.
constexpr time_t kHalfDay = 43200, kDay = 86400;

// The number a field's text starts with (none: 0), from at most two
// characters.
int FieldNumber(const wl::TEdit& edit) {
  // The parse skips leading blanks and stops at the first non-digit, so "7x" gives 7. The range is
  // not checked here.
  const std::string text = edit.GetText().substr(0, 2);
  return std::atoi(text.c_str());
}

// The edits of the time layouts of `pane`, in their order: hours and
// minutes of the first, then of the second.
std::vector<wl::TWindow*> PaneTimeEdits(const wl::TWindow& pane) {
  // Children of other types are skipped. The result follows the order of Children(), and
  // EvFocusRequest relies on it for its steps.
  std::vector<wl::TWindow*> edits;
  for (wl::TWindow* c : pane.Children())
    if (auto* layout = dynamic_cast<TTimeLayout*>(c)) {
      edits.push_back(layout->HoursEdit());
      edits.push_back(layout->MinutesEdit());
    }
  return edits;
}

}  // namespace

TTimeLayout::TTimeLayout(wl::TWindow* owner, int kind, wl::TWindow* parent, const char* title, wl::TModule* module)
    : wl::TWindow(parent, title, module), owner_(owner), background_(wl::GetSysColor(wl::COLOR_WINDOW)) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  // Until SetEvent takes an event, Moment is 0 and GetTime works from that date.
  std::memset(static_cast<void*>(&event_), 0, sizeof event_);
  {
    // There is no window yet, so the texts are measured on a small memory DC. The sizes place the
    // children side by side: with digits 14 wide and a colon 4 wide, the hours start at 0, the
    // colon at 14 and the minutes at 18, and the preferred width is 32.
    wl::TMemoryDC dc(1, 1);
    digits_ = dc.GetTextExtent("99");
    colonSize_ = dc.GetTextExtent(":");
  }
  const int h = colonSize_.cy;
  hours_ = new TEditTime(this, kHoursId, 0, 0, digits_.cx, h);
  colon_ = new wl::TStatic(this, kColonId, ":", digits_.cx, 0, colonSize_.cx, h);
  minutes_ = new TEditTime(this, kMinutesId, digits_.cx + colonSize_.cx, 0, digits_.cx, h);
  hours_->SetValidator(new wl::TTimeValidator(kind, 0, 23));
  minutes_->SetValidator(new wl::TTimeValidator(kind, 0, 59));
  Attr.W = GetPreferredWidth();
  Attr.H = GetPreferredHeight();
}

TTimeLayout::~TTimeLayout() = default;

int TTimeLayout::GetPreferredWidth() const { return 2 * digits_.cx + colonSize_.cx; }
int TTimeLayout::GetPreferredHeight() const { return colonSize_.cy; }

void TTimeLayout::SetupWindow() {
  wl::TWindow::SetupWindow();
  colon_->SetText(":");
  brush_ = std::make_unique<wl::TBrush>(background_);
  // RecolorEdits passes over an edit without a window, so it comes after the base class's setup.
  RecolorEdits();
}

// The layout keeps the returned brush, and the next call replaces it, so a caller must not hold on
// to the pointer.
const wl::TBrush* TTimeLayout::EvCtlColorEdit(wl::TDC& dc, wl::THandle) {
  if (auto* pane = dynamic_cast<THemLayoutTime*>(GetParent())) {
    pane->SetEditColors(dc);
  } else {
    dc.SetBkColor(background_);
    dc.SetTextColor(wl::Rgb(0, 0, 0));
  }
  // The brush is made from what the DC now holds, so it matches the text background whichever
  // branch set it.
  brush_ = std::make_unique<wl::TBrush>(dc.GetBkColor());
  return brush_.get();
}

void TTimeLayout::RecolorEdits() {
  for (TEditTime* e : {hours_, minutes_}) {
    if (!e->IsWindow()) continue;
    // The colours are worked out on a scratch DC by the same path a paint request takes, then
    // copied to the edit.
    wl::TMemoryDC dc(1, 1);
    EvCtlColorEdit(dc, e->GetHandle());
    e->SetColors(dc.GetBkColor(), dc.GetTextColor());
  }
}

void TTimeLayout::Paint(wl::TDC& dc, bool, wl::TRect& rect) { dc.FillRect(rect, wl::TBrush(background_)); }

void TTimeLayout::SetTime(time_t moment) {
  std::tm t{};
  localtime_r(&moment, &t);
  int hour = t.tm_hour, minute = t.tm_min;
  // From 30 seconds on, the next minute; the date takes no part.
  if (t.tm_sec >= 30 && ++minute == 60) {
    minute = 0;
    if (++hour == 24) hour = 0;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%02d", hour);
  hours_->SetText(text);
  std::snprintf(text, sizeof text, "%02d", minute);
  minutes_->SetText(text);
}

// The typed hour and minute are put on the local date of the stored event, then moved by a day if
// that brings them nearer. Without a window it returns 0 and leaves `out` alone.
int TTimeLayout::GetTime(time_t& out) const {
  if (!IsWindow() || !hours_ || !minutes_) return 0;
  const time_t reference = event_.Moment;
  std::tm t{};
  localtime_r(&reference, &t);
  t.tm_hour = FieldNumber(*hours_);
  t.tm_min = FieldNumber(*minutes_);
  t.tm_sec = 0;
  time_t result = std::mktime(&t);
  // With an event at 23:59:45 and 00:00 in the fields, the first result is 86385 seconds early; a
  // day is added and it ends 15 seconds after the event. An event at 00:10 with 23:50 typed goes
  // back a day in the same way. A distance of exactly half a day is left as it is.
  if (std::llabs(static_cast<long long>(result - reference)) > kHalfDay) {
    if (reference < result && std::llabs(static_cast<long long>(result - kDay - reference)) < kHalfDay) result -= kDay;
    else if (reference >= result && std::llabs(static_cast<long long>(result + kDay - reference)) < kHalfDay)
      result += kDay;
  }
  out = result;
  return 1;
}

void TTimeLayout::SetEvent(const HemEvent& e) {
  // An event of another category changes nothing: the former event and the shown time both stay.
  if (e.Cat < 32 || e.Cat > 36) return;
  event_ = e;
  SetTime(e.Moment);
}

void TTimeLayout::GetEditHandles(std::pair<wl::THandle, wl::THandle>& handles) const {
  if (!IsWindow()) return;
  handles = {hours_->GetHandle(), minutes_->GetHandle()};
}

void TTimeLayout::SetColors(wl::TColor background, wl::TColor) {
  background_ = background;
  if (IsWindow()) {
    RecolorEdits();
    Invalidate(true);
  }
}

bool TTimeLayout::EnableWindow(bool enable) {
  // The old state must be read before the base call changes it. It is the return value, and is
  // false while there is no window.
  const bool wasDisabled = IsWindow() && !IsWindowEnabled();
  wl::TWindow::EnableWindow(enable);
  for (TEditTime* e : {hours_, minutes_}) {
    e->EnableWindow(enable);
    e->SetReadOnly(!enable);
  }
  return wasDisabled;
}

wl::LRESULT TTimeLayout::EvFocusRequest(wl::WPARAM direction, wl::LPARAM id) {
  wl::TWindow* pane = dynamic_cast<THemLayoutTime*>(GetParent());
  if (!pane) return 0;
  // `id` names the edit that asks. A nonzero direction goes back and zero goes forward; the result
  // is 1 only if the focus was moved.
  wl::TWindow* from = id == kHoursId ? hours_ : id == kMinutesId ? minutes_ : nullptr;
  if (!from) return 0;
  // The pane's four fields in order: the focus goes to the previous or the
  // next one, and stays at either end.
  const std::vector<wl::TWindow*> edits = PaneTimeEdits(*pane);
  for (size_t i = 0; i < edits.size(); ++i) {
    // The fields are compared by pointer because both layouts give their edits the same ids. Going
    // forward from the first layout's minutes, index 1, leads to the second layout's hours, index
    // 2.
    if (edits[i] != from) continue;
    if (direction != 0 && i == 0) return 0;
    if (direction == 0 && i + 1 == edits.size()) return 0;
    edits[direction != 0 ? i - 1 : i + 1]->SetFocus();
    return 1;
  }
  return 0;
}

wl::LRESULT TTimeLayout::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::EditFieldStep) return EvFocusRequest(wParam, lParam);
  // The edits' focus notices go on to the pane, which keeps its edit open
  // while the focus stays among its fields.
  if (msg == wl::WM_COMMAND && GetParent()) {
    // The low word of wParam is the control's id and the high word its notification code.
    const unsigned id = unsigned(wParam & 0xFFFF), code = unsigned(wParam >> 16);
    if ((id == kHoursId || id == kMinutesId) && (code == wl::EN_SETFOCUS || code == wl::EN_KILLFOCUS))
      return GetParent()->SendMessage(msg, wParam, lParam);
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}
