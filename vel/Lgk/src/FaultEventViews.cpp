// The protocol views of one fault and the completed-fault view.
#include "Lgk/FaultEventViews.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Lgk/FaultBlank.h"
#include "Lgk/ListPrint.h"
#include "Net/ModelInterface.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/dialog.h"
#include "wl/rpcdialog.h"
#include "wl/uicp.h"

namespace {

// The most bytes of text asked of the model for one event. The buffer in ReadEvent is one byte
// longer and zeroed, so a text of the full 500 bytes still ends in a zero.
constexpr size_t kEventText = 500;
// Code B of a journal entry or call shown in the journal's view, and of a
// crew's report.
constexpr int32_t kJournalEntry = 1, kCrewReport = 8;

// Stops at the first zero byte or at `size`, whichever comes first, so a fixed-size name field
// filled to its last byte is read without running past it.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }


// The fault's event `index`: its record and text; false when the model
// gives none.
bool ReadEvent(int32_t fault, int32_t index, FaultEventEntry& out) {
  // The row and the text go into local buffers and are copied to `out` after the call succeeds, so
  // a failed read leaves the caller's entry as it was.
  char row[sizeof(FaultEventRecord)] = {};
  char text[kEventText + 1] = {};
  int32_t length = static_cast<int32_t>(kEventText);
  try {
    if (model::rpcfaultGetEventText(fault, index, sizeof row, row, &length, text) == 0) return false;
  } catch (const std::exception& e) {
    LogError("Событие %d неисправности %d: %s", static_cast<int>(index), static_cast<int>(fault), e.what());
    return false;
  }
  std::memcpy(&out.record, row, sizeof out.record);
  out.text = Field(text, kEventText);
  return true;
}

// A refusal, an exception and a negative count all come back as 0, so callers can loop up to the
// result without a check of their own.
int32_t EventCount(int32_t fault) {
  int32_t count = 0;
  try {
    if (model::rpcfaultGetEventCount(fault, &count) == 0) return 0;
  } catch (const std::exception& e) {
    LogError("События неисправности %d: %s", static_cast<int>(fault), e.what());
    return 0;
  }
  return std::max<int32_t>(count, 0);
}

}  // namespace

// The result must fit 16 bytes with its closing zero; the longest format used here, "%H:%M:%S ",
// takes nine characters. The second is shown in the time zone of the process.
std::string GameTimeText(int32_t second, const char* format) {
  const time_t t = second;
  tm local{};
  localtime_r(&t, &local);
  char text[16] = {};
  strftime(text, sizeof text, format, &local);
  return text;
}

// Chooses the duty shown for a person. A name that agrees with the configured duty officer in its
// first nine bytes, or that is the teacher's, gives "ДСП"; otherwise the short name in the record
// is used.
std::string EventDutyText(const DutyRecord& duty, const char* name, size_t nameSize) {
  char officer[64] = {};
  ProfileReadString("настройка", "ФамилияДСП", "Дежурный", officer, sizeof officer);
  const size_t n = std::min<size_t>(nameSize, 9);
  const std::string sender = Field(name, nameSize);
  if (std::strncmp(name, officer, n) == 0 || sender == "Преподаватель") return "ДСП";
  return Field(duty.shortName, sizeof duty.shortName);
}

// ------------------------------------------------------------ the view

TListFaultEventView::TListFaultEventView(int32_t faultKey, wl::TWindow* parent, int resourceId,
                                         const std::string& registryName)
    : wl::TListViewSpec(parent, resourceId, registryName, 4), TRenewListMess(faultKey) {}

void TListFaultEventView::SetupWindow() {
  wl::TListViewSpec::SetupWindow();
  const struct {
    const char* title;
    int width;
  } columns[] = {{"Описание", 210}, {"Время", 45}, {"Должность", 70}, {"Фамилия", 88}};
  for (int i = 0; i < 4; ++i) InsertColumn(i, plat::ToUtf8(columns[i].title), columns[i].width);
  LoadColumns();
  Refresh(true);
}

// Both are reset together: `read_` counts the model's events already looked at, `entries_` holds
// those kept for display, so `read_` can be the larger.
void TListFaultEventView::Clear() {
  read_ = 0;
  entries_.clear();
}

// Empties the view without reading the new fault; its events appear at the next Refresh.
void TListFaultEventView::SetFault(int32_t faultKey) {
  DeleteAllItems();
  Clear();
  faultKey_ = faultKey;
}

// Reads what was added since the last call: with `read_` 5 and a count of 7, events 5 and 6 are
// fetched. An equal count ends the call at once, so an event changed in place shows up after
// Renewal, which clears first.
void TListFaultEventView::Load() {
  const int32_t count = faultKey_ != 0 ? EventCount(faultKey_) : 0;
  if (count == read_) return;
  // A protocol that shrank (entries were removed) is read again whole.
  if (count < read_) Clear();
  const bool debug = ProfileReadBool("настройка", "отладка", false);
  for (int32_t i = read_; i < count; ++i) {
    FaultEventEntry e;
    // A skipped event still counts in `read_` below, so it is not asked for again until Clear.
    if (!ReadEvent(faultKey_, i, e)) continue;
    if (qz::Value(e.record.codeB) == kJournalEntry || debug) entries_.push_back(std::move(e));
  }
  read_ = count;
}

// Rebuilds the rows from `entries_`, two for each entry: sender, then recipient. Both carry the
// entry's index as item data, so a row of either kind leads back to its record.
void TListFaultEventView::Refresh(bool scroll) {
  if (!IsWindow()) return;
  Load();
  DeleteAllItems();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const FaultEventRecord& r = entries_[i].record;
    const int sender = InsertItem(-1, plat::ToUtf8(entries_[i].text));
    SetItemData(sender, static_cast<intptr_t>(i));
    SetItemText(sender, 1, GameTimeText(qz::Value(r.gameTime), "%H:%M"));
    SetItemText(sender, 2, plat::ToUtf8(EventDutyText(r.sender, r.senderName, sizeof r.senderName)));
    SetItemText(sender, 3, plat::ToUtf8(Field(r.senderName, sizeof r.senderName)));
    // The second row is inserted even without a recipient and then stays blank, which keeps the
    // rows in pairs.
    const int recipient = InsertItem(-1, "");
    SetItemData(recipient, static_cast<intptr_t>(i));
    if (qz::Value(r.recipient.code) != 0) {
      SetItemText(recipient, 1, GameTimeText(qz::Value(r.replyTime), "%H:%M"));
      SetItemText(recipient, 2, plat::ToUtf8(EventDutyText(r.recipient, r.recipientName, sizeof r.recipientName)));
      SetItemText(recipient, 3, plat::ToUtf8(Field(r.recipientName, sizeof r.recipientName)));
    }
  }
  if (scroll && GetItemCount() > 0) EnsureVisible(GetItemCount() - 1);
}

// The cached entries are dropped first because Load does nothing when the count is unchanged.
void TListFaultEventView::Renewal(int32_t faultKey) {
  if (faultKey != faultKey_) return;
  Clear();
  Refresh(true);
}

// ----------------------------------------------------- the repair lines

std::vector<RepairLine> FaultRepairLines(int32_t faultKey) {
  // Crew reports come in the order of the events, each with its index in the model; the closing
  // line has no event and carries -1.
  std::vector<RepairLine> lines;
  const int32_t count = EventCount(faultKey);
  for (int32_t i = 0; i < count; ++i) {
    FaultEventEntry e;
    if (!ReadEvent(faultKey, i, e) || qz::Value(e.record.codeB) != kCrewReport) continue;
    lines.push_back({GameTimeText(qz::Value(e.record.gameTime), "%H:%M:%S ") + e.text, i});
  }
  int32_t status = 0;
  try {
    // Without a known status the reports are still returned, just with no closing line.
    if (model::rpcfaultGetState(faultKey, &status) == 0) return lines;
  } catch (const std::exception&) {
    return lines;
  }
  if (status >= kStatusDeleted)
    lines.push_back({status == kStatusRepairedToo ? "НЕИСПРАВНОСТЬ ЗАВЕРШЕНА ПРИНУДИТЕЛЬНО" : "НЕИСПРАВНОСТЬ УСТРАНЕНА",
                     -1});
  return lines;
}

// --------------------------------------------------- the completed view

namespace {

constexpr int kCompletedTemplate = 312;
enum : int { kRepairLines = 113, kEvents = 102, kPrintEvents = 101, kCloseView = 112, kClosed = 935 };

// Shows the repair lines and the event protocol of one fault. Both controls are created with the
// dialog as their parent, and the class does not delete them itself.
class CFaultCompletedViewDialog : public TRpcDialog {
 public:
  CFaultCompletedViewDialog(int32_t faultKey, wl::TWindow* parent)
      : TRpcDialog(parent, kCompletedTemplate),
        fault_(faultKey),
        lines_(new wl::TListBox(this, kRepairLines)),
        events_(new TListFaultEventView(faultKey, this, kEvents, "\\FaultCompletedView\\Events")) {}

  DECLARE_RESPONSE_TABLE(CFaultCompletedViewDialog)
 public:
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    int32_t status = 0;
    bool known = false;
    try {
      known = model::rpcfaultGetState(fault_, &status) != 0;
    } catch (const std::exception&) {
    }
    // Outside debug mode the status must be strictly above kStatusDeleted. The close is posted,
    // not made directly, so that it is handled after the setup has returned.
    if (!known || !(ProfileReadBool("настройка", "отладка", false) || status > kStatusDeleted)) {
      PostMessage(wl::WM_CLOSE);
      return;
    }
    for (const RepairLine& line : FaultRepairLines(fault_)) {
      // The event index is attached at the position the list box reports, so it stays with its
      // line wherever the box puts it.
      const int at = lines_->AddStringUtf8(plat::ToUtf8(line.text));
      lines_->SetItemData(at, line.eventIndex);
    }
    SetCaption(Cp1251ToUi("Устранение неисправности.").c_str());
    KeepOnScreen();
  }

  // The columns are saved before the base class takes the window down. CmClose passes through here
  // as well, so the print and close buttons need no saving of their own.
  void Destroy(int retVal = 0) override {
    events_->SaveColumns();
    TRpcDialog::Destroy(retVal);
  }

 private:
  void CmPrint() { PrintListWindow(*events_, 4, "Протокол неисправности", ""); }
  void CmClose() { Destroy(kClosed); }

  int32_t fault_;
  wl::TListBox* lines_;
  TListFaultEventView* events_;
};

DEFINE_RESPONSE_TABLE1(CFaultCompletedViewDialog, TRpcDialog,
                       wl::EvCommand(kPrintEvents, &CFaultCompletedViewDialog::CmPrint),
                       wl::EvCommand(kCloseView, &CFaultCompletedViewDialog::CmClose));

}  // namespace

int RunFaultCompletedView(wl::TWindow* parent, int32_t faultKey) {
  CFaultCompletedViewDialog dialog(faultKey, parent);
  return dialog.Execute();
}
