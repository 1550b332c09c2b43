// The texts of the LocoNet diagnostic log, its filter, and the window that
// lists it (template 149).
#include "Layout/LocoNetDiagnostics.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Layout/LocoNet.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/trace.h"
#include "wl/ctrlresize.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/regpos.h"

// Makes the text of one cell; the column numbers follow the order of kColumns. The list, the log
// line and the trace summary all take their text from here, so a change shows in all three.
std::string LocoNetLogColumnText(const LocoNetLogEntry& entry, int column) {
  char text[32];
  switch (column) {
    case 0:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d.%3d", entry.time.wHour, entry.time.wMinute, entry.time.wSecond,
                    entry.time.wMilliseconds);
      return text;
    case 1:
      return entry.direction == kLocoNetLogReceived ? "In-> " : "Out<-";
    case 2: {
      std::string bytes;
      for (uint8_t b : entry.bytes) {
        std::snprintf(text, sizeof text, " %02X", b);
        bytes += text;
      }
      return bytes;
    }
    case 3: {
      LocoNetMessage m;
      // The entry may hold more bytes than a message can, so the copy is cut to
      // kLocoNetMessageMax. A shortened message is then described like any other, by what
      // LocoNetDescribe finds valid in it.
      m.length = static_cast<int32_t>(std::min<size_t>(entry.bytes.size(), kLocoNetMessageMax));
      std::copy_n(entry.bytes.begin(), m.length, m.data);
      return LocoNetDescribe(m);
    }
    default:
      return {};
  }
}

// The columns run together with no separator, unlike the lines of LocoNetLogTraceSummary. This is
// the text LocoNetLogRefresh gives the log for an entry, so a search across a column border must
// allow for the missing gap.
std::string LocoNetLogLineOf(const LocoNetLogEntry& entry) {
  std::string line;
  for (int c = 0; c < kLocoNetLogColumns; ++c) line += LocoNetLogColumnText(entry, c);
  return line;
}

int LocoNetLogRefresh() { return LocoNetLogRefreshWith(LocoNetLogLineOf); }

// Changes the text only and keeps the expression flag in force. The refresh runs whether or not
// the filter was accepted, and the caller may pass null for the error.
bool LocoNetLogSetFilter(const std::string& text, std::string* error) {
  std::string reason;
  const bool put = LocoNetLogPutFilter(text, LocoNetLogFilterIsExpression(), reason);
  if (error) *error = reason;
  LocoNetLogRefresh();
  return put;
}

// The position counts the filtered rows, not the entries of the whole log. A row that is no longer
// there yields an empty text, so the list can ask for it without harm.
std::string LocoNetLogText(int position, int column) {
  LocoNetLogEntry entry;
  if (!LocoNetLogFilteredEntry(position, entry)) return {};
  return LocoNetLogColumnText(entry, column);
}

void LocoNetLogTraceSummary(int first) {
  if (!LocoNetLogExists()) return;
  D_Xprintf& trace = DebugTrace();
  const uint32_t count = LocoNetLogCount();
  trace.Print("Журнал LocoNet: записей " + std::to_string(count));
  LocoNetLogEntry entry;
  // A negative limit is raised to 0 before the cast, as -1 would otherwise turn into a huge
  // unsigned number. The loop also ends at the first entry that can't be fetched, so fewer lines
  // than the count printed above may follow.
  for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(std::max(first, 0)) && LocoNetLogEntryAt(i, entry); ++i) {
    std::string line = "Журнал LocoNet: ";
    for (int c = 0; c < kLocoNetLogColumns; ++c) {
      if (c > 0) line += " | ";
      line += LocoNetLogColumnText(entry, c);
    }
    trace.Print(line);
  }
  trace.Flush();
}

namespace {

constexpr int kTemplate = 149;
enum : int { kList = 101, kShown = 104, kEverySecond = 105, kFilters = 106, kExpression = 110, kApply = 120 };
constexpr unsigned kRefreshTimer = 1;
constexpr unsigned kRefreshMs = 1000;
constexpr int kRememberedFilters = 10;
// Shown in place of an empty filter only; it is never put in force as a filter.
constexpr const char* kEmptyFilter = "<пусто>";
constexpr const char* kFiltersKey = "\\Loconet\\DiagnWnd\\Filters";

struct Column {
  const char* heading;
  int width;
  wl::TVirtualListView::Align align;
};
constexpr Column kColumns[kLocoNetLogColumns] = {
    {"Время", 30, wl::TVirtualListView::Align::Left},
    {"In/Out", 60, wl::TVirtualListView::Align::Centre},
    {"Данные", 120, wl::TVirtualListView::Align::Left},
    {"Комментарии", 120, wl::TVirtualListView::Align::Left},
};

// Gives "Filtr0" to "Filtr9" for the ten remembered filters. Loading and saving both use these
// names, so changing the spelling would lose the filters already stored.
std::string FilterValueName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", "Filtr", i);
  return name;
}

// The log's list, its filter and the filters the operator used last.
class DiagnWnd : public wl::TDialog, public TRegPosSaveWindow {
 public:
  explicit DiagnWnd(wl::TWindow* parent)
      : wl::TDialog(parent, kTemplate, LanguageModule()),
        TRegPosSaveWindow("\\Loconet\\DiagnWnd"),
        list_(new wl::TVirtualListView(this, kList)),
        shown_(new wl::TEdit(this, kShown)),
        everySecond_(new wl::TCheckBox(this, kEverySecond)),
        filters_(new wl::TComboBox(this, kFilters)),
        expression_(new wl::TCheckBox(this, kExpression)) {
    new wl::TButton(this, kApply);
    // The list holds no texts of its own: it asks for a cell by row and column when it needs one.
    // The log's texts are converted to UTF-8 here, as the headings are in SetupWindow.
    list_->SetTextSource([](int row, int column) { return plat::ToUtf8(LocoNetLogText(row, column)); });
  }

  // The order matters. The base class goes first, since the controls must exist before they are
  // used. The resizer remembers the layout before the saved window position is restored, and the
  // Resize that follows fits the controls to the restored size. The columns are inserted before
  // the list gets its row count.
  void SetupWindow() override {
    wl::TDialog::SetupWindow();
    resize_.SetWindow(this);
    using R = wl::CCtrlResize;
    resize_.AddControl(kFilters, R::kTopStays | R::kLeftStays | R::kRightFollows);
    resize_.AddControl(kApply, R::kTopStays | R::kRightFollows);
    resize_.AddControl(kExpression, R::kTopStays | R::kRightFollows);
    resize_.AddControl(kEverySecond, R::kTopStays | R::kRightFollows);
    resize_.AddControl(kShown, R::kTopStays | R::kLeftStays | R::kRightFollows);
    resize_.AddControl(kList, R::kTopStays | R::kLeftStays | R::kRightFollows | R::kBottomFollows);
    resize_.Remember();
    TRegPosSaveWindow::SetupWindow();
    resize_.Resize(false);
    ShowFilter(LocoNetLogFilterText());
    expression_->SetCheck(LocoNetLogFilterIsExpression() ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
    for (const Column& c : kColumns) list_->InsertColumn(list_->GetColumnCount(), plat::ToUtf8(c.heading), c.width, c.align);
    everySecond_->SetCheck(wl::TCheckBox::BF_CHECKED);
    StartRefresh();
    list_->SetItemCount(LocoNetLogRefresh());
    LoadFilters();
  }

  // Every way out (the window's cross, Escape, the log's end) passes here.
  void Destroy(int retVal = 0) override {
    // Read before the base class destroys the window, as it decides afterwards whether this object
    // must delete itself. A dialog whose Create failed has no window, and ShowDiagnWnd deletes it
    // instead.
    const bool hadWindow = IsWindow();
    if (hadWindow) {
      // The filters are read from the combo box, so they must be saved while it still exists.
      SaveFilters();
      list_->DeleteAllItems();
      // The log forgets the window only if it is this one. Afterwards ShowDiagnWnd finds no open
      // window and makes a new one.
      if (LocoNetLogWindow() == GetHandle()) LocoNetLogSetWindow(wl::kNoHandle);
      KillTimer(kRefreshTimer);
      TRegPosSaveWindow::Destroy(retVal);
    }
    wl::TDialog::Destroy(retVal);
    if (!hadWindow || deletePosted_) return;
    // Deleted once the call that closed it has returned, out of its
    // parent's children so that a parent going first does not delete it a
    // second time.
    deletePosted_ = true;
    SetParent(nullptr);
    wl::PostCall([this] { delete this; });
  }

  void EvSize(unsigned sizeType, const wl::TSize& size) override {
    wl::TDialog::EvSize(sizeType, size);
    resize_.Resize();
  }

  void EvTimer(unsigned timerId) override {
    if (timerId == kRefreshTimer) Refresh();
  }

  DECLARE_RESPONSE_TABLE(DiagnWnd)
 public:
  void CmApply() { Apply(expression_->GetCheck() == wl::TCheckBox::BF_CHECKED); }
  // Ticking the box applies the filter at once, with no need for the button.
  void CmExpression() { Apply(expression_->GetCheck() == wl::TCheckBox::BF_CHECKED); }
  // Unticking freezes the rows on view by stopping the timer; applying a filter still refreshes
  // them.
  void CmEverySecond() {
    if (everySecond_->GetCheck() == wl::TCheckBox::BF_CHECKED)
      StartRefresh();
    else
      KillTimer(kRefreshTimer);
  }

 private:
  void StartRefresh() {
    // If no timer is to be had, the operator is told and the window stays usable, but without the
    // refresh every second.
    if (SetTimer(kRefreshTimer, kRefreshMs)) return;
    const wl::TApplication* app = wl::GetApplicationObject();
    wl::MessageBox(GetHandle(), "Out of Timers", app ? app->GetName().c_str() : "", wl::MB_OK | wl::MB_ICONEXCLAMATION);
  }

  void ShowFilter(const std::string& text) { shown_->SetText(text.empty() ? kEmptyFilter : text.c_str()); }

  // The list's count after a refresh: the rows on view stay on view unless
  // the list was scrolled to its end, which then follows the new rows.
  void SetCount(int count) {
    const int old = list_->GetItemCount();
    const int top = std::max(list_->GetTopIndex(), 0);
    // Must be worked out before the new count is set. With 100 rows and 20 to a page, a top row of
    // 80 reaches the end and follows, while 79 stays put. An empty list counts as being at its
    // end.
    const bool followEnd = !(top + list_->CountPerPage() < old);
    list_->SetItemCount(count);
    if (followEnd && count > 0) list_->EnsureVisible(count - 1);
  }

  void Refresh() {
    // The count alone can't show every change: if 5 old entries were dropped and 5 new ones came,
    // it is the same while the rows differ. Only when the count is equal and nothing was dropped
    // is the list left alone.
    const uint32_t dropped = LocoNetLogTakeDropped();
    const int count = LocoNetLogRefresh();
    if (count == list_->GetItemCount() && dropped == 0) return;
    SetCount(count);
  }

  // The combo box's text with the flag as the filter. A text that is no
  // valid expression is refused with a message; the filter in force stays,
  // and so does the flag's box.
  void Apply(bool expression) {
    if (!LocoNetLogExists()) return;  // the log ended; its close is on the way
    const std::string text = filters_->GetText();
    std::string error;
    if (!LocoNetLogPutFilter(text, expression, error)) {
      wl::MessageBox(GetHandle(), ("Неверное регулярное выражение: " + error).c_str(), "Фильтр",
                     wl::MB_OK | wl::MB_ICONEXCLAMATION);
      expression_->SetCheck(LocoNetLogFilterIsExpression() ? wl::TCheckBox::BF_CHECKED
                                                            : wl::TCheckBox::BF_UNCHECKED);
      return;
    }
    Remember(text);
    // Emptied first so that SetCount sees no old rows and goes to the end of the newly filtered
    // list, instead of holding a scroll position that belonged to the former filter.
    list_->DeleteAllItems();
    ShowFilter(text);
    SetCount(LocoNetLogRefresh());
  }

  // Keeps a filter once, leaving a repeated one at its old place. An eleventh entry pushes out the
  // one at index 0.
  void Remember(const std::string& text) {
    if (text.empty()) return;
    for (int i = 0; i < filters_->GetCount(); ++i)
      if (filters_->GetString(i) == text) return;
    filters_->AddString(text.c_str());
    while (filters_->GetCount() > kRememberedFilters) filters_->DeleteString(0);
    // Taking the list's first entry out must not change the text typed.
    filters_->SetText(text.c_str());
  }

  void LoadFilters() {
    plat::RegKey key;
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, std::string(kVelRegistryRoot) + kFiltersKey, key) != plat::RegOk)
      return;
    for (int i = 0; i < kRememberedFilters; ++i) {
      std::string text;
      // Blank values are the unused places written by SaveFilters and are passed over. A missing
      // key simply leaves the list empty.
      if (key.GetString(FilterValueName(i), text) == plat::RegOk && !text.empty()) filters_->AddString(text.c_str());
    }
  }

  void SaveFilters() {
    plat::RegKey key;
    if (plat::RegKey::Create(plat::RegHive::LocalMachine, std::string(kVelRegistryRoot) + kFiltersKey, key) != plat::RegOk)
      return;
    const int count = filters_->GetCount();
    // All ten values are written each time, so that a shorter list leaves no old entries behind:
    // with three filters, Filtr3 to Filtr9 become blank.
    for (int i = 0; i < kRememberedFilters; ++i) key.SetString(FilterValueName(i), i < count ? filters_->GetString(i) : "");
  }

  wl::TVirtualListView* list_;  // the dialog owns its controls
  wl::TEdit* shown_;
  wl::TCheckBox* everySecond_;
  wl::TComboBox* filters_;
  wl::TCheckBox* expression_;
  wl::CCtrlResize resize_;
  // Set once the deletion is queued, so that a second Destroy can't queue another.
  bool deletePosted_ = false;
};

// Ties the control ids to their handlers; a new command needs an entry here as well as its method.
DEFINE_RESPONSE_TABLE1(DiagnWnd, wl::TDialog, wl::EvCommand(kApply, &DiagnWnd::CmApply),
                       wl::EvCommand(kExpression, &DiagnWnd::CmExpression),
                       wl::EvCommand(kEverySecond, &DiagnWnd::CmEverySecond), wl::EvSizeMsg())

}  // namespace

// Keeps to one window at a time: if the one registered with the log is still open, it is brought
// up again. A new window is registered only after Create has succeeded, since it has no handle
// before.
void ShowDiagnWnd() {
  if (!LocoNetLogExists()) return;
  if (wl::TWindow* open = wl::GetWindowPtr(LocoNetLogWindow()); open && open->IsWindow()) {
    open->Show(wl::SW_SHOW);
    open->SetFocus();
    return;
  }
  const wl::TApplication* app = wl::GetApplicationObject();
  auto* w = new DiagnWnd(app ? app->GetMainWindow() : nullptr);
  if (!w->Create()) {
    delete w;
    return;
  }
  LocoNetLogSetWindow(w->GetHandle());
  w->Show(wl::SW_SHOW);
  w->SetFocus();
}
