/*
 * Builds the three ASOUP windows of a train and fills them from the run's message store.
 * OpenAsoupWindow is the common entry: it refreshes the window already registered for a train
 * index and kind, or creates one when given a parent. The two lists draw from a private snapshot
 * that ShowThread replaces, while the information dialog gathers its record from the store at each
 * refresh and then passes the refresh on to both lists. The message lists share one sort column
 * and direction at file level. Closing goes through DestroyAndDelete, so a window must be
 * allocated with new and not deleted by its user.
 */
#include "TrnAsoup/AsoupWindows.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMessage.h"
#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTrainInfo.h"
#include "Se/StationIdentity.h"
#include "Trn_window/AsoupLists.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/notavailable.h"

namespace {

// The id of the main list in both list templates, so the operation list uses it as well.
constexpr int kMessages = 101;
constexpr int kContent = 103;
constexpr unsigned kCloseButton = 902;
constexpr unsigned kPrintButton = 909;
// The Print button of the template the operation list shares with the
// information dialog.
constexpr int kVelInfoPrintButton = 122;
// An upper limit, not a required length: a shorter train index is used whole as the key.
constexpr size_t kKeyLength = 14;

// Field codes of the train-operation message.
constexpr int32_t kFieldStation = 4, kFieldTrain = 5, kFieldOperation = 10, kFieldDirection = 11, kFieldDay = 15,
                  kFieldMonth = 16, kFieldHours = 17, kFieldMinutes = 18;

// Shared by all message lists and kept after they close; only ColumnClicked changes the pair. The
// direction is 1 or -1.
int g_sortColumn = 0;
int g_sortDirection = 1;

// The lists take UTF-8, while field values, station names and resource texts come in the program's
// code page.
std::string U(const std::string& cp) { return plat::ToUtf8(cp); }

// A resource with no narrow text becomes an empty string, since a std::string can't be built from
// a null pointer.
std::string Pack(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// Formats the time in the machine's local zone: 36000 gives "01.01 10:00:00" where local time is
// UTC.
std::string StoringTime(int32_t time) {
  const time_t t = time;
  std::tm local{};
  localtime_r(&t, &local);
  char text[124] = {};
  std::strftime(text, sizeof text, "%d.%m %H:%M:%S", &local);
  return text;
}

// A window that deletes itself once the call that closed it has returned,
// out of its parent's children.
template <typename W>
void DestroyAndDelete(W* window, bool& posted, int retVal) {
  // Has to be read before the Destroy calls below, after which it could no longer tell a closing
  // window from one that was never created.
  const bool hadWindow = window->IsWindow();
  // Both bases are called by qualified name; a plain Destroy call would dispatch to the override
  // in W and come straight back here without end.
  window->TRegPosSaveWindow::Destroy(retVal);
  window->TRpcDialog::Destroy(retVal);
  // A window that never existed on screen is left to its creator, as in OpenAsoupWindow after a
  // failed Create. The flag keeps a repeated Destroy from posting a second delete.
  if (!hadWindow || posted) return;
  posted = true;
  window->SetParent(nullptr);
  // The delete is deferred because a member function of the window, such as CmClose, may still be
  // on the call stack. `posted` refers to a member of the window, so it must be set before this
  // call can run.
  wl::PostCall([window] { delete window; });
}

}  // namespace

// Keeps the order in which the store returns the entries. Every entry in the result has a message,
// and the windows rely on this when they dereference it without a check.
std::vector<AsoupSnapshotEntry> AsoupTrainSnapshot(const std::string& trainIndex) {
  std::vector<AsoupSnapshotEntry> snapshot;
  // Each message is copied through its binary form: the store's messages
  // take the train keys of later ones, the copy stays as it was taken.
  for (const AsoupStoreEntry& e : AsoupStoreGet(AsoupStore(), 0, trainIndex.substr(0, kKeyLength))) {
    if (!e.message) continue;
    qz::ByteWriter out;
    e.message->AppendTo(out);
    qz::ByteReader in(out.Out());
    std::unique_ptr<AsoupMessage> copy = AsoupMessage::ReadFrom(in);
    // A message that can't be read back from its bytes is left out instead of being added as a
    // null entry.
    if (copy) snapshot.push_back({e.time, std::move(copy)});
  }
  return snapshot;
}

// ------------------------------------------------------------ ASOUPlist

DEFINE_RESPONSE_TABLE2(ASOUPlist, TRpcDialog, TRegPosSaveWindow,
                       wl::EvCommand(kCloseButton, &ASOUPlist::CmClose),
                       wl::EvCommand(kPrintButton, &ASOUPlist::CmPrint))

ASOUPlist::ASOUPlist(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber)
    : TRpcDialog(parent, wl::TResId(kAsoupListDialog)),
      TRegPosSaveWindow("\\ASOUPlist"),
      TrainInfoWnd(trainIndex, TrainInfoWnd::kAsoupList),
      numberText_(std::to_string(trainNumber)),
      list_(new wl::TListWindowEx(this, kMessages, nullptr, "listASOUP", 3)),
      content_(new wl::TListWindowEx(this, kContent, nullptr, "ASOUPinfo", 2)) {}

ASOUPlist::~ASOUPlist() = default;

int ASOUPlist::SortColumn() { return g_sortColumn; }
int ASOUPlist::SortDirection() { return g_sortDirection; }

// The columns must exist before LoadColumns can apply to them and before ShowThread writes cells
// into them.
void ASOUPlist::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  SetCaption(("Сообщения АСОУП по поезду №" + numberText_ + " <" + TrainText() + ">").c_str());
  list_->InsertColumn(0, U("Время"), 44);
  list_->InsertColumn(1, U("Станция"), 120);
  list_->InsertColumn(2, U("Состав сообщения"), 120);
  content_->InsertColumn(0, U("Имя поля"), 200);
  content_->InsertColumn(1, U("Значение"), 100);
  list_->LoadColumns();
  content_->LoadColumns();
  ShowThread(0);
}

void ASOUPlist::Destroy(int retVal) {
  // The columns can be saved only while their controls exist, hence before DestroyAndDelete and
  // not on a repeated call.
  if (IsWindow()) {
    list_->SaveColumns();
    content_->SaveColumns();
  }
  DestroyAndDelete(this, deletePosted_, retVal);
}

// Handles what the message list reports and ends there, with 0 even for notifications it has no
// use for. Commands with another id go on to the base class.
wl::LRESULT ASOUPlist::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id == static_cast<unsigned>(kMessages)) {
    if (notifyCode == wl::LVN_COLUMNCLICK) ColumnClicked(list_->ClickedColumn());
    else if (notifyCode == wl::LVN_SELCHANGE) ShowContent();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void ASOUPlist::ShowThread(uint16_t) {
  // The rows hold indexes into snapshot_, so a new snapshot must be followed at once by FillRows.
  snapshot_ = AsoupTrainSnapshot(TrainText());
  FillRows();
  if (IsWindow()) SetFocus();
}

// With the sort at column 0, direction 1, a click on column 0 gives (0, -1) and a further click on
// column 2 gives (2, -1): a new column keeps the direction. Only this window is redrawn; other
// open message lists take up the sort when they are next filled.
void ASOUPlist::ColumnClicked(int column) {
  if (column < 0) return;
  if (column == g_sortColumn) g_sortDirection = -g_sortDirection;
  else g_sortColumn = column;
  FillRows();
}

void ASOUPlist::FillRows() {
  std::vector<AsoupListRow> rows;
  rows.reserve(snapshot_.size());
  // Row i describes snapshot_[i]; the order computed below is a list of such indexes and leaves
  // both vectors unsorted.
  for (const AsoupSnapshotEntry& e : snapshot_) rows.push_back(AsoupListRowOf(*e.message, e.time));
  list_->DeleteAllItems();
  // Refilling drops the selected row, so the fields shown for it must go too.
  content_->DeleteAllItems();
  int n = 0;
  for (const size_t i : AsoupListOrder(rows, g_sortColumn, g_sortDirection)) {
    list_->InsertItem(n, U(StoringTime(rows[i].time)));
    list_->SetItemText(n, 1, U(rows[i].stationName));
    list_->SetItemText(n, 2, U(rows[i].composition));
    // Ties the displayed row to its message. If the order is 2, 0, 1, the top row carries 2, and
    // ShowContent finds snapshot_[2] through it.
    list_->SetItemData(n, static_cast<intptr_t>(i));
    ++n;
  }
  // The marks are cleared first because the sort may have moved to another column, perhaps in
  // another window.
  list_->ClearSortImages();
  list_->SetSortDescending(g_sortDirection < 0);
  list_->SetSortImage(g_sortColumn, true);
}

// Empties the field list before looking at the selection, so deselecting leaves it blank.
void ASOUPlist::ShowContent() {
  content_->DeleteAllItems();
  const int selected = list_->GetSelectedIndex();
  if (selected < 0) return;
  const auto index = static_cast<size_t>(list_->GetItemData(selected));
  // Also catches negative item data, which the cast to size_t turns into a very large index.
  if (index >= snapshot_.size()) return;
  int n = 0;
  for (const auto& [code, value] : snapshot_[index].message->FlattenFields()) {
    // A field code without a name still gets its row, with an empty name beside the value.
    const char* name = AsoupFieldName(code);
    content_->InsertItem(n, U(name ? name : ""));
    content_->SetItemText(n, 1, U(value));
    ++n;
  }
}

void ASOUPlist::CmClose() { Destroy(wl::IDCANCEL); }

// The list-printing routine comes with the list-printing component.
void ASOUPlist::CmPrint() { ShowNotAvailableYet("Inkrow"); }

// --------------------------------------------- CASOUP_TrainOperationList

DEFINE_RESPONSE_TABLE2(CASOUP_TrainOperationList, TRpcDialog, TRegPosSaveWindow)

CASOUP_TrainOperationList::CASOUP_TrainOperationList(wl::TWindow* parent, const std::string& trainIndex,
                                                     int32_t trainNumber)
    : TRpcDialog(parent, wl::TResId(kAsoupOperationsDialog)),
      TRegPosSaveWindow("\\ASOUP_TrainOperationList"),
      TrainInfoWnd(trainIndex, TrainInfoWnd::kAsoupOperations),
      trainNumber_(trainNumber),
      list_(new wl::TListWindowEx(this, kMessages, nullptr, "ASOUPoperation", 6)) {}

// The column widths are computed from the list's width at each opening; unlike in the message
// list, they are neither loaded nor saved.
void CASOUP_TrainOperationList::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The template's Print button is the information dialog's.
  if (wl::TWindow* print = ChildWithId(kVelInfoPrintButton)) print->Show(wl::SW_HIDE);
  TRegPosSaveWindow::SetupWindow();
  // The pack's caption names the key where it has "%s"; it is not a format.
  std::string caption = Pack(kTextAsoupOperationsCaption);
  const size_t at = caption.find("%s");
  if (at != std::string::npos) caption.replace(at, 2, TrainText());
  SetCaption(caption.c_str());
  const int width = list_->GetWindowRect().Width();
  struct Column {
    uint32_t text;
    int percent;
  } const columns[] = {{kTextAsoupColumnStation, 18},   {kTextAsoupColumnTime, 10},  {kTextAsoupColumnOperation, 8},
                       {kTextAsoupColumnDirection, 12}, {kTextAsoupColumnTrain, 6}, {kTextAsoupColumnNote, 45}};
  int i = 0;
  // Integer percentages that add up to 99, so the columns stay within the list: a width of 500
  // gives 90, 50, 40, 60, 30 and 225, together 495. The order of the table fixes the column
  // numbers that ShowThread writes to.
  for (const Column& c : columns) list_->InsertColumn(i++, U(Pack(c.text)), width * c.percent / 100);
  ShowThread(0);
}

void CASOUP_TrainOperationList::Destroy(int retVal) { DestroyAndDelete(this, deletePosted_, retVal); }

// Lists the messages in snapshot order; the sort of the message lists has no effect here.
void CASOUP_TrainOperationList::ShowThread(uint16_t) {
  snapshot_ = AsoupTrainSnapshot(TrainText());
  list_->DeleteAllItems();
  int n = 0;
  for (const AsoupSnapshotEntry& e : snapshot_) {
    const AsoupMessage& m = *e.message;
    // The field is text holding a station code. atoi turns an empty or non-numeric text into 0,
    // which is then looked up like any other code.
    list_->InsertItem(n, U(StationDisplayName(std::atoi(m.FieldText(kFieldStation).c_str()))));
    list_->SetItemText(n, 1,
                       U(m.FieldText(kFieldDay) + "." + m.FieldText(kFieldMonth) + "  " + m.FieldText(kFieldHours) +
                         ":" + m.FieldText(kFieldMinutes)));
    list_->SetItemText(n, 2, U(AsoupOperationName(std::atoi(m.FieldText(kFieldOperation).c_str()))));
    // The direction is itself a station code and is shown by that station's name.
    list_->SetItemText(n, 3, U(StationDisplayName(std::atoi(m.FieldText(kFieldDirection).c_str()))));
    list_->SetItemText(n, 4, U(m.FieldText(kFieldTrain)));
    ++n;
  }
  if (IsWindow()) SetFocus();
}

// ---------------------------------------------------- CASOUP_TrainInfoDlg

namespace {
constexpr unsigned kRefreshButton = 161, kMessagesButton = 111, kOperationsButton = 110;
constexpr int kRollingStockShown = 10;
// Entry k uses controls 134 + k and 163 + k, thus 134 to 143 and 163 to 172 for ten entries.
// Raising the limit would run into other controls: 163 + 11 is 174, which shows the operation.
constexpr int kWagonCountFirst = 134, kWagonTypeFirst = 163;
}  // namespace

DEFINE_RESPONSE_TABLE2(CASOUP_TrainInfoDlg, TRpcDialog, TRegPosSaveWindow,
                       wl::EvCommand(kRefreshButton, &CASOUP_TrainInfoDlg::CmRefresh),
                       wl::EvCommand(kMessagesButton, &CASOUP_TrainInfoDlg::CmMessages),
                       wl::EvCommand(kOperationsButton, &CASOUP_TrainInfoDlg::CmOperations))

CASOUP_TrainInfoDlg::CASOUP_TrainInfoDlg(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber)
    : TRpcDialog(parent, wl::TResId(kAsoupInfoDialog)),
      TRegPosSaveWindow("\\ASOUP_TrainInfo"),
      TrainInfoWnd(trainIndex, TrainInfoWnd::kAsoupTrainInfo),
      trainNumber_(trainNumber) {}

void CASOUP_TrainInfoDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  // Calls ShowRecord and not ShowThread, so that opening this dialog doesn't refresh the lists
  // already open for the train.
  ShowRecord();
  char caption[160];
  std::snprintf(caption, sizeof caption, "Сведения о поезде №%d <%s>", trainNumber_, TrainText().c_str());
  SetCaption(caption);
}

void CASOUP_TrainInfoDlg::Destroy(int retVal) { DestroyAndDelete(this, deletePosted_, retVal); }

void CASOUP_TrainInfoDlg::ShowThread(uint16_t) {
  ShowRecord();
  // With a null parent OpenAsoupWindow only refreshes, so a list the user hasn't opened stays
  // closed.
  OpenAsoupWindow(nullptr, TrainText(), trainNumber_, TrainInfoWnd::kAsoupList);
  OpenAsoupWindow(nullptr, TrainText(), trainNumber_, TrainInfoWnd::kAsoupOperations);
  // Each refreshed list takes the focus for itself; this comes last to bring it back to the
  // dialog.
  if (IsWindow()) SetFocus();
}

// Keeps no snapshot: the record is local and is collected anew from the store on every call.
void CASOUP_TrainInfoDlg::ShowRecord() {
  AsoupTrainInfo info;
  CollectAsoupTrainInfo(AsoupStore(), TrainText(), info);
  const auto set = [this](int id, const std::string& text) {
    // An id that the template lacks is passed over silently.
    if (wl::TWindow* control = GetDlgItem(id)) control->SetCaption(text.c_str());
  };
  const std::string* slot = info.slots;
  set(102, slot[0]);
  set(104, slot[1]);
  set(115, slot[2]);
  set(117, slot[3] + "/" + slot[4]);
  set(119, slot[5] + " " + slot[18] + " " + slot[19]);
  set(121, slot[6]);
  set(123, slot[7] + "/" + slot[8]);
  set(125, slot[9]);
  set(127, slot[10]);
  set(129, slot[11] + slot[20] + slot[21] + slot[22] + slot[23]);
  set(131, slot[12]);
  set(132, slot[13]);
  set(154, slot[14]);
  set(156, slot[15]);
  set(160, slot[16]);
  set(162, slot[17]);
  set(174, AsoupOperationName(info.operation));
  set(175, info.dateTime);
  set(176, StationDisplayName(info.station));
  set(177, StationDisplayName(info.direction));
  // Runs over all ten places even when there are fewer entries, so that a refresh with a shorter
  // list blanks what was shown before.
  for (int k = 0; k < kRollingStockShown; ++k) {
    const bool shown = static_cast<size_t>(k) < info.rollingStock.size();
    set(kWagonCountFirst + k, shown ? info.rollingStock[static_cast<size_t>(k)].second : "");
    set(kWagonTypeFirst + k, shown ? RpsName(info.rollingStock[static_cast<size_t>(k)].first) : "");
  }
}

// The dialog serves as parent only if the list has to be created; an open one is just refreshed.
void CASOUP_TrainInfoDlg::CmMessages() { OpenAsoupWindow(this, TrainText(), trainNumber_, TrainInfoWnd::kAsoupList); }

void CASOUP_TrainInfoDlg::CmOperations() {
  OpenAsoupWindow(this, TrainText(), trainNumber_, TrainInfoWnd::kAsoupOperations);
}

TrainInfoWnd* OpenAsoupWindow(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber, int32_t kind) {
  // An open window keeps the train number it was created with; the trainNumber passed here matters
  // only for a new one.
  if (TrainInfoWnd* open = TrainInfoWnd::Find(trainIndex, kind)) {
    open->ShowThread(0);
    return open;
  }
  if (!parent) return nullptr;
  // Two pointers to one object, because each window derives from both classes: Create and delete
  // go through the dialog, the caller gets the train window.
  TRpcDialog* window = nullptr;
  TrainInfoWnd* info = nullptr;
  if (kind == TrainInfoWnd::kAsoupTrainInfo) {
    auto* w = new CASOUP_TrainInfoDlg(parent, trainIndex, trainNumber);
    window = w;
    info = w;
  } else if (kind == TrainInfoWnd::kAsoupList) {
    auto* w = new ASOUPlist(parent, trainIndex, trainNumber);
    window = w;
    info = w;
  } else if (kind == TrainInfoWnd::kAsoupOperations) {
    auto* w = new CASOUP_TrainOperationList(parent, trainIndex, trainNumber);
    window = w;
    info = w;
  } else {
    return nullptr;
  }
  if (!window->Create()) {
    // Without a created window no deferred delete is ever posted, so the object has to be freed
    // here.
    delete window;
    return nullptr;
  }
  return info;
}
