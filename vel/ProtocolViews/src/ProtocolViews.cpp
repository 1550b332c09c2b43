// The protocol query dialogs and their views.
#include "ProtocolViews/ProtocolViews.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Info/ShiftReport.h"
#include "Info/TextHelpers.h"
#include "Lgk/ListPrint.h"
#include "Se/StationIdentity.h"
#include "Tu/TuProtocol.h"
#include "platform/codepage.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/notavailable.h"

namespace {

// The templates: the query with stations, the system protocol's query, the
// view.
constexpr unsigned kProtQueryTemplate = 31;
constexpr unsigned kProtSysTemplate = 34;
constexpr unsigned kProtViewTemplate = 37;

constexpr int kIdOk = 1;
constexpr int kIdDate = 102;
constexpr int kIdDays = 103;
constexpr int kIdDayShift = 104;
constexpr int kIdNightShift = 105;
constexpr int kIdStations = 106;
constexpr int kIdList = 101;
constexpr unsigned kIdClose = 902;
constexpr unsigned kIdPrint = 909;
constexpr unsigned kQueryTextLimit = 20;

// Seconds, added to or taken from a midnight in universal time, so a day here is 86400 seconds
// with no daylight-saving jumps.
constexpr time_t kDay = 86400;
constexpr time_t kDayShiftStart = 8 * 3600;
constexpr time_t kDayShiftEnd = 20 * 3600;
constexpr time_t kEveningBefore = 4 * 3600;  // from: 20:00 of the day before
constexpr time_t kEveningOf = 20 * 3600;     // to: 20:00 of the last day

constexpr const char* kPrintCaption = "ДАТА                  ПОДПИСЬ \n\r";

bool Checked(const wl::TCheckBox* b) { return b->GetCheck() == wl::TCheckBox::BF_CHECKED; }
void Check(wl::TCheckBox* b, bool on) { b->SetCheck(on ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED); }

std::string Utf8Text(uint32_t id) { return plat::ToUtf8(ResourceText(id).narrow); }

// Formats in universal time, as the game clock is read elsewhere here; a local conversion would
// shift the printed hours by the zone.
std::string DateText(time_t t) {
  struct tm u {};
  gmtime_r(&t, &u);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &u);
  return text;
}

// The event protocol's kind of a view type; -1 for the other types.
int32_t EventKindOf(uint8_t viewType) {
  // View types and event kinds are numbered differently: view 2 is kind 0. Zero is therefore a
  // valid kind, and callers must test for >= 0, not for non-zero.
  switch (viewType) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 2;
    default: return -1;
  }
}

}  // namespace

// ---- The date picture and the query check ----

bool MatchesDatePicture(const std::string& text, bool whole) {
  static constexpr std::string_view kPicture = "##.##.##";
  // With `whole` false an empty text passes, so an edit can be cleared and typed anew. Each
  // position is checked on its own: "3.1" fails at its second character, where the picture wants a
  // digit, so single-digit days need a leading zero.
  if (text.size() > kPicture.size() || (whole && text.size() != kPicture.size())) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (kPicture[i] == '#' ? !std::isdigit(c) : c != '.') return false;
  }
  return true;
}

// Reads three runs of one to four digits with one punctuation character between them and nothing
// after. It is looser than the picture, so it also takes "1/2/2024". A true result only means the
// text was readable; callers must look at `exact` as well.
bool ReadQueryDate(const std::string& text, time_t& midnight, bool& exact) {
  int numbers[3] = {};
  size_t at = 0;
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      if (at >= text.size() || !std::ispunct(static_cast<unsigned char>(text[at]))) return false;
      ++at;
    }
    size_t digits = 0;
    long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0) return false;
    numbers[n] = static_cast<int>(value);
  }
  if (at != text.size()) return false;
  const int day = numbers[0], month = numbers[1];
  int year = numbers[2];
  // "79" becomes 2079 and "80" becomes 1980; a year of 100 or more is taken as written.
  if (year < 80) year += 2000;
  else if (year < 100) year += 1900;
  struct tm t {};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  // For "30.02.24" timegm rewrites the fields to 1 March 2024, so the comparison below finds day 1
  // instead of 30 and `exact` is false. The day, month and year must be kept in their own
  // variables for this, since `t` is overwritten.
  midnight = timegm(&t);
  // timegm normalises the fields: a date that does not exist comes back as
  // another.
  exact = t.tm_mday == day && t.tm_mon == month - 1 && t.tm_year == year - 1900;
  return true;
}

// Called on partial text, so a beginning of the picture is enough; null counts as empty and passes
// here, while IsValid refuses it.
bool ZDataValid::IsValidInput(const char* text) const { return MatchesDatePicture(text ? text : "", false); }

bool ZDataValid::IsValid(const char* text) const {
  const std::string t = text ? text : "";
  if (!MatchesDatePicture(t, true)) return false;
  time_t midnight = 0;
  bool exact = false;
  return ReadQueryDate(t, midnight, exact) && exact;
}

// `out` is written only on success. The future test comes before the existence test, so 31.02 of a
// coming year reports kQueryFutureDate, not kQueryNoSuchDate.
int CheckProtocolQuery(const std::string& date, const std::string& days, time_t gameNow, ProtocolQuery& out) {
  // Digits only: a sign or a blank is refused, which keeps the count from being negative. An empty
  // text passes and counts as 0 days.
  if (days.find_first_not_of("0123456789") != std::string::npos) return kQueryBadInput;
  const long dayCount = days.empty() ? 0 : std::strtol(days.c_str(), nullptr, 10);
  time_t midnight = 0;
  bool exact = false;
  if (!ReadQueryDate(date, midnight, exact)) return kQueryBadInput;
  // Midnight is compared, so the current game day is accepted at any hour.
  if (midnight > gameNow) return kQueryFutureDate;
  if (!exact) return kQueryNoSuchDate;
  // For 10.03.24 and 3 days the period runs from 09.03 20:00 to 13.03 20:00, which is 96 hours;
  // with 0 days it is the 24 hours ending at 20:00 on the date.
  out.from = midnight - kEveningBefore;
  out.to = midnight + dayCount * kDay + kEveningOf;
  return kQueryOk;
}

// ---- The query dialogs ----

DEFINE_RESPONSE_TABLE1(ZProtocolDlg, TRpcDialog,
  wl::EvCommand(kIdDayShift, &ZProtocolDlg::DayClicked),
  wl::EvCommand(kIdNightShift, &ZProtocolDlg::NightClicked),
  wl::EvCommand(kIdOk, &ZProtocolDlg::CmOk))

ZProtocolDlg::ZProtocolDlg(wl::TWindow* parent, unsigned resId, bool withStations, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), withStations_(withStations) {
  // Without a station list the pointer stays null; SetupWindow and CmOk test the pointer, not
  // `withStations_`.
  if (withStations_) stations_ = new wl::TListBox(this, kIdStations);
  day_ = new wl::TCheckBox(this, kIdDayShift);
  night_ = new wl::TCheckBox(this, kIdNightShift);
  date_ = new wl::TEdit(this, kIdDate, kQueryTextLimit);
  days_ = new wl::TEdit(this, kIdDays, kQueryTextLimit);
  date_->SetValidator(new ZDataValid);  // the edit owns it
}

void ZProtocolDlg::SetupWindow() {
  // The base call comes first: the controls need their windows before they can be filled below.
  TRpcDialog::SetupWindow();
  if (stations_) {
    // Station numbers start at 1 and the list ends at the first number without a name. CmOk turns
    // the list index back into a number by adding 1, so entries must stay in this order without
    // gaps.
    for (int32_t n = 1;; ++n) {
      const char* name = StationShortRecord(n);
      if (!name || !*name) break;
      stations_->AddString(name);
    }
    if (stations_->GetCount() > 0) stations_->SetSelIndex(0);
  }
  // The game time is read as a universal time.
  const time_t now = GameClock::Instance().Now();
  struct tm u {};
  gmtime_r(&now, &u);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%y", &u);
  date_->SetText(text);
  // Seconds since midnight choose the shift: 08:00 exactly is already day, 20:00 exactly is
  // already night. Just one box starts checked.
  const time_t ofDay = now % kDay;
  const bool dayShift = ofDay >= kDayShiftStart && ofDay < kDayShiftEnd;
  Check(day_, dayShift);
  Check(night_, !dayShift);
  days_->SetText("3");
  KeepOnScreen();
}

// The results 1, 2 and 3 are the period codes handed to the views, so the bit order matters.
int32_t ZProtocolDlg::Shifts() const { return (Checked(day_) ? 1 : 0) | (Checked(night_) ? 2 : 0); }

// At least one shift stays chosen.
void ZProtocolDlg::DayClicked() {
  if (!Checked(day_)) Check(night_, true);
}
// Mirror of DayClicked. As SetupWindow checks one box and neither handler leaves both clear,
// Shifts() stays within 1 to 3; both boxes may be checked together.
void ZProtocolDlg::NightClicked() {
  if (!Checked(night_)) Check(day_, true);
}

// Checks the input against the game time of this moment, not that of the dialog's opening. The
// dialog is not closed here, so after the view returns another period can be queried.
void ZProtocolDlg::CmOk() {
  std::string date = date_->GetText().substr(0, 10);
  // Three characters limit the count to 999 days, which keeps the day arithmetic small.
  std::string days = days_->GetText().substr(0, 3);
  ProtocolQuery q;
  const int error = CheckProtocolQuery(date, days, GameClock::Instance().Now(), q);
  if (error != kQueryOk) {
    char text[512];
    // The resource text serves as the format string, so it must hold one conversion for an int:
    // the error number.
    std::snprintf(text, sizeof text, ResourceText(kTextProtocolQueryError).narrow, error);
    const std::string caption = ResourceText(kTextProtocolQueryErrorCaption).narrow;
    wl::MessageBox(GetHandle(), text, caption.c_str(), wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    date_->SetFocus();
    return;
  }
  // The list index is zero-based and stations count from 1: the first entry gives station 1. A
  // dialog without a list passes 0.
  const int32_t station = stations_ ? stations_->GetSelIndex() + 1 : 0;
  Show(q.from, q.to, Shifts(), station);
}

ZProtSys::ZProtSys(wl::TWindow* parent, wl::TModule* module) : ZProtocolDlg(parent, kProtSysTemplate, false, module) {}

// Ignores the station and passes 0. The view is a temporary object: Execute is modal, so it lives
// until the user closes it.
void ZProtSys::Show(time_t from, time_t to, int32_t shifts, int32_t) {
  ZViewProtocol(this, 3, ResourceText(kTextSystemProtocolCaption).narrow, from, to, shifts, 0).Execute();
}

ZProtEc::ZProtEc(wl::TWindow* parent, wl::TModule* module) : ZProtocolDlg(parent, kProtQueryTemplate, true, module) {}

void ZProtEc::SetupWindow() {
  ZProtocolDlg::SetupWindow();
  // The template is shared with ZProtTu, so the caption that tells them apart is set here, after
  // the base setup.
  SetCaption(ResourceText(kTextObjectProtocolQueryCaption).narrow);
}

void ZProtEc::Show(time_t from, time_t to, int32_t shifts, int32_t station) {
  ZViewProtocol(this, 1, ResourceText(kTextObjectProtocolCaption).narrow, from, to, shifts, station).Execute();
}

ZProtTu::ZProtTu(wl::TWindow* parent, wl::TModule* module) : ZProtocolDlg(parent, kProtQueryTemplate, true, module) {}

void ZProtTu::SetupWindow() {
  ZProtocolDlg::SetupWindow();
  SetCaption(ResourceText(kTextTuProtocolCaption).narrow);
}

// The only query that opens the eight-column view; that one sets its own caption, so none is
// passed.
void ZProtTu::Show(time_t from, time_t to, int32_t shifts, int32_t station) {
  ZViewProtocol_TU(this, from, to, shifts, station).Execute();
}

// ---- The one-column view ----

DEFINE_RESPONSE_TABLE1(ZViewProtocol, TRpcDialog,
  wl::EvCommand(kIdClose, &ZViewProtocol::CmClose),
  wl::EvCommand(kIdPrint, &ZViewProtocol::CmPrint))

ZViewProtocol::ZViewProtocol(wl::TWindow* parent, uint8_t viewType, std::string caption, time_t from, time_t to,
                             int32_t shifts, int32_t station, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kProtViewTemplate), module),
      viewType_(viewType),
      caption_(std::move(caption)),
      from_(from),
      to_(to),
      shifts_(shifts),
      station_(station) {
  list_ = new wl::TListView(this, kIdList);
}

void ZViewProtocol::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(caption_.c_str());
  // The column takes the client width less 16 pixels, but at least 40 when the list is very
  // narrow.
  list_->InsertColumn(0, " ", std::max(list_->GetClientRect().Width() - 16, 40));
  if (viewType_ == 0) {
    const size_t taken = ShiftFileScan(list_, kTextListView, from_, to_, shifts_, 0, "");
    DebugTrace().Print(Mprintf("Shift report: %zu records", taken));
  } else if (const int32_t kind = EventKindOf(viewType_); kind >= 0) {
    // The query takes times as 32-bit seconds, hence the narrowing casts. A view type without a
    // kind gets -1, skips this branch and leaves the list empty.
    ShowTextBlock(EventPro::Instance().QueryText(kind, int32_t(from_), int32_t(to_), shifts_, station_),
                  kTextListView, list_);
    if (viewType_ == 3)
      DebugTrace().Print(Mprintf("Protocol viewer: %d records of system.pro from %s to %s", Lines(),
                                 DateText(from_).c_str(), DateText(to_).c_str()));
  }
  KeepOnScreen();
}

// Counts the items in the list control itself, so the number means something only after
// SetupWindow has filled it.
int ZViewProtocol::Lines() const { return list_->GetItemCount(); }

void ZViewProtocol::CmClose() { Destroy(int(kIdClose)); }

void ZViewProtocol::CmPrint() { PrintListWindow(*list_, 1, caption_.c_str(), kPrintCaption); }

// ---- The telecontrol view ----

std::vector<TuProtocolRow> SplitTuProtocol(const std::string& whole) {
  std::vector<TuProtocolRow> rows;
  // Without a carriage return find gives npos and the whole text is kept. The line views below
  // point into this copy, so it must outlive them.
  const std::string text = whole.substr(0, whole.find('\r'));
  std::vector<std::string_view> lines;
  for (size_t from = 0; from <= text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (end > from) lines.emplace_back(text.data() + from, end - from);
    from = end + 1;
  }
  int ordinal = 0;
  for (const std::string_view line : lines) {
    // Counted before the field check below, so a skipped line leaves a gap in the shown numbers.
    ++ordinal;
    size_t at = 0;
    int fields = 0;
    // The next field: leading copies of the separator skipped, then up to
    // the separator (the rest of the line when it is missing).
    auto take = [&](char separator) {
      while (at < line.size() && line[at] == separator) ++at;
      // A field past the end of the line comes back empty and is not counted, so short lines need
      // no special handling.
      if (at >= line.size()) return std::string();
      ++fields;
      const size_t end = line.find(separator, at);
      std::string field(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      at = end == std::string_view::npos ? line.size() : end + 1;
      return field;
    };
    TuProtocolRow row;
    row.columns[0] = std::to_string(ordinal);
    // The calls must follow the order of the text, not of the columns. For `12.03 10:15 PS1 "ON"
    // <ok> by: X : note` columns 1 and 2 get the first two words, 3 gets `PS1`, 6 gets `ON`, 4
    // gets `ok`, ` by` is dropped, 5 gets ` X` and 7 gets ` note`.
    row.columns[1] = take(' ');
    row.columns[2] = take(' ');
    row.columns[3] = take('"');
    // Removes the blank before the quote: `PS1 ` becomes `PS1`. A field of one or two characters
    // is left alone.
    if (row.columns[3].size() > 2) row.columns[3].pop_back();
    // Cut only what the field holds: a short field is kept whole.
    row.columns[6] = take('<');
    // Removes the closing quote and the blank before the bracket: `ON" ` becomes `ON`.
    if (row.columns[6].size() > 3) row.columns[6].resize(row.columns[6].size() - 2);
    row.columns[4] = take('>');
    take(':');
    row.columns[5] = take(':');
    // Text after the last separator is the comment. Only then does column 5 lose its last
    // character, the blank before the colon; otherwise that character may belong to the field.
    if (at < line.size()) {
      row.columns[7] = std::string(line.substr(at));
      row.comment = true;
      if (row.columns[5].size() > 2) row.columns[5].pop_back();
    }
    if (fields < 3) continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

DEFINE_RESPONSE_TABLE1(ZViewProtocol_TU, TRpcDialog,
  wl::EvCommand(kIdClose, &ZViewProtocol_TU::CmClose),
  wl::EvCommand(kIdPrint, &ZViewProtocol_TU::CmPrint))

ZViewProtocol_TU::ZViewProtocol_TU(wl::TWindow* parent, time_t from, time_t to, int32_t shifts, int32_t station,
                                   wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kProtViewTemplate), module),
      from_(from),
      to_(to),
      shifts_(shifts),
      station_(station) {
  list_ = new wl::TListView(this, kIdList);
}

void ZViewProtocol_TU::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(ResourceText(kTextTuProtocolCaption).narrow);
  static constexpr int kWidths[8] = {30, 60, 60, 80, 50, 50, 200, 83};
  for (int c = 0; c < 8; ++c)
    list_->InsertColumn(c, c == 0 ? std::string(" ") : Utf8Text(kTextTuProtocolColumn1 + uint32_t(c - 1)), kWidths[c]);
  // No protocol is treated like an empty text: the view opens with its headings and no rows.
  const std::optional<std::string> text = LoadTuProtocol(int32_t(from_), int32_t(to_), station_);
  const std::vector<TuProtocolRow> rows = SplitTuProtocol(text.value_or(std::string()));
  // The fixed widths are the minimum. In column 1 a text of 8 characters needs 8 * 6 + 12 = 60 and
  // just fits; 10 characters widen it to 72. The size is taken before the UTF-8 conversion, which
  // would count Cyrillic letters twice.
  int widths[8];
  for (int c = 0; c < 8; ++c) widths[c] = kWidths[c];
  for (const TuProtocolRow& row : rows) {
    const int item = list_->InsertItem(-1, plat::ToUtf8(row.columns[0]));
    for (int c = 1; c < 8; ++c) list_->SetItemText(item, c, plat::ToUtf8(row.columns[c]));
    comment_ = comment_ || row.comment;
    // Widths grow to the widest text: about 6 pixels to a character.
    for (int c = 0; c < 8; ++c)
      widths[c] = std::max(widths[c], int(row.columns[c].size()) * 6 + 12 + (c == 0 ? 10 : 0));
  }
  int total = 0;
  for (int c = 0; c < 8; ++c) {
    list_->SetColumnWidth(c, widths[c]);
    if (c < 7 || comment_) total += widths[c];
  }
  // Removed only after all rows are read, as one comment in any row keeps the column, and after
  // the loop above, which addresses all eight columns.
  if (!comment_) list_->DeleteColumnsFrom(7);
  // Both rectangles are read before either window moves.
  const wl::TRect listRect = list_->GetWindowRect();
  const wl::TRect dialogRect = GetWindowRect();
  // Only widens. With no rows the seven columns total 530, so a list narrower than 555 grows to
  // 555. List and dialog grow by the same amount, which keeps the margin between them.
  const int grow = std::max(0, total + 25 - listRect.Width());
  // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
  // coordinates, so the corner is converted.
  list_->MoveWindow(wl::TRect(ScreenToClient(listRect.TopLeft()), wl::TSize(listRect.Width() + grow, listRect.Height())));
  MoveWindow(wl::TRect(dialogRect.TopLeft(), wl::TSize(dialogRect.Width() + grow, dialogRect.Height())));
  // Must come after the resize, as the wider dialog may reach past the screen's edge.
  KeepOnScreen();
}

void ZViewProtocol_TU::CmClose() { Destroy(int(kIdClose)); }

void ZViewProtocol_TU::CmPrint() {
  // The column count must match what SetupWindow left in the list: 8 with comments, 7 once the
  // last column is deleted.
  PrintListWindow(*list_, comment_ ? 8 : 7, ResourceText(kTextTuProtocolCaption).narrow, kPrintCaption);
}

// ---- The viewers of the main menu ----

void RunProtocolViewer(wl::TWindow* parent, const char* viewerClass) {
  // Null becomes an empty name and, like any name without a branch, ends in the notice below. The
  // names are compared exactly, including case. The dialogs are modal, so this returns once the
  // viewer is closed.
  const std::string name = viewerClass ? viewerClass : "";
  if (name == "ZProtSys") {
    ZProtSys(parent).Execute();
  } else if (name == "ZProtEc") {
    ZProtEc(parent).Execute();
  } else if (name == "ZProtTu") {
    ZProtTu(parent).Execute();
  } else {
    ShowNotAvailableYet(name.c_str());
  }
}
