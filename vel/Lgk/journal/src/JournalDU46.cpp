// The DU-46 journal of a fault, its duties list and its open operation.
#include "Lgk/JournalDU46.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultObjectChoice.h"
#include "Lgk/FullFaultList.h"
#include "Lgk/ListPrint.h"
#include "Lgk/StationPairTable.h"
#include "Net/ModelInterface.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

namespace {

// The one open journal of the program; the journal clears it as it goes.
JournalDU46_Dialog* g_openJournal = nullptr;
// Shared by the whole program rather than kept per journal: SetupWindow sets it anew for the
// journal it sets up, and the value stays after that journal has closed. Until the first set-up
// the restricted view holds.
bool g_pupilView = true;

// The length handed to the model for an event, hint or description text. The receiving buffers are
// zero-filled and one letter longer, so a text of the full 500 letters still ends in a zero.
constexpr size_t kEventText = 500;
constexpr int32_t kCrewReport = 8;
// Seven records of 274 bytes make a first request of 1918 bytes; LoadStationFaults asks a second
// time only when the station has more.
constexpr int kStationFaultsFirstRoom = 7;
// Upper limit of faults fetched for one place; the key buffer has this size and the count that
// comes back is held to it.
constexpr int kPlaceFaults = 100;
// The hint line's item data in the messages list.
constexpr intptr_t kHintLine = -2;

// For fixed-size record fields, which may be filled to the last byte without a closing zero: the
// length is bounded by the field, so nothing behind it is read.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string Ui(const std::string& cp1251) { return Cp1251ToUi(cp1251); }

// An event of this workstation's user with codes A (kind), B (journal) and
// C (state), added to the fault with a status change (0: none).
bool AddJournalEvent(int32_t fault, const std::string& text, int32_t a, int32_t b, int32_t c, int32_t status) {
  // Zero-initialised because the surname below is copied without its terminator; the rest of the
  // field must already be zero.
  FaultEventHead head{};
  head.kind = a;
  head.journal = b;
  head.state = c;
  char name[101] = {};
  head.authorPost = GetFaultUserIdentity(nullptr, 0, name, sizeof name);
  std::memcpy(head.authorSurname, name, std::min(sizeof head.authorSurname, strnlen(name, sizeof name)));
  try {
    // A zero reply and an exception both end as false, so a caller can tell only that the event
    // was not recorded. CmHint relies on this to withhold the hint.
    return model::rpcfaultCreate(fault, static_cast<int32_t>(sizeof head), reinterpret_cast<const char*>(&head),
                                 text.c_str(), status) != 0;
  } catch (const std::exception& e) {
    LogError("Запись неисправности %d: %s", static_cast<int>(fault), e.what());
    return false;
  }
}

// The fault's report: its list record and type text; false when the model
// gives none.
bool FaultReport(int32_t fault, FaultListItem& item, std::string* name = nullptr) {
  // The buffers are one letter longer than the lengths passed (100 and 200). The third text is not
  // wanted: its length is 0 and its buffer null.
  char t1[101] = {}, t2[201] = {};
  int32_t n1 = 100, n2 = 200, n3 = 0;
  try {
    if (model::rpcfaultGetReport(fault, 0, sizeof item, reinterpret_cast<char*>(&item), &n1, t1, &n2, t2, &n3,
                                 nullptr) == 0)
      return false;
  } catch (const std::exception& e) {
    LogError("Неисправность %d: %s", static_cast<int>(fault), e.what());
    return false;
  }
  if (name != nullptr) *name = Field(t1, 100);
  return true;
}

// Returns 0 when the status could not be had, so a caller for whom that differs from a real status
// must pass `known`. Fault 0 is answered without asking the model.
int32_t FaultStatus(int32_t fault, bool* known) {
  int32_t status = 0;
  bool ok = false;
  try {
    ok = fault != 0 && model::rpcfaultGetState(fault, &status) != 0;
  } catch (const std::exception&) {
  }
  if (known != nullptr) *known = ok;
  return ok ? status : 0;
}

// The keys of the place's faults of status `minStatus` or more (a span: the
// faults on the hauls next to its first station).
std::vector<int32_t> PlaceFaults(const StationPair& place, int32_t minStatus) {
  // `n` goes in as the room in keys and comes back as the count.
  std::vector<int32_t> keys(kPlaceFaults, 0);
  int32_t n = kPlaceFaults;
  try {
    if (model::rpcfaultGetFullList(&n, keys.data(), place.a, place.b != 0 ? 1 : 0, minStatus) == 0) n = 0;
  } catch (const std::exception&) {
    n = 0;
  }
  // A count outside the buffer is cut to it, so 130 would give 100 keys and a negative count none.
  // After a failed request the result is an empty list.
  keys.resize(static_cast<size_t>(std::clamp<int32_t>(n, 0, kPlaceFaults)));
  return keys;
}

int ItemWithData(const wl::TListBox& list, intptr_t data) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItemData(i) == data) return i;
  return -1;
}

}  // namespace

// ------------------------------------------------------------ duties list

CDutiesListBox::CDutiesListBox(JournalDU46_Dialog* journal, int resourceId)
    : CDrawListBox(journal, resourceId), journal_(journal) {}

void CDutiesListBox::GetItemStyle(int index, TItemStyle& style) { journal_->FillItemStyle(index, style); }

// ------------------------------------------------------------ the journal

JournalDU46_Dialog::JournalDU46_Dialog(uint32_t object, uint32_t unit, int32_t, int32_t fault, wl::TWindow* parent,
                                       int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module),
      object_(object),
      unit_(unit),
      fault_(fault),
      entry_(new wl::TEdit(this, kEntry, 0)),
      events_(new TListFaultEventView(fault, this, kEvents, "JournalDU46_Dialog")),
      newEntry_(new wl::TButton(this, kNewEntry)),
      write_(new wl::TButton(this, kWrite)),
      call_(new wl::TButton(this, kCall)),
      hint_(new wl::TButton(this, kHint)),
      duties_(new CDutiesListBox(this, kDuties)),
      messages_(new wl::TListBox(this, kMessages)),
      placeLabel_(new wl::TStatic(this, kPlaceLabel)),
      places_(new wl::TComboBox(this, kPlaces)),
      faults_(new wl::TComboBox(this, kFaults)),
      objects_(new wl::TComboBox(this, kObjects)) {}

// Destroy has normally cleared the pointer already; this covers a journal deleted without it, such
// as one whose Create failed. The comparison keeps another open journal from being forgotten.
JournalDU46_Dialog::~JournalDU46_Dialog() {
  if (g_openJournal == this) g_openJournal = nullptr;
  // The list outlives this part of the dialog: it forgets the tooltip.
  duties_->SetTooltip(nullptr);
}

JournalDU46_Dialog* JournalDU46_Dialog::OpenJournal() { return g_openJournal; }
void JournalDU46_Dialog::SetOpenJournal(JournalDU46_Dialog* journal) { g_openJournal = journal; }
bool JournalDU46_Dialog::PupilView() { return g_pupilView; }

// The order matters: the view decides which places and faults are listed, the places must be
// filled before Refresh reads the chosen one, and the object can be selected only once Refresh has
// filled its box.
void JournalDU46_Dialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  g_pupilView = FullFaultListRestricted();
  if (g_pupilView && fault_ != 0) {
    bool known = false;
    const int32_t status = FaultStatus(fault_, &known);
    // Opening the journal in the pupil's view is itself the detection: a fault at status 3 gets
    // the event and moves to 4, while one at 5 is left alone. An unknown status, which reads as 0,
    // must not count as "below detected", hence the test of `known`.
    if (known && status < kDetected) AddJournalEvent(fault_, "неисправность обнаружена", 2, 8, 3, kDetected);
  }
  try {
    if (fault_ != 0) {
      // Called with 0 here and with 1 in CmHint; both times the flag is taken from the reply, not
      // from the argument. Failure leaves the flags as they were, which for a new journal is 0.
      workersShown_ = static_cast<uint8_t>(model::rpcfaultSetDutyFlag2(fault_, 0) != 0);
      hintUsed_ = static_cast<uint8_t>(model::rpcfaultSetDutyState(fault_, 0) != 0);
    }
  } catch (const std::exception&) {
  }
  FillPlaces();
  Refresh();
  KeepOnScreen();
  SelectObjectItem();
  ModifyExStyle(0, wl::WS_EX_TOPMOST);
}

void JournalDU46_Dialog::FillPlaces() {
  // A pupil is offered only places with a fault already detected; other users also see those where
  // a fault has merely fired.
  const int32_t minStatus = g_pupilView ? kDetected : kStatusFired;
  places_->ClearList();
  StationPairTable::Instance().FillListAll(
      *places_,
      [minStatus](const StationNamePairRecord& r) {
        // This runs for the places of the table one after another and makes a model call for each
        // it tests, so filling the box costs far more than a table walk. It is done at set-up and
        // not in Refresh.
        return !PlaceFaults({r.stationA, r.stationB}, minStatus).empty();
      },
      StationPairTable::kAll);
  // The place of the journal's object comes first; else the first place.
  if (object_ == 0 || !StationPairTable::Instance().SelectObject(object_, *places_)) places_->SetSelIndex(0);
  places_->EnableWindow(places_->GetCount() > 1);
}

int32_t JournalDU46_Dialog::Status(bool* known) const { return FaultStatus(fault_, known); }

// Brings the window in line with `fault_`. EntryState comes before the hint button because
// EntryOpen reads the state it sets, and RightsState follows the steps that enable controls, since
// without rights it must switch them off again.
void JournalDU46_Dialog::Refresh() {
  if (!IsWindow() || closing_) return;
  if (fault_ != 0) {
    FaultListItem item{};
    // A fault without a report, with target 2 or with no address cannot be shown. The close is
    // posted, not made here, so that SetupWindow or the handler that called Refresh can still
    // finish on a living window.
    if (!FaultReport(fault_, item) || qz::Value(item.target) == 2 || qz::Value(item.address) == 0) {
      PostMessage(wl::WM_CLOSE);
      return;
    }
    // With a fault in hand the object comes from its report and the unit is dropped, so after a
    // switch both belong to the new fault.
    object_ = static_cast<uint32_t>(qz::Value(item.address));
    unit_ = 0;
    StationPairTable::Instance().SelectObject(object_, *places_);
  }
  // The item data is an index into the station table, not a station code. With nothing selected
  // the pair is {0, 0}, which gets the station label.
  const int at = places_->GetSelIndex();
  const StationPair place = at >= 0 ? StationPairEntry(static_cast<int>(places_->GetItemData(at))) : StationPair{};
  placeLabel_->SetText(Ui(place.b != 0 ? "Перегон:" : "Станция:").c_str());
  LoadStationFaults();
  // Drops the cached duties of the former fault; LoadRequiredDuties fetches them again when a list
  // item next needs its weight.
  dutiesLoaded_ = false;
  requiredDuties_.clear();
  // The station's record list stays empty for a span, so no record is found there and both flags
  // keep their values.
  if (const JournalFaultRecord* r = CurrentRecord()) {
    hintUsed_ = r->hintUsed;
    workersShown_ = r->workersShown;
  }
  EntryState();
  FillDuties();
  FillFaultsAndObjects();
  RefreshMessages();
  hint_->EnableWindow(hintUsed_ == 0 && !EntryOpen() && Status() >= kJournalWritten);
  RightsState();
  events_->Refresh(true);
  SetCaption(Ui("Устранение неисправности.").c_str());
}

void JournalDU46_Dialog::LoadStationFaults() {
  stationFaults_.clear();
  const int at = places_->GetSelIndex();
  if (at < 0) return;
  const StationPair place = StationPairEntry(static_cast<int>(places_->GetItemData(at)));
  // Records are loaded for stations only; a span leaves the list empty.
  if (place.a == 0 || place.b != 0) return;
  int room = kStationFaultsFirstRoom;
  // The reply is the number of records there are, even when they did not fit. With 12 faults the
  // first pass has room for 7 and learns 12, and the second asks with room for 12 and keeps them.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<JournalFaultRecord> records(static_cast<size_t>(room));
    int32_t count = 0;
    try {
      count = model::rpcfaultGetSubstrate(place.a, 1, static_cast<int32_t>(records.size() * sizeof(JournalFaultRecord)),
                                          reinterpret_cast<char*>(records.data()));
    } catch (const std::exception&) {
      return;
    }
    if (count <= 0) return;
    if (count <= room) {
      records.resize(static_cast<size_t>(count));
      stationFaults_ = std::move(records);
      return;
    }
    // More than the first room held: ask again with room for all, once.
    room = std::min<int32_t>(count, 1000);
  }
}

// The pointer leads into `stationFaults_` and is good only until LoadStationFaults next runs. The
// test for fault 0 keeps a record with an empty key from matching "no fault".
const JournalFaultRecord* JournalDU46_Dialog::CurrentRecord() const {
  for (const JournalFaultRecord& r : stationFaults_)
    if (qz::Value(r.item.faultKey) == fault_ && fault_ != 0) return &r;
  return nullptr;
}

// The edit's enabled state is the only mark of an entry in progress; there is no separate flag.
// Enabling or disabling `entry_` therefore changes what the hint, call and write buttons,
// SettlePendingEntry and CmNewEntry do.
bool JournalDU46_Dialog::EntryOpen() const { return entry_->IsWindowEnabled(); }

// Without a selection `code` is left untouched, so callers initialise it and go by the result.
bool JournalDU46_Dialog::SelectedDuty(int32_t& code) const {
  const int at = duties_->GetSelIndex();
  if (at < 0) return false;
  code = static_cast<int32_t>(duties_->GetItemData(at));
  return true;
}

void JournalDU46_Dialog::EnableWorkArea(bool on) {
  duties_->EnableWindow(on);
  messages_->EnableWindow(on);
  events_->EnableWindow(on);
}

void JournalDU46_Dialog::EntryState() {
  bool known = false;
  const int32_t status = Status(&known);
  // When the status cannot be had the controls and the typed text stay as they are, so a failed
  // request does not lock or empty the entry.
  if (!known) return;
  entry_->SetText("");
  int32_t duty = 0;
  // Up to status 4 the first entry is still owed: the edit is open and calls, hints and the lists
  // are shut until CmWrite moves the fault to 5. Write starts disabled because the edit has just
  // been emptied; RightsState enables it once there is text.
  if (status >= 1 && status <= kDetected) {
    write_->EnableWindow(false);
    entry_->EnableWindow(true);
    newEntry_->EnableWindow(false);
    call_->EnableWindow(false);
    hint_->EnableWindow(false);
    faults_->EnableWindow(false);
    // A pupil may not leave the place before the entry is written; other users may.
    places_->EnableWindow(!g_pupilView && places_->GetCount() > 1);
    objects_->EnableWindow(objects_->GetCount() > 1);
    EnableWorkArea(false);
  } else {
    hint_->EnableWindow(hintUsed_ == 0);
    call_->EnableWindow(SelectedDuty(duty));
    entry_->EnableWindow(false);
    write_->EnableWindow(false);
    newEntry_->EnableWindow(true);
  }
}

void JournalDU46_Dialog::FillDuties() {
  // The selection is kept by index, which works because the list is rebuilt from the same duty
  // table by the same rules.
  const int keep = duties_->GetSelIndex();
  duties_->ClearList();
  for (size_t i = 0; i < kDutyCount; ++i) {
    DutyRecord duty{};
    if (!DutyByIndex(i, duty)) continue;
    const int32_t code = qz::Value(duty.code);
    if (code == 0 || (code >= 128 && code <= 130)) continue;
    const std::string text = DutyLabel(duty);
    // A label already in the list, compared without regard to case, is not added again; the item
    // keeps the code of the duty that came first.
    bool present = false;
    for (int j = 0; j < duties_->GetCount() && !present; ++j)
      present = FindTextIgnoringCase(duties_->GetString(j), Ui(text)) == 0;
    if (present) continue;
    const int at = duties_->AddString(Ui(text).c_str());
    duties_->SetItemData(at, code);
  }
  if (keep >= 0 && keep < duties_->GetCount()) duties_->SetSelIndex(keep);
  duties_->SetTooltip(&dutyTips_);
}

void JournalDU46_Dialog::LoadRequiredDuties() {
  if (dutiesLoaded_) return;
  // Set before the request, so that a failed one is not repeated for every item drawn; the next
  // try comes after Refresh clears the flag.
  dutiesLoaded_ = true;
  requiredDuties_.assign(kDutyCount, 0);
  int32_t n = static_cast<int32_t>(kDutyCount);
  int32_t got = 0;
  try {
    got = fault_ != 0 ? model::rpcfaultGetPeFaults(fault_, &n, requiredDuties_.data()) : 0;
  } catch (const std::exception&) {
    got = 0;
  }
  // `n` returns the count. A zero reply or an exception leaves the list empty, and then no duty is
  // bold.
  requiredDuties_.resize(got > 0 ? static_cast<size_t>(std::clamp<int32_t>(n, 0, kDutyCount)) : 0);
}

void JournalDU46_Dialog::FillItemStyle(int index, TItemStyle& style) {
  style.weight = wl::FW_NORMAL;
  // Before the workers are shown the weight stays normal and the model is not asked at all.
  if (index < 0 || index >= duties_->GetCount() || workersShown_ == 0) return;
  LoadRequiredDuties();
  const int32_t code = static_cast<int32_t>(duties_->GetItemData(index));
  if (std::find(requiredDuties_.begin(), requiredDuties_.end(), code) != requiredDuties_.end())
    style.weight = wl::FW_BOLD;
}

void JournalDU46_Dialog::FillFaultsAndObjects() {
  faults_->ClearList();
  objects_->ClearList();
  const int at = places_->GetSelIndex();
  if (at < 0) return;
  StationNamePairRecord record;
  if (!StationPairTable::Instance().At(static_cast<int>(places_->GetItemData(at)), record)) {
    faults_->EnableWindow(false);
    objects_->EnableWindow(false);
    return;
  }
  // One slot for each status from kStatusFired to kJournalWritten (5), indexed by the difference;
  // widening that range needs more slots. The boxes are later filled slot by slot, so the faults
  // are added in order of status.
  std::vector<int32_t> groups[3];
  for (int32_t key : PlaceFaults({record.stationA, record.stationB}, 1)) {
    const int32_t status = FaultStatus(key, nullptr);
    if (status >= kStatusFired && status <= kJournalWritten) groups[status - kStatusFired].push_back(key);
  }
  // For a pupil the first slot does not count: a place whose faults have only fired looks empty
  // and both boxes are shut.
  const bool nothing = groups[1].empty() && groups[2].empty() && (g_pupilView || groups[0].empty());
  if (nothing) {
    faults_->EnableWindow(false);
    objects_->EnableWindow(false);
    return;
  }
  for (int g = g_pupilView ? 1 : 0; g < 3; ++g) {
    for (int32_t key : groups[g]) {
      FaultListItem item{};
      std::string name;
      if (!FaultReport(key, item, &name) || qz::Value(item.target) == 2 || qz::Value(item.address) == 0) continue;
      const int f = faults_->AddString(Ui(name).c_str());
      // Both boxes carry the fault key as item data. Their positions need not agree, as a fault
      // with an empty object name gets no object item, so a fault must be found by key and not by
      // index.
      faults_->SetItemData(f, key);
      if (key == fault_) faults_->SetSelIndex(f);
      const std::string objectName = Field(item.objectName, sizeof item.objectName);
      if (!objectName.empty()) {
        const int o = objects_->AddString(Ui(objectName).c_str());
        objects_->SetItemData(o, key);
        if (key == fault_) objects_->SetSelIndex(o);
      }
    }
  }
  // With no fault chosen, as after PlaceChosen, the first listed one becomes current and the
  // window is refreshed for it. The nested Refresh comes back here with a fault set, so it does
  // not repeat; the return is needed because it has already filled and enabled the boxes.
  if (fault_ == 0 && faults_->GetCount() > 0) {
    faults_->SetSelIndex(0);
    fault_ = static_cast<int32_t>(faults_->GetItemData(0));
    events_->SetFault(fault_);
    Refresh();
    return;
  }
  faults_->EnableWindow(faults_->GetCount() > 1);
  objects_->EnableWindow(objects_->GetCount() > 1);
}

void JournalDU46_Dialog::RightsState() {
  if (!IsWindow()) return;
  const JournalFaultRecord* record = CurrentRecord();
  bool may = fault_ != 0;
  if (may && record != nullptr) {
    FullFaultEntry entry;
    entry.item = record->item;
    may = CanActOnFaultItem(entry);
  }
  int32_t duty = 0;
  if (may) {
    if (!EntryOpen()) {
      // No handler listens for a selection in the duties list; the call button follows it because
      // IdleAction runs this method.
      call_->EnableWindow(newEntry_->IsWindowEnabled() && SelectedDuty(duty));
    } else {
      // The write button follows the typed text in the same way, and its state later tells
      // SettlePendingEntry whether there is anything to write.
      write_->EnableWindow(!entry_->GetText().empty());
      hint_->EnableWindow(false);
      call_->EnableWindow(false);
    }
    return;
  }
  // Without the right to act, or without a fault, the entry, the buttons and the lists are shut.
  // The place, fault and object boxes are not touched, so another fault can still be chosen.
  entry_->EnableWindow(false);
  newEntry_->EnableWindow(false);
  write_->EnableWindow(false);
  hint_->EnableWindow(false);
  call_->EnableWindow(false);
  EnableWorkArea(false);
}

void JournalDU46_Dialog::RefreshMessages() {
  // A zero count is the sign of a new fault, set by SwitchToFault and PlaceChosen: the old rows
  // go, and the cleared stamp lets the request below run at once.
  if (messagesShown_ == 0 && messages_->GetCount() > 0) {
    messages_->ClearList();
    messagesStamp_ = 0;
    hintLineShown_ = false;
  }
  const time_t now = std::time(nullptr);
  // Holds the idle-time polling back: after a request at second 100, calls at 101 and 102 do
  // nothing and the one at 103 asks again. The stamp is set before the request, so a failed one
  // waits as well.
  if (messagesStamp_ != 0 && now - messagesStamp_ <= 2) return;
  messagesStamp_ = now;
  int32_t count = 0;
  try {
    if (fault_ == 0 || model::rpcfaultGetEventCount(fault_, &count) == 0) return;
  } catch (const std::exception&) {
    return;
  }
  // Without new events the list stays as it is, so the hint line too is renewed only when the
  // event count changes.
  if (count == messagesShown_) return;
  // The hint line is kept last: it is taken off before new messages are appended, else it would be
  // left standing between them.
  const int last = messages_->GetCount() - 1;
  if (last >= 0 && messages_->GetItemData(last) == kHintLine) messages_->DeleteString(last);
  hintLineShown_ = false;
  // Only events not yet looked at are fetched: after a count of 5, a count of 7 reads events 5 and
  // 6.
  for (int32_t i = std::max<int32_t>(messagesShown_, 0); i < count; ++i) {
    char row[sizeof(FaultEventRecord)] = {};
    char text[kEventText + 1] = {};
    int32_t length = static_cast<int32_t>(kEventText);
    try {
      if (model::rpcfaultGetEventText(fault_, i, sizeof row, row, &length, text) == 0) continue;
    } catch (const std::exception&) {
      continue;
    }
    FaultEventRecord record;
    std::memcpy(&record, row, sizeof record);
    if (qz::Value(record.codeB) != kCrewReport) continue;
    const int at = messages_->AddString(
        Ui(GameTimeText(qz::Value(record.gameTime), "%H:%M ") + Field(text, kEventText)).c_str());
    // Message rows carry their event index, which is 0 or more, so they cannot be confused with
    // the negative data of the hint line and the closing line.
    messages_->SetItemData(at, i);
  }
  // Counts events looked at, not rows: events with another code B are passed over but still
  // counted, so this may exceed the number of rows.
  messagesShown_ = count;
  const int32_t status = Status();
  try {
    if (status < kFinished) {
      // Room for a single duty is enough, as the question is only whether one is still uncalled.
      // The model's hint text is shown only when there is none.
      int32_t n = 1, uncalled[1] = {};
      if (model::rpcfaultGetDuties(fault_, &n, uncalled) == 0 || n == 0) {
        char hint[kEventText + 1] = {};
        int32_t len = static_cast<int32_t>(kEventText);
        if (model::rpcfaultGetHint(fault_, &len, hint) != 0 && hint[0] != 0) {
          const int at = messages_->AddString(Ui(Field(hint, kEventText)).c_str());
          messages_->SetItemData(at, kHintLine);
          hintLineShown_ = true;
        }
      }
    } else {
      const int at = messages_->AddString(
          Ui(status == kForcedEnd ? "НЕИСПРАВНОСТЬ ЗАВЕРШЕНА ПРИНУДИТЕЛЬНО" : "НЕИСПРАВНОСТЬ УСТРАНЕНА").c_str());
      messages_->SetItemData(at, -1);
    }
  } catch (const std::exception&) {
  }
  if (messages_->GetCount() > 0) messages_->SetSelIndex(messages_->GetCount() - 1);
}

void JournalDU46_Dialog::SelectObjectItem() {
  // The object box is searched by fault key. A fault without an item there clears the selection of
  // the fault box as well.
  const int at = ItemWithData(*objects_, fault_);
  objects_->SetSelIndex(fault_ != 0 ? at : -1);
  if (at < 0) faults_->SetSelIndex(-1);
}

void JournalDU46_Dialog::SwitchToFault(int32_t fault) {
  if (closing_ || !IsWindow()) return;
  // Must come before `fault_` changes: a pending entry belongs to the old fault, and CmWrite
  // writes to whatever fault is current.
  SettlePendingEntry();
  fault_ = fault;
  messagesShown_ = 0;
  messagesStamp_ = 0;
  events_->SetFault(fault);
  Refresh();
}

void JournalDU46_Dialog::SettlePendingEntry() {
  if (!IsWindow() || !EntryOpen()) return;
  bool known = false;
  Status(&known);
  if (!known) return;
  // An enabled write button means there is text, so only then is the question asked; an empty
  // entry is dropped without one.
  if (write_->IsWindowEnabled() &&
      wl::MessageBox(GetHandle(), Ui("Не произведена запись в журнал ДУ-46. Записать?").c_str(), Ui("ВНИМАНИЕ").c_str(),
                     wl::MB_OKCANCEL | wl::MB_ICONWARNING | wl::MB_TOPMOST | wl::MB_TASKMODAL) == wl::IDOK) {
    CmWrite();
    return;
  }
  // Tells the two kinds of open entry apart. One begun with the new-entry button leaves that
  // button enabled as "cancel" and is cancelled here; the first entry of a fault has it disabled
  // and stays open.
  const bool writing = newEntry_->IsWindowEnabled();
  if (writing) CmNewEntry();  // an entry begun with 103 is cancelled
}

// One button both begins and cancels an entry; which it does depends on EntryOpen, and the caption
// changes with it. The text is emptied either way.
void JournalDU46_Dialog::CmNewEntry() {
  entry_->SetText("");
  int32_t duty = 0;
  const bool selected = SelectedDuty(duty);
  if (EntryOpen()) {
    // The focus is moved to the dialog first, because a control disabled while it holds the focus
    // would leave the keyboard without a target.
    SetFocus();
    entry_->EnableWindow(false);
    newEntry_->SetCaption(Ui("Новая запись").c_str());
    hint_->EnableWindow(hintUsed_ == 0);
    call_->EnableWindow(selected);
    faults_->EnableWindow(faults_->GetCount() > 1);
    places_->EnableWindow(places_->GetCount() > 1);
    objects_->EnableWindow(objects_->GetCount() > 1);
    EnableWorkArea(true);
    return;
  }
  entry_->EnableWindow(true);
  entry_->SetFocus();
  newEntry_->SetCaption(Ui("Отмена").c_str());
  hint_->EnableWindow(false);
  call_->EnableWindow(false);
  faults_->EnableWindow(false);
  places_->EnableWindow(false);
  objects_->EnableWindow(false);
  EnableWorkArea(false);
}

void JournalDU46_Dialog::CmWrite() {
  // Read before anything else, since a description from the model may replace the field's contents
  // below; what is recorded is the text as it stood at the press of the button.
  const std::string text = entry_->GetText();
  // A journal opened for an object or unit without a fault makes one only now, from a template; a
  // unit takes precedence over an object. If none is made the method ends with the entry still
  // open.
  if (fault_ == 0 && (object_ != 0 || unit_ != 0)) {
    int32_t made = 0;
    try {
      model::rpcfaultFind(&made, unit_ != 0 ? "Исправный поезд" : "Исправный объект", static_cast<int32_t>(object_),
                          static_cast<int32_t>(unit_));
    } catch (const std::exception& e) {
      LogError("Неисправность из шаблона: %s", e.what());
    }
    if (made == 0) return;
    fault_ = made;
    events_->SetFault(made);
    char description[kEventText + 1] = {};
    int32_t len = static_cast<int32_t>(kEventText);
    try {
      if (model::rpcfaultGetText(made, &len, description) != 0 && description[0] != 0) {
        entry_->SetText(Ui(Field(description, kEventText)).c_str());
      }
    } catch (const std::exception&) {
    }
  }
  if (fault_ == 0) return;
  // Status 5 is what ends the first-entry state: from then on EntryState leaves the edit shut and
  // the other controls usable.
  AddJournalEvent(fault_, text, 2, 1, 3, kJournalWritten);
  SetFocus();
  entry_->EnableWindow(false);
  newEntry_->SetCaption(Ui("Новая запись").c_str());
  newEntry_->EnableWindow(true);
  write_->EnableWindow(false);
  int32_t duty = 0;
  hint_->EnableWindow(hintUsed_ == 0);
  call_->EnableWindow(SelectedDuty(duty));
  // The records and the boxes are read again because the write has changed the fault's status, and
  // may have created the fault.
  LoadStationFaults();
  FillFaultsAndObjects();
  places_->EnableWindow(places_->GetCount() > 1);
  EnableWorkArea(true);
  events_->Refresh(true);
}

void JournalDU46_Dialog::CmCall() {
  int32_t duty = 0;
  if (fault_ == 0 || !SelectedDuty(duty)) return;
  FaultEventHead head{};
  head.kind = 2;
  head.journal = 1;
  head.state = 1;
  char name[101] = {};
  head.authorPost = GetFaultUserIdentity(nullptr, 0, name, sizeof name);
  std::memcpy(head.authorSurname, name, std::min(sizeof head.authorSurname, strnlen(name, sizeof name)));
  try {
    // The duty's code travels as an argument beside the event head, and the text is left empty.
    model::rpcfaultReport(duty, fault_, static_cast<int32_t>(sizeof head), reinterpret_cast<const char*>(&head), "");
  } catch (const std::exception& e) {
    LogError("Вызов работника к неисправности %d: %s", static_cast<int>(fault_), e.what());
  }
  events_->Refresh(true);
}

void JournalDU46_Dialog::CmHint() {
  if (hintUsed_ != 0 || fault_ == 0) return;
  const unsigned style = wl::MB_TOPMOST | wl::MB_TASKMODAL | wl::MB_ICONWARNING;
  if (wl::MessageBox(GetHandle(), Ui("Использование подсказки будет отражено в итоговом отчете. Продолжить?").c_str(),
                     Ui("ВНИМАНИЕ").c_str(), style | wl::MB_OKCANCEL) != wl::IDOK)
    return;
  // The request is recorded before any help is given; if that fails there is no hint and the
  // button stays usable. The final 0 leaves the fault's status unchanged.
  if (!AddJournalEvent(fault_, "Запрошена подсказка", 2, 4, 3, 0)) return;
  try {
    int32_t n = 1, uncalled[1] = {};
    model::rpcfaultGetDuties(fault_, &n, uncalled);
    // One required duty still uncalled is enough to turn on the bold display. Otherwise the user
    // only learns that the required workers were called, yet the hint is marked as used in both
    // cases.
    if (n >= 1) {
      wl::MessageBox(GetHandle(), Ui("Все необходимые работники в списке будут выделены жирным шрифтом.").c_str(),
                     Ui("ВНИМАНИЕ").c_str(), style);
      workersShown_ = static_cast<uint8_t>(model::rpcfaultSetDutyFlag2(fault_, 1) != 0);
    } else {
      wl::MessageBox(GetHandle(), Ui("Все необходимые работники уже вызваны.").c_str(), Ui("ВНИМАНИЕ").c_str(), style);
    }
    hintUsed_ = static_cast<uint8_t>(model::rpcfaultSetDutyState(fault_, 1) != 0);
  } catch (const std::exception& e) {
    LogError("Подсказка к неисправности %d: %s", static_cast<int>(fault_), e.what());
    return;
  }
  hint_->EnableWindow(false);
  FillDuties();
  // The flag alters only how items are drawn, so the list must be repainted for the bold duties to
  // appear.
  duties_->Invalidate();
}

void JournalDU46_Dialog::CmClose() {
  if (closing_) return;
  // Done while the window still lives, as it reads the controls and may ask the user.
  SettlePendingEntry();
  Destroy(wl::IDCANCEL);
}

void JournalDU46_Dialog::CmPrint() { PrintListWindow(*events_, 4, "Протокол неисправности", ""); }

void JournalDU46_Dialog::PlaceChosen() {
  SettlePendingEntry();
  // With no fault set, Refresh takes the place from the box instead of from a fault's object, and
  // FillFaultsAndObjects then picks the first fault listed there.
  fault_ = 0;
  messagesShown_ = 0;
  events_->SetFault(0);
  Refresh();
  SelectObjectItem();
}

void JournalDU46_Dialog::FaultChosen() {
  const int at = faults_->GetSelIndex();
  if (at < 0) return;
  const int32_t key = static_cast<int32_t>(faults_->GetItemData(at));
  // Choosing the current fault again does nothing, which spares a reload of the messages and the
  // protocol.
  if (key != fault_) SwitchToFault(key);
}

void JournalDU46_Dialog::ObjectChosen() {
  const int at = objects_->GetSelIndex();
  if (at < 0) return;
  const int32_t key = static_cast<int32_t>(objects_->GetItemData(at));
  // Cleared because it belongs to the former fault; Refresh sets it from the report of the new
  // one.
  object_ = 0;
  if (key != fault_) SwitchToFault(key);
}

bool JournalDU46_Dialog::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  // Work is done only on the first call of an idle period. This is how the window follows the
  // fault: it asks again instead of being told.
  if (idleCount == 0 && IsWindow() && !closing_) {
    RightsState();
    events_->Refresh(true);
    RefreshMessages();
  }
  return more;
}

// The window state is read and the columns are saved before the base class destroys the window.
// The open pointer is cleared first too, so that a later request makes a new journal instead of
// switching a dying one.
void JournalDU46_Dialog::Destroy(int retVal) {
  const bool hadWindow = IsWindow();
  closing_ = true;
  if (hadWindow) events_->SaveColumns();
  if (g_openJournal == this) g_openJournal = nullptr;
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || IsModal() || deletePosted_) return;
  deletePosted_ = true;
  // Deletion is put off because Destroy can be called from the journal's own handlers, such as
  // CmClose, which still return through the object. `deletePosted_` keeps a second Destroy from
  // posting another, and a modal journal is not deleted here.
  wl::PostCall([this] { delete this; });
}

// The cancel command goes to the same handler as the close button, so leaving that way also
// settles a pending entry.
DEFINE_RESPONSE_TABLE1(JournalDU46_Dialog, TRpcDialog,
                       wl::EvCommand(JournalDU46_Dialog::kNewEntry, &JournalDU46_Dialog::CmNewEntry),
                       wl::EvCommand(JournalDU46_Dialog::kWrite, &JournalDU46_Dialog::CmWrite),
                       wl::EvCommand(JournalDU46_Dialog::kCall, &JournalDU46_Dialog::CmCall),
                       wl::EvCommand(JournalDU46_Dialog::kHint, &JournalDU46_Dialog::CmHint),
                       wl::EvCommand(JournalDU46_Dialog::kClose, &JournalDU46_Dialog::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &JournalDU46_Dialog::CmClose),
                       wl::EvCommand(JournalDU46_Dialog::kPrint, &JournalDU46_Dialog::CmPrint),
                       wl::EvChildNotify(JournalDU46_Dialog::kPlaces, wl::CBN_SELCHANGE, &JournalDU46_Dialog::PlaceChosen),
                       wl::EvChildNotify(JournalDU46_Dialog::kFaults, wl::CBN_SELCHANGE, &JournalDU46_Dialog::FaultChosen),
                       wl::EvChildNotify(JournalDU46_Dialog::kObjects, wl::CBN_SELCHANGE, &JournalDU46_Dialog::ObjectChosen))

// ------------------------------------------------------------ opening

void OpenDU46Journal(wl::TWindow* parent, uint32_t object, uint32_t unit, int32_t fault) {
  if (JournalDU46_Dialog* open = JournalDU46_Dialog::OpenJournal()) {
    // The object and unit of the request are not used here; Refresh takes the object from the
    // fault itself.
    open->SwitchToFault(fault);
    return;
  }
  auto* journal = new JournalDU46_Dialog(object, unit, 1, fault, parent);
  if (!journal->Create()) {
    delete journal;
    return;
  }
  // Set-up may close it at once (a fault it cannot show): it is remembered
  // only while its window lives.
  if (journal->IsWindow()) JournalDU46_Dialog::SetOpenJournal(journal);
}

void InstallDU46Journal() { SetFaultJournalOpener(&OpenDU46Journal); }
