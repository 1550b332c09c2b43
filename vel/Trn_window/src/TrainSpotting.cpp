/*
 * Runs the dialog in which the operator gives track sections to units before the game goes on.
 * BuildEntries makes an entry for each bound unit and, if sections are left over, a last entry
 * whose unit is 0. Selecting an entry lists its way and marks it in the model's live state bytes;
 * clicks in the station windows arrive through OnStationClick and change the way or turn a switch.
 * CmOk sends a UnitPlace command for the units, and CmCancel restores the boards. The open dialog
 * is kept in g_open, while the colour snapshot and the done flag live in kSpottingSlot and outlast
 * it.
 */
#include "Trn_window/TrainSpotting.h"

#include <algorithm>
#include <cstdio>

#include "Dspr/SpanTable.h"
#include "Layout/Spotting.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Trn_window/StationDialogs.h"
#include "Trn_window/TrnWindows.h"
#include "engine/CommandRoad.h"
#include "movement/CPe.h"
#include "movement/InitialState.h"
#include "movement/LayoutSync.h"
#include "movement/UnitKindNames.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr int kUnitList = 101;
constexpr int kWayList = 103;
constexpr int kEntryTitle = 104;
constexpr unsigned kFreeButton = 105;
constexpr int kInstruction = 106;
constexpr unsigned kClearAllCommand = 107;
constexpr int kConfirmYesNo = 4;
// The colour a marked section shows in the station windows.
constexpr char kMarkColour = 11;
constexpr uint8_t kOccupiedBit = 0x01;
constexpr uint8_t kMarkedBit = 0x80;

// Set by the constructor and cleared by Destroy or the destructor, whichever comes first, since a
// closed dialog is deleted only later and must not receive clicks in between.
CTrainSpottingDlg* g_open = nullptr;

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

std::string SectionName(recstore::DbAddr section) {
  std::string name;
  o_base(section).NameAndStation(&name, nullptr);
  return name;
}

bool IsTrackSection(recstore::DbAddr object) {
  const o_base element(ResolveObject(object));
  return element.Address() != 0 && element.OBJ_NATURE == 1;
}

// The element's state byte in the image that is written.
uint8_t* StateByte(recstore::DbAddr object) {
  const o_base element(object);
  const int32_t index = qz::Value(element.HARD_POS);
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  // An index of 0 or less, or one past the live view, has no byte. A pointer that is returned
  // points into the view itself, so writing through it changes the model image at once.
  if (element.Address() == 0 || index <= 0 || static_cast<size_t>(index) >= live.size()) return nullptr;
  return &live[static_cast<size_t>(index)];
}

// The colour byte that the element's state number HARD_BITS shows, when
// its record has that state.
bool StateColourOf(recstore::ObjRec& record) {
  const int state = static_cast<unsigned char>(record.HARD_BITS);
  // Guards the callers' indexing of STATE: with STAT_COUNT 2, a HARD_BITS of 1 passes and 2 does
  // not. The answer is only yes or no; the caller reads or writes ICCLR itself.
  return state < 3 && state < static_cast<unsigned char>(record.STAT_COUNT);
}

bool ReadObj(recstore::DbAddr address, recstore::ObjRec& record) {
  return recstore::SetCurrentRecord(address) == recstore::kOk && recstore::ReadRecord(record) == recstore::kOk;
}

void WriteObj(recstore::DbAddr address, const recstore::ObjRec& record) {
  // The write goes to the engine's current record, which other reads may have moved since ReadObj,
  // so the address is set again first.
  if (recstore::SetCurrentRecord(address) == recstore::kOk) recstore::WriteRecord(record);
}

// The state bytes' colours before the first marking, one per model-memory
// index (0 where no element is).
void TakeSnapshot() {
  std::vector<uint8_t>& snapshot = kSpottingSlot->snapshot;
  // Taken once and kept in the slot: a second snapshot for a reopened dialog could record colours
  // that marking had already changed.
  if (!snapshot.empty()) return;
  const uint32_t count = ModelMemory::Instance().Count();
  snapshot.assign(count, 0);
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t object = ObjectDbaByIndex(static_cast<uint16_t>(i));
    recstore::ObjRec record{};
    if (object == 0 || !ReadObj(object, record) || !StateColourOf(record)) continue;
    snapshot[i] = static_cast<uint8_t>(record.STATE[static_cast<unsigned char>(record.HARD_BITS)].ICCLR);
  }
}

// The section's number board shows the unit, or what the model holds.
void ShowUnitOnBoard(recstore::DbAddr section, recstore::DbAddr unit) {
  TrainNumberDisplay display;
  display.Reset();
  display.section = section;
  display.SetBoard(SectionMaster(section));
  if (display.record.board != 0) display.SetFromUnit(unit);
}

void RefreshBoardFromModel(recstore::DbAddr section) {
  TrainNumberDisplay display;
  display.UpdateForSection(section);
  if (display.record.board != 0) display.Refresh();
}

std::string UnitTitle(const CPe& unit) { return KindName(unit.Record()) + " " + unit.Name(); }

std::string UnitPlace(const CPe& unit) {
  std::string text = UnitTitle(unit);
  // With a head section "5" at station "A" the result is the title followed by " (5 A)"; a unit
  // without a head gets the title alone.
  const recstore::DbAddr head = qz::Value(unit.G_PE);
  if (head != 0) {
    std::string name, station;
    o_base(head).NameAndStation(&name, &station);
    text += " (" + name + (station.empty() ? "" : " " + station) + ")";
  }
  return text;
}

wl::TWindow* MainWindow() {
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

// The clock stays paused while the dialog is open: it resumes on every way
// the dialog ends.
void ResumeClock(bool& paused) {
  if (!paused) return;
  // Cleared before resuming, because both Destroy and the destructor come here and the clock must
  // be resumed once for the one pause.
  paused = false;
  GameClock::Instance().Resume();
}

}  // namespace

// ---- The list boxes ----

CTrainListBox::CTrainListBox(CTrainSpottingDlg& dialog, int resourceId)
    : CDrawListBox(&dialog, resourceId), dialog_(dialog) {}

void CTrainListBox::GetItemStyle(int index, TItemStyle& style) {
  style.weight = wl::FW_NORMAL;
  style.textColor = wl::GetSysColor(wl::COLOR_WINDOWTEXT);
  // Tone 1, light red, is an entry with a section not bound to the layout; tone 2, grey, is an
  // entry with no sections.
  switch (dialog_.EntryTone(index)) {
    case 1: style.textColor = wl::Rgb(255, 128, 128); break;
    case 2: style.textColor = wl::Rgb(128, 128, 128); break;
    default: break;
  }
}

CWayBusyListBox::CWayBusyListBox(wl::TWindow* parent, int resourceId) : CDrawListBox(parent, resourceId) {}

void CWayBusyListBox::GetItemStyle(int index, TItemStyle& style) {
  style.textColor = wl::GetSysColor(wl::COLOR_WINDOWTEXT);
  const auto section = static_cast<recstore::DbAddr>(GetItemData(index));
  if (!IsLayoutBoundSection(section)) style.textColor = wl::Rgb(255, 128, 128);
}

void CWayBusyListBox::AddSection(recstore::DbAddr section, bool atFront) {
  if (!IsTrackSection(section)) return;
  // The row's item data carries the section's address, which FindSection, CheckAdd and the
  // colouring read back. Objects that are not track sections get no row, so the list can be
  // shorter than the entry's sections.
  const int at = InsertString(SectionName(section).c_str(), atFront ? 0 : -1);
  if (at >= 0) SetItemData(at, static_cast<intptr_t>(section));
}

int CWayBusyListBox::FindSection(recstore::DbAddr section) const {
  for (int i = 0; i < GetCount(); ++i)
    if (static_cast<recstore::DbAddr>(GetItemData(i)) == section) return i;
  return -1;
}

void CWayBusyListBox::RemoveSection(recstore::DbAddr section) {
  const int at = FindSection(section);
  if (at >= 0) DeleteString(at);
}

// ---- The dialog ----

DEFINE_RESPONSE_TABLE1(CTrainSpottingDlg, TRpcDialog, wl::EvCommand(wl::IDOK, &CTrainSpottingDlg::CmOk),
                       wl::EvCommand(wl::IDCANCEL, &CTrainSpottingDlg::CmCancel),
                       wl::EvCommand(kFreeButton, &CTrainSpottingDlg::CmFreeUnit),
                       wl::EvCommand(kClearAllCommand, &CTrainSpottingDlg::CmClearAll),
                       wl::EvMessage(wl::WM_CLOSE, &CTrainSpottingDlg::EvCloseMsg))

CTrainSpottingDlg::CTrainSpottingDlg(wl::TWindow* parent) : TRpcDialog(parent, wl::TResId(kTrainSpottingDialog)) {
  units_ = new CTrainListBox(*this, kUnitList);
  way_ = new CWayBusyListBox(this, kWayList);
  // A clock that was already paused is left alone and pausedByDialog_ stays false, so closing the
  // dialog does not start a clock that someone else stopped.
  if (!GameClock::Instance().IsPaused()) {
    GameClock::Instance().Pause();
    pausedByDialog_ = true;
  }
  g_open = this;
  kSpottingSlot->dialogOpen = true;
}

CTrainSpottingDlg::~CTrainSpottingDlg() {
  // Destroy may have cleared g_open already, and another dialog may have opened before this
  // deletion ran; without the test the old dialog would unregister the new one.
  if (g_open == this) {
    g_open = nullptr;
    kSpottingSlot->dialogOpen = false;
  }
  ResumeClock(pausedByDialog_);
}

CTrainSpottingDlg* CTrainSpottingDlg::Open() { return g_open; }

void CTrainSpottingDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  BuildEntries();
  // Must come before SelectionChanged below, which marks the first entry and may overwrite colours
  // the snapshot has to keep. The rows are then added in the order of entries_, because
  // SelectedEntry and EntryTone use a row number as an index into it.
  TakeSnapshot();
  for (const SpottingEntry& e : entries_) {
    const int at = units_->AddString(e.title.c_str());
    if (at >= 0) units_->SetItemData(at, static_cast<intptr_t>(e.unit));
  }
  way_->ClearList();
  if (wl::TWindow* edit = GetDlgItem(kInstruction)) edit->SetCaption(Text(kTextSpottingInstruction).c_str());
  SetButtons();
  if (!entries_.empty()) units_->SetSelIndex(0);
  SelectionChanged();
}

void CTrainSpottingDlg::Destroy(int retVal) {
  // Read before the base class destroys the window. A dialog that never had one is not deleted
  // from here; OpenTrainSpottingDlg deletes it when Create fails.
  const bool hadWindow = IsWindow();
  if (g_open == this) {
    g_open = nullptr;
    kSpottingSlot->dialogOpen = false;
  }
  ResumeClock(pausedByDialog_);
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || deletePosted_) return;
  // Modeless: it deletes itself once the call that closed it has returned,
  // out of its parent's children, so that the parent does not delete it too.
  deletePosted_ = true;
  SetParent(nullptr);
  wl::PostCall([this] { delete this; });
}

void CTrainSpottingDlg::BuildEntries() {
  entries_.clear();
  UnassignedSections& unassigned = UnassignedSectionList();
  for (const recstore::DbAddr at : LayoutRelevantUnits()) {
    const CPe unit(at);
    if (!unit.Bound()) continue;
    SpottingEntry e;
    e.unit = at;
    e.title = UnitTitle(unit);
    e.place = UnitPlace(unit);
    // The unit's way from its head to its tail.
    const std::vector<recstore::DbAddr> tailToHead = unit.OccupiedSections();
    // OccupiedSections runs from tail to head, so A, B, C is stored as C, B, A.
    e.sections.assign(tailToHead.rbegin(), tailToHead.rend());
    // What the units occupy leaves the shared list, so that the remainder can form the last entry.
    // Unassigned and AllWaysOnLayout rely on the entry with unit 0 being at the end.
    for (const recstore::DbAddr s : e.sections) unassigned.Remove(s);
    entries_.push_back(std::move(e));
  }
  if (!unassigned.Sections().empty()) {
    SpottingEntry e;
    e.title = Text(kTextSpottingUnassigned);
    e.place = Text(kTextSpottingUnassignedPlace);
    e.sections.assign(unassigned.Sections().begin(), unassigned.Sections().end());
    entries_.push_back(std::move(e));
  }
}

int CTrainSpottingDlg::SelectedEntry() const {
  const int at = units_->IsWindow() ? units_->GetSelIndex() : -1;
  return at >= 0 && static_cast<size_t>(at) < entries_.size() ? at : -1;
}

void CTrainSpottingDlg::SelectEntry(int index) {
  units_->SetSelIndex(index);
  // A list box sends no LBN_SELCHANGE for a selection set from code, so the change is handled by
  // hand.
  SelectionChanged();
}

wl::LRESULT CTrainSpottingDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id == static_cast<unsigned>(kUnitList) && notifyCode == wl::LBN_SELCHANGE) {
    SelectionChanged();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void CTrainSpottingDlg::SelectionChanged() {
  // The list box already shows the new selection, so shownEntry_ is what still tells which
  // sections were marked. They are unmarked before the new ones are marked, and CmOk and
  // RestoreAfterCancel set it to -1 once they have done the unmarking themselves.
  if (shownEntry_ >= 0 && static_cast<size_t>(shownEntry_) < entries_.size())
    for (const recstore::DbAddr s : entries_[static_cast<size_t>(shownEntry_)].sections) Unmark(s);
  shownEntry_ = SelectedEntry();
  way_->ClearList();
  if (shownEntry_ < 0) {
    if (wl::TWindow* title = GetDlgItem(kEntryTitle)) title->SetCaption("");
    SetButtons();
    return;
  }
  const SpottingEntry& e = entries_[static_cast<size_t>(shownEntry_)];
  for (const recstore::DbAddr s : e.sections) way_->AddSection(s, false);
  std::string title = e.title;
  if (e.unit != 0) {
    char text[512];
    std::snprintf(text, sizeof text, Text(kTextSpottingEntryTitle).c_str(), e.title.c_str());
    title = text;
  }
  if (wl::TWindow* t = GetDlgItem(kEntryTitle)) t->SetCaption(title.c_str());
  for (const recstore::DbAddr s : e.sections) Mark(s);
  if (e.unit != 0 && !e.sections.empty()) {
    // The way's first section picks the station window to bring up: station 1 posts
    // kCmStationWindowFirst itself, station 3 that number plus 2. A station number of 0 posts
    // nothing.
    const int station = o_base(e.sections.front()).StationNumber();
    wl::TWindow* main = MainWindow();
    if (station > 0 && main && main->IsWindow())
      main->PostMessage(wl::WM_COMMAND, kCmStationWindowFirst + static_cast<unsigned>(station - 1));
  }
  SetButtons();
}

int CTrainSpottingDlg::EntryHolding(recstore::DbAddr section) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& s = entries_[i].sections;
    if (std::find(s.begin(), s.end(), section) != s.end()) return static_cast<int>(i);
  }
  return -1;
}

SpottingEntry* CTrainSpottingDlg::Unassigned() {
  return !entries_.empty() && entries_.back().unit == 0 ? &entries_.back() : nullptr;
}

void CTrainSpottingDlg::ToggleSection(recstore::DbAddr object) {
  // Clicks in the station windows can arrive while a message or question is up; they are dropped
  // so that the way does not change under an unanswered question.
  if (openBox_) return;
  const int selected = SelectedEntry();
  if (selected < 0 || entries_[static_cast<size_t>(selected)].unit == 0) {
    ShowMessage(kSpottingNoUnit);
    return;
  }
  const recstore::DbAddr section = ResolveObject(object);
  if (!IsTrackSection(section)) return;
  // The same click adds or removes: a section already listed in the way is taken out, another one
  // is offered to AddSection. The list of units is redrawn afterwards because the entry's tone may
  // have changed.
  if (way_->FindSection(section) >= 0) {
    RemoveSectionFromWay(section);
  } else {
    AddSection(section);
  }
  units_->Invalidate();
  SetButtons();
}

int CTrainSpottingDlg::CheckAdd(recstore::DbAddr section) const {
  if (EntryHolding(section) >= 0) return kSpottingOtherEntry;
  const int count = way_->GetCount();
  if (count == 0) return kSpottingNoMessage;
  const auto last = static_cast<uint32_t>(way_->GetItemData(count - 1));
  const auto first = static_cast<uint32_t>(way_->GetItemData(0));
  // A way grows only at its ends: with rows C, B, A a section next to C or A is accepted, one that
  // touches only B is not. An empty way has no ends to compare with and has returned above.
  if (IsAdjacentTo(section, last) || IsAdjacentTo(section, first)) return kSpottingNoMessage;
  return kSpottingNotAdjacent;
}

void CTrainSpottingDlg::AddSection(recstore::DbAddr section) {
  SpottingEntry& e = entries_[static_cast<size_t>(SelectedEntry())];
  const int code = CheckAdd(section);
  if (code == kSpottingNotAdjacent) {
    char text[512];
    std::snprintf(text, sizeof text, Text(kTextSpottingNewWay).c_str(), e.place.c_str(), SectionName(section).c_str());
    if (!Ask(text)) {
      ShowMessage(kSpottingNotAdjacent);
      return;
    }
    while (!e.sections.empty()) RemoveSectionFromWay(e.sections.front());
  } else if (code == kSpottingOtherEntry) {
    const SpottingEntry& other = entries_[static_cast<size_t>(EntryHolding(section))];
    char text[512];
    std::snprintf(text, sizeof text, Text(kTextSpottingOtherEntry).c_str(), SectionName(section).c_str(),
                  other.place.c_str());
    ShowMessage(code, text);
    return;
  }
  const o_base element(section);
  if (element.OBJ_NATURE != 1) {
    ShowMessage(kSpottingNotSection);
    return;
  }
  const uint8_t* state = StateByte(section);
  // Only a section whose state byte has the occupied bit can be given to a unit: 0x01 and 0x81
  // pass, 0x02 and 0x80 do not.
  if (!state || !(*state & kOccupiedBit)) {
    ShowMessage(kSpottingNotOccupied);
    return;
  }
  // With a single row the first and last sections are the same, so the new one goes to the end: A
  // then B gives A, B. From two rows on the front is tried first, so a neighbour of A gives C, A,
  // B.
  const bool atFront = way_->GetCount() >= 2 && IsAdjacentTo(section, static_cast<uint32_t>(way_->GetItemData(0)));
  if (std::find(e.sections.begin(), e.sections.end(), section) == e.sections.end()) {
    e.sections.insert(atFront ? e.sections.begin() : e.sections.end(), section);
    way_->AddSection(section, atFront);
    Mark(section);
    ShowUnitOnBoard(section, e.unit);
  }
  UnassignedSectionList().Remove(section);
  if (SpottingEntry* rest = Unassigned())
    rest->sections.erase(std::remove(rest->sections.begin(), rest->sections.end(), section), rest->sections.end());
}

void CTrainSpottingDlg::RemoveSectionFromWay(recstore::DbAddr section) {
  const int selected = SelectedEntry();
  if (selected < 0) return;
  SpottingEntry& e = entries_[static_cast<size_t>(selected)];
  const int count = way_->GetCount();
  const int at = way_->FindSection(section);
  // Taking out a middle section would split the way in two. Of three rows, 0 and 2 may go and 1 is
  // refused; a section that is not listed, at -1, is refused too when there are several rows.
  if (count > 1 && at != 0 && at != count - 1) {
    ShowMessage(kSpottingMiddle);
    return;
  }
  e.sections.erase(std::remove(e.sections.begin(), e.sections.end(), section), e.sections.end());
  way_->RemoveSection(section);
  Unmark(section);
  RefreshBoardFromModel(section);
  // Asked after the erase above, or the section would still be found in this entry. Only a
  // layout-bound section that no entry holds goes back to the unassigned ones, and rest != &e
  // keeps it from returning to the entry it was just taken from.
  if (EntryHolding(section) < 0 && IsLayoutBoundSection(section)) {
    UnassignedSectionList().Add(section);
    if (SpottingEntry* rest = Unassigned(); rest && rest != &e) rest->sections.push_back(section);
  }
}

void CTrainSpottingDlg::Mark(recstore::DbAddr section) {
  for (const uint32_t object : ObjectsSharingStateByte(section)) {
    uint8_t* state = StateByte(object);
    if (!state) continue;
    if (!(*state & kOccupiedBit)) {
      recstore::ObjRec record{};
      if (ReadObj(object, record) && StateColourOf(record)) {
        // The colour is changed in the element's record, not just in the state byte, and Unmark
        // puts it back from the snapshot. A section that was already occupied keeps its colour and
        // gains only the marked bit: 0x01 becomes 0x81.
        record.STATE[static_cast<unsigned char>(record.HARD_BITS)].ICCLR = kMarkColour;
        WriteObj(object, record);
      }
      *state |= kOccupiedBit;
    }
    *state |= kMarkedBit;
  }
}

void CTrainSpottingDlg::Unmark(recstore::DbAddr section) {
  const bool layout = IsLayoutBoundSection(section);
  for (const uint32_t object : ObjectsSharingStateByte(section)) {
    uint8_t* state = StateByte(object);
    if (!state) continue;
    // A layout-bound section loses just the mark, 0x81 becoming 0x01, so its occupancy stays. For
    // the others the colour is restored and the whole byte is rewritten, to 2 when the element is
    // in a route and to 0 when it is not.
    if (layout) {
      *state &= static_cast<uint8_t>(~kMarkedBit);
      continue;
    }
    recstore::ObjRec record{};
    if (ReadObj(object, record) && StateColourOf(record)) {
      const auto index = static_cast<size_t>(qz::Value(record.HARD_POS));
      const std::vector<uint8_t>& snapshot = kSpottingSlot->snapshot;
      // An index beyond the snapshot has no saved colour, and a negative one turns into a huge
      // size_t and fails here as well.
      if (index < snapshot.size()) {
        record.STATE[static_cast<unsigned char>(record.HARD_BITS)].ICCLR = static_cast<char>(snapshot[index]);
        WriteObj(object, record);
      }
    }
    *state = qz::Value(record.OBJ_IN_ROUTE) != 0 ? 2 : 0;
  }
}

void CTrainSpottingDlg::UnmarkSelected() {
  const int selected = SelectedEntry();
  if (selected >= 0)
    for (const recstore::DbAddr s : entries_[static_cast<size_t>(selected)].sections) Unmark(s);
}

void CTrainSpottingDlg::ToggleSwitch(recstore::DbAddr object) {
  if (openBox_) return;
  if (SpottingDone()) {
    ShowMessage(kSpottingSwitchAfterDone);
    return;
  }
  const recstore::DbAddr sw = ResolveObject(object);
  const o_base element(sw);
  if (element.Address() == 0 || element.OBJ_NATURE != 4) return;
  const int32_t index = qz::Value(element.HARD_POS);
  ModelMemory& memory = ModelMemory::Instance();
  if (index <= 0 || !memory.Contains(index)) return;
  const uint8_t now = memory.StateOf(static_cast<uint32_t>(index));
  // Written straight into the live view: 2 becomes 1, and any other state, 0 included, becomes 2.
  memory.LiveView()[static_cast<size_t>(index)] = now == 2 ? 1 : 2;
}

bool CTrainSpottingDlg::AllWaysOnLayout() const {
  for (const SpottingEntry& e : entries_) {
    // The entry of unassigned sections is the last one and does not hold OK back. A unit without
    // sections does not either, since its loop finds nothing to object to.
    if (e.unit == 0) break;
    for (const recstore::DbAddr s : e.sections)
      if (!IsLayoutBoundSection(s)) return false;
  }
  return true;
}

int CTrainSpottingDlg::EntryTone(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return 1;
  const SpottingEntry& e = entries_[static_cast<size_t>(index)];
  for (const recstore::DbAddr s : e.sections)
    if (!IsLayoutBoundSection(s)) return 1;
  return e.sections.empty() ? 2 : 0;
}

void CTrainSpottingDlg::SetButtons() {
  const bool okEnabled = AllWaysOnLayout();
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(okEnabled);
  // Nobody is at the screen of an unattended run: OK, the default button,
  // is taken as soon as it is enabled.
  if (okEnabled && IsUnattendedRun() && !okPosted_) {
    // Set before posting because SetButtons runs after every selection change and click, and each
    // run would queue another CmOk. The posted call compares g_open again, as the dialog may have
    // closed by then.
    okPosted_ = true;
    wl::PostCall([this] {
      if (g_open == this) CmOk();
    });
  }
  const int selected = SelectedEntry();
  const bool free = selected >= 0 && entries_[static_cast<size_t>(selected)].unit != 0 &&
                    !entries_[static_cast<size_t>(selected)].sections.empty();
  if (wl::TWindow* b = GetDlgItem(kFreeButton)) b->EnableWindow(free);
}

void CTrainSpottingDlg::ShowMessage(int code, const std::string& formatted) {
  uint32_t id = 0;
  switch (code) {
    case kSpottingOtherEntry: id = kTextSpottingOtherEntry; break;
    case kSpottingNotAdjacent: id = kTextSpottingNotAdjacent; break;
    case kSpottingMiddle: id = kTextSpottingMiddle; break;
    case kSpottingNoUnit: id = kTextSpottingNoUnit; break;
    case kSpottingNotOccupied: id = kTextSpottingNotOccupied; break;
    case kSpottingNotSection: id = kTextSpottingNotSection; break;
    case kSpottingSwitchAfterDone: id = kTextSpottingSwitchDone; break;
    // A code without a text, such as kSpottingNoMessage, shows nothing.
    default: return;
  }
  if (openBox_) {
    openBox_->SetFocus();
    return;
  }
  const std::string text = formatted.empty() ? Text(id) : formatted;
  CConfirmDlg box(this, text.c_str(), Text(kTextSpottingCaption).c_str(), 0);
  // openBox_ points to a local box, so it is valid only while Execute runs and must be reset right
  // after. Meanwhile it blocks clicks, and a second message only brings the open box to the front.
  openBox_ = &box;
  box.Execute();
  openBox_ = nullptr;
}

bool CTrainSpottingDlg::Ask(const std::string& text) {
  if (openBox_) {
    openBox_->SetFocus();
    // A question that could not be put counts as a no, so the caller changes nothing.
    return false;
  }
  CConfirmDlg box(this, text.c_str(), Text(kTextSpottingQuestionCaption).c_str(), kConfirmYesNo);
  openBox_ = &box;
  const int answer = box.Execute();
  openBox_ = nullptr;
  return answer == wl::IDOK;
}

void CTrainSpottingDlg::CmFreeUnit() {
  const int selected = SelectedEntry();
  if (selected >= 0 && entries_[static_cast<size_t>(selected)].unit != 0) {
    SpottingEntry& e = entries_[static_cast<size_t>(selected)];
    char text[512];
    std::snprintf(text, sizeof text, Text(kTextSpottingFreeUnit).c_str(), e.place.c_str());
    if (Ask(text))
      while (!e.sections.empty()) {
        // RemoveSectionFromWay may refuse and leave the entry as it was; an unchanged size ends
        // the loop, which would otherwise never finish.
        const size_t before = e.sections.size();
        RemoveSectionFromWay(e.sections.front());
        if (e.sections.size() == before) break;
      }
    units_->Invalidate();
  }
  SetButtons();
}

void CTrainSpottingDlg::CmClearAll() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // RemoveSectionFromWay works on the selected entry and its listed way, so each entry has to be
    // selected and shown before its sections can be taken out.
    units_->SetSelIndex(static_cast<int>(i));
    SelectionChanged();
    SpottingEntry& e = entries_[i];
    if (e.unit == 0) continue;
    while (!e.sections.empty()) {
      const size_t before = e.sections.size();
      RemoveSectionFromWay(e.sections.front());
      if (e.sections.size() == before) break;
    }
  }
  SelectionChanged();
  units_->Invalidate();
}

void CTrainSpottingDlg::EndPlacement() {
  PropagateDueUnitsOccupancy();
}

void CTrainSpottingDlg::CmOk() {
  // Tested again although the button is disabled in this case, because CmOk is also called from a
  // posted call and the ways may have changed in between.
  if (!AllWaysOnLayout()) return;
  // The marks go before the commands run, so that placing the units starts from state bytes
  // without the dialog's own bits and colours.
  UnmarkSelected();
  shownEntry_ = -1;
  CommandRoad& road = GameCommandRoad();
  // The trace names every unit's entry with its way, then the end.
  std::string trace = "Расстановка поездов:";
  for (const SpottingEntry& e : entries_) {
    if (e.unit == 0) continue;
    trace += " " + e.title + " [";
    for (size_t i = 0; i < e.sections.size(); ++i) trace += (i ? ", " : "") + SectionName(e.sections[i]);
    trace += "]";
    if (std::any_of(e.sections.begin(), e.sections.end(), [](recstore::DbAddr s) { return !IsLayoutBoundSection(s); })) {
      trace += ";";
      continue;
    }
    OperatorCommand c;
    c.kind = OperatorCommand::Kind::UnitPlace;
    c.object = e.unit;
    // The sections go out in the entry's order. A refused command adds a note to the trace and the
    // loop goes on with the next unit.
    c.sections.assign(e.sections.begin(), e.sections.end());
    // A refusal is told within its entry.
    if (!road.Execute(c)) trace += " (не расставлен)";
    trace += ";";
  }
  EndPlacement();
  trace += " расставлены";
  DebugTrace().PrintFmt("%s", trace.c_str());
  // From here on SpottingDone lets CmCancel close a later dialog without leaving the program, and
  // ToggleSwitch refuses to turn switches.
  kSpottingSlot->done = true;
  Destroy(wl::IDOK);
}

void CTrainSpottingDlg::RestoreAfterCancel() {
  UnmarkSelected();
  shownEntry_ = -1;
  for (const SpottingEntry& e : entries_)
    for (const recstore::DbAddr s : e.sections) RefreshBoardFromModel(s);
  EndPlacement();
}

void CTrainSpottingDlg::CmCancel() {
  if (!SpottingDone()) {
    // The first placement of a run must be done: leaving it ends the
    // program, and the dialog stays until then.
    if (wl::TWindow* main = MainWindow(); main && main->IsWindow()) main->PostMessage(wl::WM_COMMAND, kCmExit);
    return;
  }
  RestoreAfterCancel();
  Destroy(wl::IDCANCEL);
}

wl::LRESULT CTrainSpottingDlg::EvCloseMsg(wl::WPARAM, wl::LPARAM) {
  // Closing the window follows the same rule as the Cancel button; returning 0 without calling the
  // base keeps the window open until the first placement is done.
  CmCancel();
  return 0;
}

// ---- What the shell and the station windows call ----

bool TrainSpottingDlgOpen() { return CTrainSpottingDlg::Open() != nullptr; }

void OpenTrainSpottingDlg(wl::TWindow* parent, int layoutElementCount) {
  if (CTrainSpottingDlg* open = CTrainSpottingDlg::Open()) {
    open->SetFocus();
    return;
  }
  if (layoutElementCount == 0) return;
  auto* dialog = new CTrainSpottingDlg(parent);
  // A dialog that got no window will not delete itself, so it goes here, and its destructor clears
  // g_open and resumes the clock.
  if (!dialog->Create()) delete dialog;
}

void OnStationClick(int stationNumber, int column, int row, bool shift) {
  CTrainSpottingDlg* dialog = CTrainSpottingDlg::Open();
  if (!dialog) return;
  // Shift turns a switch, a plain click changes the selected unit's way. Both methods check the
  // nature of the element found and ignore a click that hit something else.
  if (shift) {
    dialog->ToggleSwitch(o_base(stationNumber, column, row, 2, 4).Address());
  } else {
    dialog->ToggleSection(o_spaint(stationNumber, column, row, 0, 0).Address());
  }
}
