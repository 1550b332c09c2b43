// The depot dialog and the refill of the open ones.
#include "Tu/DepotDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Info/ReferenceTexts.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/uicp.h"

namespace {

// The width and header text of each column of the list.
constexpr struct {
  int width;
  uint32_t header;
} kColumns[] = {{90, kTextDepotColumnFirst},     {40, kTextDepotColumnFirst + 1},  {30, kTextDepotColumnFirst + 2},
                {80, kTextDepotColumnFirst + 3}, {101, kTextDepotColumnFirst + 4}, {100, kTextDepotColumnFirst + 5},
                {130, kTextDepotColumnFirst + 6}};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr size_t kTrackNameLimit = 18;
constexpr size_t kDepotNameBytes = 35;

// The open depot dialogs: their windows, the names of their depots and the
// ESR codes of their sections' stations, as the refill compares them from
// any thread.
struct OpenDepot {
  // Identifies the entry when the dialog leaves the list, and receives the posted refill.
  wl::THandle window;
  std::string name;
  int32_t stationCode;
};
// Guards the list of open depots; hold it for every use of OpenDepots().
std::mutex g_openMutex;
std::vector<OpenDepot>& OpenDepots() {
  static std::vector<OpenDepot> open;
  return open;
}

std::string Text(uint32_t id) { return ResourceText(id).narrow; }
std::string Utf8(const std::string& text1251) { return plat::ToUtf8(text1251); }

// Puts the value into the language pack's text. A text without exactly one plain %d comes back as
// it is, without the number, because a wrong conversion would make snprintf read arguments that
// were not passed.
std::string FormatNumber(uint32_t format, int32_t value) {
  char text[128];
  std::snprintf(text, sizeof text, "%s", Text(format).c_str());
  // The pack's text is checked before it is used as a format: one %d.
  const std::string f = text;
  if (std::count(f.begin(), f.end(), '%') != 1 || f.find("%d") == std::string::npos) return f;
  char out[160];
  std::snprintf(out, sizeof out, f.c_str(), value);
  return out;
}

// "hh:mm" of a game second, empty for 0.
std::string ClockText(int32_t second) {
  if (second == 0) return {};
  // The double remainder brings negative seconds into the day as well: -60 gives 86340, shown as
  // 23:59. Only an exact 0 counts as no time; 86400 shows 00:00.
  const int32_t day = ((second % 86400) + 86400) % 86400;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", day / 3600, day / 60 % 60);
  return text;
}

// The three status texts have consecutive ids; any other status gives an empty cell.
std::string StatusText(int32_t status) {
  if (status < 0 || status > 2) return {};
  return Text(kTextDepotStatusFirst + static_cast<uint32_t>(status));
}

// The track names of the record: each with its zero, closed by an empty one.
std::vector<std::string> TrackNames(const DepotRecord& record) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < sizeof record.text) {
    const size_t length = strnlen(record.text + at, sizeof record.text - at);
    // A name that reaches the end of the field without its zero is dropped, so each name returned
    // is nonempty and was closed inside the record.
    if (length == 0 || at + length >= sizeof record.text) break;
    names.emplace_back(record.text + at, length);
    at += length + 1;
  }
  return names;
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Goes from the section's address to its station number and from there to the station's ESR code;
// 0 when there is no section or no station record.
int32_t StationCodeOfSection(int32_t section) {
  if (section == 0) return 0;
  const StationRecord* station = SeGlobal().Station(o_base(static_cast<recstore::DbAddr>(section)).StationNumber());
  return station ? station->EsrCode : 0;
}

// Runs a model call and turns a lost connection into 0, so callers see it as an unsuccessful
// answer and no exception leaves the window's handlers.
template <typename F>
int32_t AskModel(F call) {
  try {
    return call();
  } catch (const rpc::CallError&) {
    return 0;  // the server is gone: nothing to read or do
  }
}

}  // namespace

DEFINE_RESPONSE_TABLE2(CDepo, TRpcDialog, TRegPosSaveWindow,
  wl::EvCommand(kDepotSendOut, &CDepo::SendOutLocomotive),
  wl::EvCommand(kDepotRefill, &CDepo::FillDepotList))

CDepo::CDepo(wl::TWindow* parent, int32_t section, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module),
      TRegPosSaveWindow("\\LokDepoDialog"),
      section_(section) {
  // The answer is not looked at here: SetupWindow goes by the depot's name in the record and stops
  // when it is empty.
  AskModel([&] { return model::rpcgetDepotInfo(section_, &record_); });
  list_ = new wl::TListWindowEx(this, kDepotList, module, "\\LokDepoDialog", kColumnCount);
  tracks_ = new wl::TComboBox(this, kDepotTracks);
  capacity_ = new wl::TStatic(this, kDepotCapacityText, 256);
  stands_ = new wl::TStatic(this, kDepotStandsText, 256);
  time_ = new wl::TStatic(this, kDepotTimeText, 256);
}

// Takes the dialog off the open list even when Destroy was not called; after Destroy this does
// nothing.
CDepo::~CDepo() { Leave(); }

std::string CDepo::DepotName() const { return FieldText(record_.name, sizeof record_.name); }

void CDepo::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  const std::string name = DepotName();
  if (name.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(g_openMutex);
    // The name is cut to the same 35 bytes as the key in RefreshDepotDialogs; with different cuts
    // a long name would never match.
    OpenDepots().push_back({GetHandle(), name.substr(0, kDepotNameBytes), StationCodeOfSection(section_)});
    listed_ = true;
  }
  resize_.SetWindow(this);
  resize_.AddControl(kDepotList, wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                                     wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows);
  for (int id : {kDepotTracks, kDepotTracksLabel, kDepotSendOut, 2}) resize_.AddControl(id, wl::CCtrlResize::kBottomFollows);
  resize_.Remember();

  SetCaption((Text(kTextDepotCaption) + name).c_str());
  // The number is appended to the text the control already has from the dialog template, so this
  // must run only once per window.
  capacity_->SetText((capacity_->GetText() + FormatNumber(kTextDepotCapacity, qz::Value(record_.values[0]))).c_str());
  stands_->SetText((stands_->GetText() + FormatNumber(kTextDepotStands, qz::Value(record_.values[1]))).c_str());
  time_->SetText((time_->GetText() + FormatNumber(kTextDepotTime, qz::Value(record_.values[2]) / 60)).c_str());

  list_->SetMultipleSelection(true);
  for (int c = 0; c < kColumnCount; ++c) list_->InsertColumn(c, Utf8(Text(kColumns[c].header)), kColumns[c].width);
  list_->LoadColumns();
  FillDepotList();

  // Each track by its bare name, its station character kept as the item's
  // data; the dialog's own section is chosen, else the first track.
  const o_base own(static_cast<recstore::DbAddr>(section_));
  const std::string ownName = own.Address() != 0 ? FieldText(own.OBJNAME, sizeof own.OBJNAME) : std::string();
  int chosen = -1;
  for (const std::string& full : TrackNames(record_)) {
    // Dropping the last character is possible without a check because TrackNames returns no empty
    // name.
    const std::string bare = full.substr(0, full.size() - 1);
    const int item = tracks_->AddString(Cp1251ToUi(bare).c_str());
    if (item < 0) continue;
    // Kept by the combo box's item index, so that SendOutLocomotive gets the name in its 1251
    // bytes and not the text converted for display.
    if (static_cast<size_t>(item) >= trackNames_.size()) trackNames_.resize(static_cast<size_t>(item) + 1);
    trackNames_[static_cast<size_t>(item)] = bare;
    // The cast keeps 1251 letters above 127 from becoming negative item data.
    tracks_->SetItemData(item, static_cast<unsigned char>(full.back()));
    // Compared with the station character included, since tracks of different stations may share a
    // bare name; the first match stays chosen.
    if (chosen < 0 && plat::EqualNoCase1251(full, ownName)) chosen = item;
  }
  if (tracks_->GetCount() > 0) tracks_->SetSelIndex(chosen >= 0 ? chosen : 0);
}

void CDepo::Destroy(int retVal) {
  // Must come before the base classes destroy the window, because Leave finds its entry by the
  // window handle.
  Leave();
  list_->SaveColumns();
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

// `listed_` lets this run from both Destroy and the destructor, and skips dialogs that never got
// onto the list.
void CDepo::Leave() {
  if (!listed_) return;
  const std::lock_guard<std::mutex> lock(g_openMutex);
  std::vector<OpenDepot>& open = OpenDepots();
  const wl::THandle window = GetHandle();
  open.erase(std::remove_if(open.begin(), open.end(), [&](const OpenDepot& d) { return d.window == window; }), open.end());
  listed_ = false;
}

void CDepo::EvSize(unsigned sizeType, const wl::TSize& size) {
  const wl::TRect r = GetWindowRect();
  // Controls are laid out only at an allowed size. A smaller window is first enlarged to the
  // minimum, and the size event that follows from that does the layout.
  if (r.Width() >= kDepotMinWidth && r.Height() >= kDepotMinHeight) {
    TRpcDialog::EvSize(sizeType, size);
    resize_.Resize();
    return;
  }
  SetWindowPos(r.left, r.top, std::max(r.Width(), kDepotMinWidth), std::max(r.Height(), kDepotMinHeight),
               wl::SWP_NOZORDER | wl::SWP_NOMOVE);
}

// Rebuilds the rows from the model and keeps the selection by locomotive, not by row, since rows
// may move between two fills. The record read at opening is used again, so its capacity limits
// every refill.
void CDepo::FillDepotList() {
  std::vector<intptr_t> selected;
  for (int row = 0; row < list_->GetItemCount(); ++row)
    if (list_->IsItemSelected(row)) selected.push_back(list_->GetItemData(row));
  list_->DeleteAllItems();
  const int32_t capacity = std::max(qz::Value(record_.values[0]), 0);
  std::vector<DepotUnitItem> items(static_cast<size_t>(capacity));
  int32_t count = capacity;
  const std::string name = DepotName();
  // `count` goes in as the room in `items` and comes back as the number filled. Any answer but 1,
  // a lost connection included, leaves the list empty.
  if (capacity > 0 && AskModel([&] { return model::rpcgetDepotPeList(name.c_str(), &count, items.data()); }) != 1)
    count = 0;
  // The returned count is held to the buffer's size so that the loop cannot read past `items`.
  count = std::clamp(count, 0, capacity);
  for (int32_t i = 0; i < count; ++i) {
    const DepotUnitItem& item = items[static_cast<size_t>(i)];
    const int32_t unit = qz::Value(item.values[0]);
    // A free stand holds no locomotive: it has no row.
    if (unit == 0) continue;
    const int row = list_->InsertItem(-1, std::to_string(qz::Value(item.values[1])));
    const std::string series = FieldText(item.code, sizeof item.code);
    if (!series.empty()) list_->SetItemText(row, 1, Utf8(series));
    char use[128] = "";
    KindOfUseText(qz::Value(item.kind), use, sizeof use);
    list_->SetItemText(row, 2, Utf8(use));
    // Columns 3 to 5 show values[2] to values[4], each a game second; a 0 leaves the cell empty.
    for (int c = 3; c <= 5; ++c) list_->SetItemText(row, c, ClockText(qz::Value(item.values[c - 1])));
    list_->SetItemText(row, 6, Utf8(StatusText(qz::Value(item.values[5]))));
    // The unit number as row data is what SendOutLocomotive sends and what the next refill uses to
    // restore the selection.
    list_->SetItemData(row, unit);
    if (std::find(selected.begin(), selected.end(), unit) != selected.end()) list_->SetItemSelected(row, true);
  }
}

void CDepo::SendOutLocomotive() {
  // Several rows can be selected in the list, but the command works on exactly one locomotive.
  if (list_->GetSelectedCount() != 1) return;
  int row = 0;
  while (row < list_->GetItemCount() && !list_->IsItemSelected(row)) ++row;
  if (row >= list_->GetItemCount()) return;
  const auto unit = static_cast<int32_t>(list_->GetItemData(row));
  const int track = tracks_->GetSelIndex();
  if (track < 0 || static_cast<size_t>(track) >= trackNames_.size()) return;
  // Rebuilds the full track name that SetupWindow took apart: at most 18 characters of the bare
  // name, then the station character from the item data. The cut comes first so that a long name
  // cannot lose that character.
  std::string name = trackNames_[static_cast<size_t>(track)].substr(0, kTrackNameLimit);
  name += static_cast<char>(tracks_->GetItemData(track));
  const std::string depot = DepotName();
  int32_t result = 0;
  // The refill comes with the depot's change notice.
  AskModel([&] { return model::rpcdepotOperation(depot.c_str(), unit, name.c_str(), &result); });
}

int OpenDepotDialog(wl::TWindow* parent, int32_t section) {
  CDepo dialog(parent, section);
  return dialog.Execute();
}

// Both name and station code must match, so a depot of the same name at another station is left
// alone.
void RefreshDepotDialogs(const std::string& name, int32_t stationCode) {
  const std::string key = name.substr(0, kDepotNameBytes);
  const std::lock_guard<std::mutex> lock(g_openMutex);
  // Posted, not called: the list is then filled by the dialog's own thread through its response
  // table, and the lock is not held during the model call.
  for (const OpenDepot& d : OpenDepots())
    if (d.name == key && d.stationCode == stationCode) wl::PostMessage(d.window, wl::WM_COMMAND, kDepotRefill, 0);
}
