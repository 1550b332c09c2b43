// The hours and minutes fields of the train graph's time pane.
#include "HemWindow/EditTime.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemEventEdit.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemRowEdit.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/TimeLayout.h"
#include "Simulate/ModelLock.h"
#include "vel/CommandIds.h"

namespace {

// A field holds two digits (the edit's limit counts the terminator).
constexpr unsigned kFieldLimit = 3;

bool IsFirstAnchor(uint32_t cat) { return cat == ha_STOP || cat == ha_FORMED; }
bool IsSecondAnchor(uint32_t cat) { return cat == ha_START || cat == ha_DISFORM; }

}  // namespace

bool HemMoveEditedEvents(HemEvent* ev, int32_t n, int32_t first, int32_t second, time_t t1, time_t t2) {
  if (!ev || first < 0 || second < first || second >= n) return false;
  // The anchors are looked for among the edited events only: a later visit
  // of the same station keeps its times.
  const int32_t station1 = ev[first].ESR, station2 = ev[second].ESR;
  int32_t a1 = -1, a2 = -1;
  for (int32_t k = first; k <= second; ++k) {
    if (!HemEvent::IsStationKind(ev[k].Cat)) continue;
    if (a1 < 0 && ev[k].ESR == station1 && IsFirstAnchor(ev[k].Cat)) a1 = k;
    if (ev[k].ESR == station2 && IsSecondAnchor(ev[k].Cat)) a2 = k;
  }
  if (a2 >= 0 && a2 < a1) a2 = -1;
  const time_t old1 = a1 >= 0 ? ev[a1].Moment : 0, old2 = a2 >= 0 ? ev[a2].Moment : 0;
  const bool moves1 = a1 >= 0 && t1 != old1, moves2 = a2 >= 0 && t2 != old2;
  if (!moves1 && !moves2) return false;

  // Backwards from the first anchor (the second without one): the events
  // that now come later than the one after them move by its change.
  const int32_t back = a1 >= 0 ? a1 : a2;
  const time_t backTime = a1 >= 0 ? t1 : t2, backChange = a1 >= 0 ? t1 - old1 : t2 - old2;
  ev[back].Moment = backTime;
  time_t next = backTime;
  for (int32_t k = back - 1; k >= 0 && ev[k].Moment > next; --k) {
    ev[k].Moment = std::min<time_t>(ev[k].Moment + backChange, next);
    next = ev[k].Moment;
  }

  // Forwards: an event that now comes earlier than the one before it moves
  // by the change of the last anchor passed (an arrival made later than the
  // departure takes the departure and what follows with it); a changed
  // second anchor takes its time, never before the first.
  time_t last = backTime, change = backChange;
  for (int32_t k = back + 1; k < n; ++k) {
    if (k == a2 && moves2) {
      ev[k].Moment = std::max(t2, last);
      change = ev[k].Moment - old2;
      last = ev[k].Moment;
      continue;
    }
    if (ev[k].Moment < last) {
      ev[k].Moment = std::max<time_t>(ev[k].Moment + change, last);
      last = ev[k].Moment;
    } else if (a2 < 0 || k >= a2) {
      break;
    } else {
      last = ev[k].Moment;
    }
  }
  return true;
}

TEditTime::TEditTime(wl::TWindow* parent, int id, int x, int y, int w, int h)
    : wl::TEditEx(parent, id, "", x, y, w, h, kFieldLimit) {
  Attr.Style = (Attr.Style | wl::WS_CHILD) & ~uint32_t(wl::WS_BORDER);
}

THemLayoutTime* TEditTime::Pane() const {
  wl::TWindow* p = GetParent();
  if (auto* pane = dynamic_cast<THemLayoutTime*>(p)) return pane;
  // The fields stand in a time entry of the pane.
  if (dynamic_cast<TTimeLayout*>(p)) return dynamic_cast<THemLayoutTime*>(p->GetParent());
  return nullptr;
}

bool TEditTime::PreProcessMsg(wl::MSG& msg) {
  if (msg.message != wl::WM_KEYDOWN || msg.wParam < '0' || msg.wParam > '9') return wl::TEditEx::PreProcessMsg(msg);
  TranslateAndDispatch(msg);
  return true;
}

void TEditTime::EvKeyDown(unsigned key, unsigned repeatCount, unsigned flags) {
  THemLayoutTime* pane = Pane();
  if (!pane) return;
  THemGlobal& g = pane->Graph();
  auto* layout = dynamic_cast<THemLayoutGraph*>(g.layoutWindow);
  if (!layout || !layout->Names()) return;
  if (!(flags & wl::KF_EXTENDED)) {
    const bool navigation = key >= wl::VK_PRIOR && key <= wl::VK_DOWN;
    if (!(pane->Flags() & THemLayoutTime::kNavigationKeysOnly) || navigation) {
      if (g.graphWindow)
        g.graphWindow->SendMessage(wl::WM_KEYDOWN, key, wl::LPARAM(repeatCount & 0xFFFF) | (wl::LPARAM(flags) << 16));
      return;
    }
  }
  wl::TEditEx::EvKeyDown(key, repeatCount, flags);
}

void TEditTime::EvChar(unsigned ch, unsigned repeatCount, unsigned flags) {
  wl::TEditEx::EvChar(ch, repeatCount, flags);
  ApplyEditedTimes();
}

bool TEditTime::ApplyEditedTimes() {
  THemLayoutTime* pane = Pane();
  if (!pane || (pane->Flags() & THemLayoutTime::kReadOnly)) return false;
  THemGlobal& g = pane->Graph();
  const uint16_t id = g.editPaneThreadId;
  if (id == 0) return false;
  HemEvent e1{}, e2{};
  time_t t1 = 0, t2 = 0;
  if (!pane->EditedTimes(e1, t1, e2, t2)) return false;
  // The thread as it is now: the edited events are found again by their
  // identity, and the edit stops when one is gone.
  std::optional<HemThreadCopy> now = HemCopyOfThread(g, id);
  if (!now) return false;
  if (!base_ || base_->record.ThId != id || now->events != lastPut_) {
    base_ = now;
    lastPut_ = now->events;
    const auto find = [&](const HemEvent& e) -> int32_t {
      for (size_t i = 0; i < base_->events.size(); ++i)
        if (base_->events[i] == e) return int32_t(i);
      return -1;
    };
    baseFirst_ = find(e1);
    baseSecond_ = e1 == e2 ? baseFirst_ : find(e2);
  }
  const int32_t i1 = baseFirst_, i2 = baseSecond_;
  if (i1 < 0 || i2 < i1) {
    base_.reset();
    return false;
  }
  HemThreadCopy changed = *base_;
  HemMoveEditedEvents(changed.events.data(), int32_t(changed.events.size()), i1, i2, t1, t2);
  if (changed.events == now->events) return false;
  // The first change of the thread opens its edit: the thread as it was is
  // kept for the undo at the edit's end.
  if (!g.backupCopy || g.backupCopy->record.ThId != id) g.backupCopy = *now;
  g.options |= kHemModeEditOpen;
  if (!HemPutThreadEvents(g, changed)) return false;
  lastPut_ = changed.events;
  pane->TakeEditedEvents(changed.events[size_t(i1)], changed.events[size_t(i2)], dynamic_cast<TTimeLayout*>(GetParent()));
  pane->SetFlags(pane->Flags() | THemLayoutTime::kChangedByEdit);
  if (auto* graph = dynamic_cast<THemGraph*>(g.graphWindow)) graph->QueueThreadRedraw(id, true);
  return true;
}

void TEditTime::EvKillFocus(wl::THandle getsFocus) {
  base_.reset();
  lastPut_.clear();
  wl::TEditEx::EvKillFocus(getsFocus);
}

void TEditTime::EvLButtonDblClk(unsigned modKeys, const wl::TPoint& point) {
  wl::TEditEx::EvLButtonDblClk(modKeys, point);
  THemLayoutTime* pane = Pane();
  if (!pane) return;
  THemGlobal& g = pane->Graph();
  const uint16_t id = g.editPaneThreadId;
  if (!g.layoutWindow || id == 0) return;
  // The field's own event is the one the dialog opens on.
  auto* entry = dynamic_cast<TTimeLayout*>(GetParent());
  const HemEvent event = entry ? entry->StoredEvent() : pane->FirstEvent();
  if (!event.IsStationEvent()) return;
  HemThread* t = g.vReal.FindById(id);
  const int32_t index = t ? t->IndexOfEvent(event) : -1;
  if (index < 0 || HemEventEditStatus(g, id, index) != 0) return;
  {
    CNetFuncSync inside;
    t->flags_data |= TF_MUSNT_CHANGE;
  }
  TEditEventDialog dialog(g.graphWindow ? g.graphWindow : this, g, id, event, kDialogEventEdit);
  if (dialog.Execute() != wl::IDOK) return;
  // The column owns the record once it is posted.
  wl::TWindow* column = pane->GetParent();
  if (!column) return;
  column->PostMessage(kHemMsgNewThreadPoint, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, -1, -1, -1}));
}
