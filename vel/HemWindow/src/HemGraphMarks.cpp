// The graph window's marks (threads of no rolling unit in vReal): the
// pop-up menus of a context mark and of a warning or possession mark, and
// the commands of a mark that the window runs itself. Every change of a
// mark's warning goes through the command road (WarningInput's road
// entries), never straight to the warnings table.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemAutoBlockDialog.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemGraphCommands.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemMarkDialogs.h"
#include "HemWindow/HemMarkMoments.h"
#include "HemWindow/HemSpanStop.h"
#include "HemWindow/HemThreadDialogs.h"
#include "HemWindow/HemWarningTimeDialog.h"
#include "Net/PeerLinkRights.h"
#include "Se/StationIdentity.h"
#include "qzlib/GameClock.h"
#include "wl/msgbox.h"
#include "wl/timedbox.h"
#include "WarningInput/WarningEntry.h"
#include "Dspr/WarningRecord.h"
#include "qzlib/WarningRecord.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"

namespace {

// The check picture of a toggled item.
constexpr unsigned kCheckBitmap = 2010;
// The flag of a context mark's record: its text is drawn beside it.
constexpr int32_t kMarkTextShown = 0x100;

// The service a mark put on the graph is entered with, as the station
// window's comments are.
constexpr int32_t kMarkCommentService = 7111;
// The caption of the box of a mark whose record is gone.
constexpr uint32_t kTextHemMarkWithoutRecordCaption = 12643;

bool DebugItemsWanted() { return ProfileReadBool("настройка", "отладка", false); }

void AddDebugInfoItem(wl::TMenu& menu) {
  if (!DebugItemsWanted()) return;
  menu.Items().push_back(wl::TMenu::MakeSeparator());
  const char* text = ResourceText(kTextItemThreadDebug).narrow;
  menu.Items().push_back(wl::TMenu::MakeCommand(kCmGraphThreadDebug, text ? text : ""));
}

std::vector<wl::TMenuItem> FirstPopupOf(wl::TMenu& menu) {
  if (menu.Items().empty()) return {};
  std::vector<wl::TMenuItem> items = menu.Items().front().popup;
  for (size_t i = 1; i < menu.Items().size(); ++i) items.push_back(menu.Items()[i]);
  return items;
}

bool PassRecord(const HemThread& t, WarningRecord& r) { return HemThread::GetPassInfo(t, r, 1) == 0; }

// The mark's work record as the warnings table holds it (its text block
// with it), found by the number the mark's own record carries; the mark's
// record alone when the table has no such entry.
bool MarkRecord(const HemThread& t, WarningRecord& r) {
  WarningRecord pass{};
  if (!PassRecord(t, pass)) return false;
  if (FindWarningById(r, pass.Id) < 0) r = pass;
  return true;
}

// A possession window on a span of one or two tracks: the automatic-block
// work dialog has a track to name as the other one.
bool AutoBlockWorkFits(const WarningRecord& r) {
  if (r.Type != 1 || r.EsrOne == 0 || r.EsrTwo == 0) return false;
  const int tracks = CountSpanRecords(r.EsrOne, r.EsrTwo);
  return tracks == 1 || tracks == 2;
}

// The graph's dialogs work on the graph's form of the record; what they
// change goes back into the 97 bytes, the rest of which stay.
HemWarningRecord GraphFormOf(const WarningRecord& r) {
  uint8_t bytes[kHemWarningRecordSize];
  std::memcpy(bytes, &r, sizeof bytes);
  return HemReadWarningRecord(bytes);
}
void TakeGraphForm(const HemWarningRecord& h, WarningRecord& r) {
  uint8_t bytes[kHemWarningRecordSize];
  std::memcpy(bytes, &r, sizeof bytes);
  HemWriteWarningRecord(h, bytes);
  std::memcpy(&r, bytes, sizeof bytes);
}

int32_t GameNow() { return static_cast<int32_t>(GameClock::Instance().CurrentGameTime()); }

int Ask(wl::TWindow* owner, uint32_t text, uint32_t caption) {
  return TimedMessageBox(owner->GetHandle(), ResourceText(text).narrow, ResourceText(caption).narrow,
                         wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST, -1, wl::IDNO, 0);
}

}  // namespace

HemThread* THemGraph::MarkedWarningMark() const {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  return t && !t->IsUnitBound() && (t->IsWarningMark() || t->IsPossessionMark()) ? t : nullptr;
}

std::vector<wl::TMenuItem> THemGraph::MarkMenu(HemThread& t) {
  WarningRecord record{};
  const bool valid = PassRecord(t, record);
  std::unique_ptr<wl::TMenu> menu;
  if (t.IsContextInfoMark()) {
    menu = wl::TMenu::Load(LanguageModule(), kHemContextMarkMenuId);
    if (!menu || menu->Items().empty()) return {};
    menu->SetCheckBitmap(kCmGraphMarkShowText, LanguageModule(), kCheckBitmap);
    // A mark whose record is gone can only have its text edited.
    if (!valid) {
      menu->RemoveCommandEverywhere(kCmGraphMarkShowText);
      menu->RemoveCommandEverywhere(kCmGraphMarkDelete);
    }
  } else if (t.IsWarningMark() || t.IsPossessionMark()) {
    menu = wl::TMenu::Load(LanguageModule(), kHemWarningMarkMenuId);
    if (!menu || menu->Items().empty()) return {};
    // A possession has the window's sub-menu, a speed warning the
    // warning's.
    const bool possession = t.IsPossessionMark();
    menu->RemovePopup(ResourceText(possession ? kTextPopupMarkWarning : kTextPopupMarkPossession).narrow);
    if (!valid)
      for (const unsigned id : {kCmGraphMarkEnd, kCmGraphPossessionEnd, kCmObjectWarningCancel, kCmGraphMarkTime})
        menu->RemoveCommandEverywhere(id);
  } else {
    return {};
  }
  AddDebugInfoItem(*menu);
  return FirstPopupOf(*menu);
}

bool THemGraph::MarkCommandEnable(wl::TCommandEnabler& ce) {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  const bool context = t && !t->IsUnitBound() && t->IsContextInfoMark();
  const bool warning = MarkedWarningMark() != nullptr;
  WarningRecord record{};
  switch (ce.GetId()) {
    case kCmGraphMarkEditText:
      ce.Enable(context);
      return true;
    case kCmGraphMarkShowText:
      ce.Enable(context);
      ce.SetCheck(context && PassRecord(*t, record) && (record.Flags & kMarkTextShown) ? wl::TCommandEnabler::Checked
                                                                                        : wl::TCommandEnabler::Unchecked);
      return true;
    case kCmGraphMarkDelete:
      ce.Enable(context);
      return true;
    case kCmGraphMarkWindow:
    case kCmObjectWarningCancel:
    case kCmGraphMarkEnd:
    case kCmGraphPossessionEnd:
    case kCmGraphMarkTime:
      ce.Enable(warning);
      return true;
    case kCmGraphPossessionWindow:
      ce.Enable(true);
      return true;
    case kCmGraphMarkAutoBlock:
      ce.Enable(t && t->IsPossessionMark() && PassRecord(*t, record) && AutoBlockWorkFits(record));
      return true;
    default:
      return false;
  }
}

bool THemGraph::MarkCommand(unsigned id) {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (!t || t->IsUnitBound()) return false;
  WarningRecord record{};
  switch (id) {
    case kCmGraphMarkEditText: {
      // The table's record: the dialog shows the mark's present text.
      if (!t->IsContextInfoMark() || !MarkRecord(*t, record)) return true;
      const uint16_t mark = t->ThId;
      Highlight(mark, true);
      const uint32_t ownBlock = WarningCommentBlock(record);
      TCommentDialog dialog(this, record, "Редактирование пометки на ГИД");
      const int result = dialog.Execute();
      // The new text goes to the table through the road; the block the
      // dialog replaced stays with the table's entry.
      if (result == kCommentStored) RoadChangeWarning(record, ownBlock != WarningCommentBlock(record) ? WarningCommentBlock(record) : 0);
      Highlight(mark, false);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    }
    case kCmGraphMarkWindow:
    case kCmGraphPossessionWindow:
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !PassRecord(*t, record)) return true;
      // The warnings' window applies what the dispatcher changes there.
      OpenWarningWindow(this, record);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    case kCmObjectWarningCancel:
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !PassRecord(*t, record)) return true;
      if (ConfirmDeleteWarning(this, t->IsPossessionMark()) != wl::IDYES) return true;
      // The mark's warning ends now, on the road; the thread may go with it.
      CancelThreadWarning(*t);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    case kCmGraphMarkShowText:
      // The text beside the mark is a flag of its record, switched on the road.
      if (!t->IsContextInfoMark() || !MarkRecord(*t, record)) return true;
      record.Flags = record.Flags ^ kMarkTextShown;
      RoadChangeWarning(record, 0);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    case kCmGraphMarkDelete:
      if (t->IsContextInfoMark()) DeleteContextMark(*t);
      return true;
    case kCmGraphMarkEnd:
    case kCmGraphPossessionEnd:
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !MarkRecord(*t, record)) return true;
      HemRetimeWarningMark(this, record, GameNow());
      QueueChangedThreads();
      RedrawQueued();
      return true;
    case kCmGraphMarkAutoBlock:
    case kCmGraphMarkTime: {
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !MarkRecord(*t, record)) return true;
      // The same test as the enabler guards the automatic-block dialog.
      if (id == kCmGraphMarkAutoBlock && !(t->IsPossessionMark() && AutoBlockWorkFits(record))) return true;
      HemWarningRecord form = GraphFormOf(record);
      int result = 0;
      if (id == kCmGraphMarkAutoBlock) {
        TAutoBlockWorkDlg dialog(this, form);
        result = dialog.Execute();
      } else {
        TEditWarningTimeDlg dialog(this, form, kDialogWarningTime);
        result = dialog.Execute();
      }
      if (result != (id == kCmGraphMarkAutoBlock ? kAutoBlockStored : kWarningTimeStored)) return true;
      TakeGraphForm(form, record);
      RoadChangeWarning(record, 0);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    }
    default:
      return false;
  }
}

void THemGraph::DeleteContextMark(HemThread& t) {
  const uint16_t mark = t.ThId;
  WarningRecord record{};
  if (t.flags_data & TF_CHILD_THREAD) {
    // The note of a span stop goes with the stop's three events.
    if (Ask(this, kTextHemAskDeleteSpanStop, kTextHemSpanStopCaption) != wl::IDYES) return;
    if (!MarkRecord(t, record)) return;
    // The owner's info event of this note, sought from the last event back;
    // the stop's deletion cancels the note on the road.
    const uint32_t block = WarningCommentBlock(record);
    const int32_t named = record.Park;
    const uint16_t owner =
        HemSpanStopThreadOf(graph_, named > 0 && named <= 0xFFFF ? uint16_t(named) : 0, static_cast<int32_t>(block));
    int32_t start = -1;
    if (const HemThread* o = owner ? graph_.vReal.FindById(owner) : nullptr; o && o->ArrayBody)
      for (int32_t i = o->UsedEvents() - 1; i >= 2 && start < 0; --i)
        if (o->ArrayBody[i].Cat == ha_SPANSTOP_INFO && uint32_t(o->ArrayBody[i].Waynum) == block) start = i - 2;
    if (start < 0 || !HemDeleteSpanStopAt(graph_, owner, start)) RoadCancelWarning(record);
  } else {
    if (Ask(this, kTextHemAskDeleteMark, kTextHemDeleteMarkCaption) != wl::IDYES) return;
    // The mark's warning ends now, on the road. Refused, nothing changed
    // and the thread is still there: a mark without a usable record (none
    // in the table, or a damaged thread) is reported.
    if (!CancelThreadWarning(t)) {
      if (t.UsedEvents() < 2 || !MarkRecord(t, record))
        TimedMessageBox(GetHandle(), ResourceText(kTextHemMarkWithoutRecord).narrow,
                        ResourceText(kTextHemMarkWithoutRecordCaption).narrow,
                        wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST, 30, wl::IDOK, 0);
      return;
    }
  }
  if (graph_.markedThreadId == mark && !graph_.vReal.FindById(mark)) {
    graph_.markedThreadId = 0;
    graph_.markedThreadRegion = 0;
  }
  QueueChangedThreads();
  RedrawQueued();
}

bool THemGraph::PlaceCommandEnable(wl::TCommandEnabler& ce) {
  switch (ce.GetId()) {
    case kCmGraphMarkPut:
    case kCmGraphWarningAtPoint:
      ce.Enable(true);
      return true;
    default:
      return false;
  }
}

bool THemGraph::PlaceCommand(unsigned id) {
  if (id != kCmGraphMarkPut && id != kCmGraphWarningAtPoint) return false;
  HemEvent place;
  if (!PlaceAtPoint(down_, place) || place.ESR == 0) return true;
  const int32_t second = place.IsStationEvent() ? 0 : place.Park;
  if (id == kCmGraphMarkPut) {
    PutMarkAt(place, second);
  } else {
    EnterWarningAt(place, second);
  }
  QueueChangedThreads();
  RedrawQueued();
  return true;
}

void THemGraph::PutMarkAt(const HemEvent& place, int32_t second) {
  WarningRecord record = FreshWarningRecord();
  record.Type = 4;
  record.Flags = record.Flags | kMarkTextShown;
  record.EsrOne = place.ESR;
  record.EsrTwo = second;
  record.TimeStart = static_cast<int32_t>(place.Moment);
  record.TimeEnd = kWarningUntilCancelled;
  // A station's mark keeps its park and track, a span's its distance from
  // the first station.
  record.DistanceFrom = second != 0 ? place.Waynum : (place.Park & 0xFF) << 8 | (place.Waynum & 0xFF);
  if (!HemNetAllowedByKind(4, place.ESR, second)) {
    wl::TWindow* client = GetParent() ? GetParent() : this;
    wl::MessageBox(client->GetHandle(), ResourceText(kTextHemNotEditableHere).narrow,
                   ResourceText(kTextHemLinkRepeatCaption).narrow, wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST);
    return;
  }
  int type = 0;
  {
    TMarkTypeChoiceDlg dialog(this);
    type = dialog.Execute();
  }
  if (type < kHemFirstMarkType || type >= kHemFirstMarkType + kHemMarkKinds) return;
  record.Org = type;
  CommentOnGraph(this, 0, place.ESR, second, &record, kMarkCommentService);
}

void THemGraph::EnterWarningAt(const HemEvent& place, int32_t second) {
  WarningRecord record = FreshWarningRecord();
  record.Type = 1;
  record.EsrOne = place.ESR;
  record.TimeStart = static_cast<int32_t>(place.Moment);
  if (second == 0) {
    // At a station the track under the press names the object.
    EnterStationWarningForWay(this, record, place.Waynum, place.Park);
    return;
  }
  record.EsrTwo = second;
  // The place's distance from the first station, laid the way the span's
  // positions run.
  const auto [first, last] = WarningStationPair(place.ESR, second);
  const int64_t position = last >= first ? int64_t{first} + place.Waynum : int64_t{first} - place.Waynum;
  record.DistanceFrom = record.DistanceTo = static_cast<int32_t>(std::clamp<int64_t>(position, 0, INT32_MAX));
  EnterSpanWarningWith(this, record);
}

bool THemGraph::TrainWarningCommandEnable(wl::TCommandEnabler& ce) {
  const unsigned id = ce.GetId();
  if (id != kCmObjectTrackWork && id != kCmObjectWarningFind && id != kCmObjectWarningFind2) return false;
  const HemThread* t = MarkedTrainThread();
  const bool warned = t && (t->flags_data & TF_WARNED);
  const uint32_t unit = t ? static_cast<uint32_t>(t->PeDBA) : 0;
  if (id == kCmObjectWarningFind)
    ce.Enable(warned);
  else if (id == kCmObjectWarningFind2)
    ce.Enable(warned && WorkstationMayOperatePe(unit));
  else
    ce.Enable(t && !warned && HemIsTrainThread(*t) && WorkstationMayOperatePe(unit));
  return true;
}

bool THemGraph::TrainWarningCommand(unsigned id) {
  if (id != kCmObjectTrackWork && id != kCmObjectWarningFind && id != kCmObjectWarningFind2) return false;
  const HemThread* t = MarkedTrainThread();
  if (!t) return true;
  const uint32_t unit = static_cast<uint32_t>(t->PeDBA);
  WarningRecord record{};
  if (id == kCmObjectTrackWork) {
    EnterTrainWarning(this, unit);
  } else if (id == kCmObjectWarningFind2) {
    // The thread's warning ends now, on the road.
    CancelThreadWarning(*t);
  } else if (TrainWarningOfUnit(unit, record)) {
    // The window changes or cancels the warning on the road itself.
    OpenWarningWindow(this, record);
  }
  QueueChangedThreads();
  RedrawQueued();
  return true;
}
