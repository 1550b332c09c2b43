// The protocol of every fault and its list view.
#include "Lgk/FaultEventList.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <set>

#include "Lgk/FaultRecords.h"
#include "Lgk/StationPairTable.h"
#include "Net/ModelInterface.h"
#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

constinit const GameSlot<FaultEventList> kFaultEventList("fault event list");

// Every entry of every journal.
constexpr int32_t kAllEntries = 255;
// The most entries asked for at once: a count beyond it (a damaged or
// hostile answer) is not taken as room to allocate.
constexpr int32_t kMostEntries = 1 << 16;
constexpr size_t kCellText = 250;
// The source flag of an entry the user made.
constexpr int32_t kKindUser = 2;

// strnlen stops at size, so a field filled to its last byte needs no terminator.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// 1251 texts: a letter is one byte, so a cut never splits one.
std::string Cell(std::string text) {
  if (text.size() > kCellText) text.resize(kCellText);
  return text;
}

// Both times are shown as they are kept: the time stamp already carries
// the local time correction, and the game time is the game's own clock.
std::string TimeText(int32_t seconds) {
  const time_t t = seconds;
  tm parts{};
  gmtime_r(&t, &parts);
  char text[32] = {};
  strftime(text, sizeof text, "%d.%m.%y %H:%M:%S", &parts);
  return text;
}

// Post 0 and a code that DutyByCode does not find both give an empty text, so an unknown post
// shows as a blank cell.
std::string PostName(int32_t post) {
  DutyRecord duty{};
  if (post == 0 || !DutyByCode(post, duty)) return {};
  return Field(duty.shortName, sizeof duty.shortName);
}

}  // namespace

// ----------------------------------------------------------- the list

FaultEventList& FaultEventList::Instance() { return *kFaultEventList; }

// The old entries are dropped first, so a failed call, an exception or a count of 0 leaves the
// list empty rather than out of date. One call asks for the count, and a second fetches into room
// made for that many records.
void FaultEventList::Reload() {
  items_.clear();
  int32_t count = 0;
  std::vector<FaultListEntry> records;
  int32_t filled = 0;
  try {
    if (model::rpcfaultGetListCount(kAllEntries, &count) == 0 || count <= 0) return;
    count = std::min(count, kMostEntries);
    records.assign(static_cast<size_t>(count), FaultListEntry{});
    if (model::rpcfaultGetList(kAllEntries, count, records.data(), &filled) == 0) return;
  } catch (const std::exception& e) {
    LogError("Протокол неисправностей: %s", e.what());
    return;
  }
  // The answer never holds more than the room asked for.
  filled = std::clamp(filled, 0, count);
  // The records are copied byte for byte between two types, and this check compares only their
  // sizes. Their fields must also agree in order and type, which the compiler does not test here.
  static_assert(sizeof(FaultListEntry) == sizeof(FaultListTransferRecord));
  std::vector<FaultListTransferRecord> received(static_cast<size_t>(filled));
  std::memcpy(received.data(), records.data(), received.size() * sizeof(FaultListTransferRecord));
  Assign(received.data(), received.size());
}

// Replaces the whole list, so pointers obtained from FindByNumber before the call no longer hold.
// The station table is built before the loop because each record is checked against it.
void FaultEventList::Assign(const FaultListTransferRecord* records, size_t count) {
  items_.clear();
  StationPairTable& places = StationPairTable::Instance();
  places.Build();
  for (size_t i = 0; i < count; ++i) {
    const FaultListTransferRecord& r = records[i];
    // A record whose pair of stations is not in the table is left out, so the list can be shorter
    // than count.
    if (!places.Contains(r.station, r.otherStation)) continue;
    items_.push_back({Field(r.faultName, sizeof r.faultName), FaultEvent::FromTransfer(r), r.faultKey});
  }
}

// Returns null when no entry has the number; otherwise the pointer is good only until the next
// Reload or Assign.
const FaultEventListItem* FaultEventList::FindByNumber(int32_t number) const {
  for (const FaultEventListItem& item : items_)
    if (item.event.number == number) return &item;
  return nullptr;
}

// The texts must keep the order of the titles in SetupWindow and number kColumnCount, since Fill
// indexes them by column.
std::vector<std::string> FaultEventColumns(const FaultEventListItem& item) {
  const FaultEventHead& h = item.event.head;
  std::string signer = "---";
  // Post 0 means unsigned and leaves the dashes. If the post is set but unknown, its name is empty
  // and the surname follows a single space.
  if (h.signerPost != 0) signer = PostName(h.signerPost) + " " + Field(h.signerSurname, sizeof h.signerSurname);
  return {Cell(TimeText(item.event.timeStamp)),
          Cell(TimeText(h.gameTime)),
          Cell(JournalTexts(h.journal)),
          Cell((h.kind & kKindUser) ? "пользователь" : ""),
          Cell(item.faultName),
          Cell(item.event.message),
          Cell(PostName(h.authorPost)),
          Cell(Field(h.authorSurname, sizeof h.authorSurname)),
          Cell(signer)};
}

// ----------------------------------------------------------- the view

TListViewMess::TListViewMess(wl::TWindow* parent, int resourceId, const std::string& registryName)
    : wl::TListViewSpec(parent, resourceId, registryName, kColumnCount), TRenewListMess(0) {
  StationPairTable::Instance().Build();
}

void TListViewMess::SetupWindow() {
  wl::TListViewSpec::SetupWindow();
  const struct {
    const char* title;
    int width;
  } columns[kColumnCount] = {{"Время", 30},       {"Игровое время", 60},     {"Протокол", 120},
                             {"Источник", 120},   {"Имя неисправности", 120}, {"Сообщение", 120},
                             {"Должность", 120},  {"Фамилия", 120},          {"Подпись", 120}};
  // The titles are kept in the 1251 code page and the list view is given UTF-8, so they are
  // converted here, as the cells are in Fill.
  for (int i = 0; i < kColumnCount; ++i) InsertColumn(i, plat::ToUtf8(columns[i].title), columns[i].width);
  LoadColumns();
}

void TListViewMess::Reload() { FaultEventList::Instance().Reload(); }

// Draws from the shared list without fetching anything; Refresh calls Reload first when new data
// is wanted.
void TListViewMess::Fill() {
  if (!IsWindow()) return;
  DeleteAllItems();
  for (const FaultEventListItem& item : FaultEventList::Instance().Items()) {
    // One common bit is enough: an entry in two journals is shown if the filter holds either of
    // them.
    if ((item.event.head.journal & filter_) == 0) continue;
    const std::vector<std::string> texts = FaultEventColumns(item);
    const int row = InsertItem(-1, plat::ToUtf8(texts[0]));
    if (row < 0) continue;
    // Filtered entries take no row, so a row index does not lead back to the list; the entry
    // number kept with the row does, and Refresh and EntryOfRow rely on it.
    SetItemData(row, item.event.number);
    for (int c = 1; c < kColumnCount; ++c) SetItemText(row, c, plat::ToUtf8(texts[static_cast<size_t>(c)]));
  }
}

// The selection is remembered by entry number, as rows can shift. If entry 40 was selected in row
// 2 and a new entry moves it to row 3, row 3 is selected afterwards. The numbers must be collected
// before Fill deletes the rows; an entry that is gone simply loses its selection.
void TListViewMess::Refresh() {
  std::set<intptr_t> selected;
  for (int row = 0; row < GetItemCount(); ++row)
    if (IsItemSelected(row)) selected.insert(GetItemData(row));
  Reload();
  Fill();
  for (int row = 0; row < GetItemCount(); ++row)
    if (selected.count(GetItemData(row))) SetItemSelected(row, true);
}

// An unchanged mask returns early, which spares a fetch from the model and a full redraw.
void TListViewMess::SetJournalFilter(int32_t mask) {
  if (mask == filter_) return;
  filter_ = mask;
  Refresh();
}

void TListViewMess::Renewal(int32_t) {
  if (IsWindow()) Renew();
}

// Returns 0 for a row outside the list, such as -1 for no selection.
int32_t TListViewMess::EntryOfRow(int row) const {
  if (row < 0 || row >= GetItemCount()) return 0;
  return static_cast<int32_t>(GetItemData(row));
}
