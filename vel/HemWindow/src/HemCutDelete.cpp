// A thread cut into two, copied or deleted; the questions and messages of
// the thread operations; the train data of a unit cleared and announced.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemThreadDialogs.h"
#include "HemWindow/HemUndo.h"
#include "Net/HemNetState.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyUnit.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// A text of the language pack that is to be formatted with `numbers` %d
// conversions and nothing else; a text that does not fit is logged once
// and `fallback` is used instead.
std::string CheckedFormat(uint32_t id, int numbers, const char* fallback) {
  const char* text = ResourceText(id).narrow;
  int found = 0;
  bool fits = text != nullptr;
  for (const char* p = text; fits && *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == 'd') {
      ++found;
      ++p;
    } else {
      fits = false;
    }
  }
  if (fits && found == numbers) return text;
  // The error log tells each distinct text once in a game.
  LogError("Текст %u не подходит для вывода: взят постоянный текст", id);
  return fallback;
}

void ShowExclamation(uint32_t text) {
  const std::string body = CheckedFormat(text, 0, "?");
  const std::string caption = CheckedFormat(kTextHemLinkRepeatCaption, 0, "");
  wl::MessageBox(wl::kNoHandle, body.c_str(), caption.c_str(),
                 wl::MB_OK | wl::MB_ICONEXCLAMATION | wl::MB_TASKMODAL | wl::MB_TOPMOST);
}

bool Editable(const HemEvent& e) { return HemIsInfo(e) || HemNetAllowed(e.ESR, e.IsStationEvent() ? 0 : e.Park); }

bool StopStartPair(const HemEvent& a, const HemEvent& b) {
  return a.Cat == ha_STOP && b.Cat == ha_START && a.Moment == b.Moment;
}

// A new thread from `record` over `events`, each added through the
// normalisation; its id, 0 when none was left.
uint16_t AddPart(Vect_thread& v, const HemThread& record, const std::vector<HemEvent>& events, time_t now) {
  HemThread r = record;
  r.ThId = 0;
  r.fact = r.predict = r.reserv = 0;
  r.imcount = r.imreserv = 0;
  r.ArrayBody = nullptr;
  r.Image = nullptr;
  r.hMyRegion = nullptr;
  r.specInfo = nullptr;
  const int32_t index = v.Add(r);
  if (index < 0) return 0;
  const uint16_t id = v.At(index)->ThId;
  for (const HemEvent& e : events) {
    const int32_t i = v.IndexOf(id);
    v.EnsureEventReserve(i, 3);
    int32_t spanStop = -1;
    HemNormalize(*v.At(i), &e, spanStop, now);
  }
  return id;
}

// Keeps events 0 .. firstEnd and secondStart .. last of thread `id` as two
// new threads; the number goes as `choice` says, the unit to the second
// part. False, changing nothing, when no part could be made.
bool SplitThread(THemGlobal& g, uint16_t id, int32_t firstEnd, int32_t secondStart, int choice, time_t now) {
  Vect_thread& v = g.vReal;
  const int32_t index = v.IndexOf(id);
  if (index < 0) return false;
  const HemThread old = *v.At(index);
  const std::span<HemEvent> span = v.Events(index);
  const std::vector<HemEvent> all(span.begin(), span.end());
  const int32_t facts = old.fact;
  std::vector<HemEvent> head, tail;
  for (int32_t k = 0; k <= firstEnd && k < facts; ++k) head.push_back(all[size_t(k)]);
  for (int32_t k = std::max(secondStart, 0); k < facts; ++k) tail.push_back(all[size_t(k)]);
  // A span stop's information does not end a part: a run event stands in.
  if (!head.empty() && head.back().Cat == ha_SPANSTOP_INFO) {
    head.back() = head.size() > 1 ? head[head.size() - 2] : head.back();
    head.back().Cat = ha_MOVE;
  }
  HemUndoRecord undo;
  undo.Init(kUndoTear);
  if (!(g.options & 0x10)) undo.SaveOperation(1, id, 0);
  HemThread bare = old;
  bare.ident = HemTrainIdent{};
  bare.PeDBA = 0;
  const bool numberFirst = choice != kCutNumberToSecond;
  HemThread firstRecord = numberFirst ? old : bare;
  HemThread secondRecord = numberFirst ? bare : old;
  firstRecord.PeDBA = 0;
  secondRecord.PeDBA = old.PeDBA;
  if (numberFirst) secondRecord.ident = HemTrainIdent{};
  const uint16_t f1 = head.empty() ? 0 : AddPart(v, firstRecord, head, now);
  const uint16_t f2 = tail.empty() ? 0 : AddPart(v, secondRecord, tail, now);
  if ((f1 == 0 && f2 == 0) || (!head.empty() && f1 == 0) || (!tail.empty() && f2 == 0)) {
    // A part that could not be made (no id left): the thread stays whole.
    for (uint16_t made : {f1, f2})
      if (HemThread* t = made ? v.FindById(made) : nullptr) {
        t->flags_data |= TF_MUSNTTRANSFER;
        v.RemoveById(made);
      }
    undo.Discard();
    return false;
  }
  // A part left with a lone open end goes again.
  uint16_t parts[2] = {f1, f2};
  for (uint16_t& p : parts) {
    const HemThread* t = v.FindById(p);
    if (t && t->fact < 2 && (t->fact == 0 || t->ArrayBody[0].Cat == ha_DISFORM)) {
      v.RemoveById(p);
      p = 0;
    }
  }
  if (HemThread* t = v.FindById(parts[1])) {
    if (old.predict > 0) t->forecast = old.forecast;
    // The unit carries on; after 920 its record keeps no train data.
    if (numberFirst && old.TrainNumber() != 0) HemClearUnitTrain(old.PeDBA);
  }
  if (HemThread* t = v.FindById(parts[0])) t->specInfo = old.specInfo;
  HemThread* o = v.FindById(id);
  if (o) o->flags_data |= TF_MUSNTTRANSFER;
  v.RemoveById(id);
  for (uint16_t p : parts)
    if (HemThread* t = v.FindById(p)) {
      t->flags_data &= ~uint32_t(TF_NOT_IMAGE);
      HemRefreshThread(*t, TF_MUSNTTRANSFER);
      HemNetAnnounceThread(v, p);
    }
  undo.SaveOperation(2, parts[0], parts[1]);
  HemUndo().PushUndo(undo);
  return true;
}

// The cut of events first .. last out of thread `id` (the ends narrowed
// over events not editable here).
bool CutAway(THemGlobal& g, uint16_t id, int32_t first, int32_t last, bool automatic, time_t now) {
  if (!HemCutRangeAdjust(g, id, first, last)) {
    if (!automatic) HemCombineMessage(kCombineNotEditable);
    return false;
  }
  const HemThread* t = g.vReal.FindById(id);
  int choice = kCutNumberToFirst;
  if (t->IsUnitBound() && t->TrainNumber() != 0) {
    choice = HemAskCombineChoice(3, t->TrainNumber(), 0, automatic);
    if (choice != kCutNumberToFirst && choice != kCutNumberToSecond) return false;
  }
  t = g.vReal.FindById(id);
  const HemEvent* e = t->ArrayBody;
  int32_t firstEnd = first - 1, secondStart = last + 1;
  // A stop split into a stop and a start at one moment stays whole.
  if (firstEnd >= 0 && firstEnd + 1 < t->fact && firstEnd < t->fact - 2 && StopStartPair(e[firstEnd], e[firstEnd + 1]))
    ++firstEnd;
  if (secondStart > 1 && secondStart < t->fact && StopStartPair(e[secondStart - 1], e[secondStart])) --secondStart;
  return SplitThread(g, id, firstEnd, secondStart, choice, now);
}

}  // namespace

int HemCombineMessage(int32_t status) {
  if (status & kCombineNotEditable) {
    ShowExclamation(kTextHemNotEditableHere);
    if (status & kCombineOverlap) return HemAskEditQuestion(2, false);
    return 2;
  }
  if (status & kCombineNoRoute) {
    ShowExclamation(kTextHemCombineNoRoute);
    return 2;
  }
  if (status & kCombineConflict) {
    ShowExclamation(kTextHemCombineConflict);
    return 2;
  }
  if (status & kCombineOverlap) return HemAskEditQuestion(2, false);
  return 2;
}

int HemAskEditQuestion(int kind, bool automatic) {
  // The automatic request takes the answer that changes nothing.
  if (automatic) return 2;
  // Beside the mouse, which points at the thread.
  return HemAskQuestion(HEM_global(), kind) == wl::IDOK ? 1 : 2;
}

int HemAskCombineChoice(int mode, int32_t firstNumber, int32_t secondNumber, bool automatic) {
  if (automatic) return 0;
  // Over the graph, beside the mouse.
  THemGlobal& g = HEM_global();
  TCombineThreadsDialog dialog(g, mode, firstNumber, secondNumber, wl::TRect{}, g.graphWindow);
  const int answer = dialog.Execute();
  if (mode == 3) return answer == kCutNumberToFirst || answer == kCutNumberToSecond ? answer : 0;
  return answer == kCombineKeepFirst || answer == kCombineKeepSecond ? answer : 0;
}

bool HemCutRangeAdjust(THemGlobal& g, uint16_t id, int32_t& first, int32_t& last) {
  const HemThread* t = g.vReal.FindById(id);
  if (!t || first < 0 || last >= t->fact) return false;
  while (first <= last && !Editable(t->ArrayBody[first])) ++first;
  while (last >= first && !Editable(t->ArrayBody[last])) --last;
  return first <= last;
}

bool HemCutThread(THemGlobal& g, uint16_t id, int32_t i1, int32_t i2, time_t now) {
  const HemThread* t = g.vReal.FindById(id);
  if (!t) return false;
  if (i1 > i2) std::swap(i1, i2);
  if (i1 < 0 || i2 >= t->fact || i2 == 0 || i1 == t->fact - 1) return false;
  const HemEvent* e = t->ArrayBody;
  // A cut at a span stop moves out to the stations around it.
  if (HemIsSpanStop(e[i1]) || HemIsSpanStop(e[i2])) {
    while (i1 > 0 && !e[i1].IsStationEvent()) --i1;
    while (i2 < t->fact - 1 && !e[i2].IsStationEvent()) ++i2;
    if (!e[i1].IsStationEvent() || !e[i2].IsStationEvent()) return false;
  }
  if (i1 == i2) {
    // One event: both parts hold it.
    const HemThread* th = g.vReal.FindById(id);
    int choice = kCutNumberToFirst;
    if (th->IsUnitBound() && th->TrainNumber() != 0) {
      choice = HemAskCombineChoice(3, th->TrainNumber(), 0, false);
      if (choice != kCutNumberToFirst && choice != kCutNumberToSecond) return false;
    }
    return SplitThread(g, id, i1, i1, choice, now);
  }
  if (i2 == i1 + 1) {
    const HemThread* th = g.vReal.FindById(id);
    int choice = kCutNumberToFirst;
    if (th->IsUnitBound() && th->TrainNumber() != 0) {
      choice = HemAskCombineChoice(3, th->TrainNumber(), 0, false);
      if (choice != kCutNumberToFirst && choice != kCutNumberToSecond) return false;
    }
    int32_t firstEnd = i1, secondStart = i2;
    if (firstEnd < th->fact - 2 && StopStartPair(e[firstEnd], e[firstEnd + 1])) ++firstEnd;
    return SplitThread(g, id, firstEnd, std::max(secondStart, firstEnd + 1), choice, now);
  }
  return CutAway(g, id, i1 + 1, i2 - 1, false, now);
}

uint16_t HemCopyThread(THemGlobal& g, const HemThread& t) {
  std::vector<HemEvent> events(t.ArrayBody, t.ArrayBody ? t.ArrayBody + t.fact : nullptr);
  for (HemEvent& e : events) e.Ops &= ~TE_ASOUP;
  HemThread r = t;
  r.ThId = 0;
  r.fact = int32_t(events.size());
  r.predict = r.reserv = 0;
  r.imcount = r.imreserv = 0;
  r.Image = nullptr;
  r.hMyRegion = nullptr;
  r.specInfo = nullptr;
  r.ArrayBody = events.empty() ? nullptr : events.data();
  const int32_t index = g.vReal.Add(r);
  return index < 0 ? 0 : g.vReal.At(index)->ThId;
}

uint16_t HemCopyThread(THemGlobal& g, uint16_t id) {
  const HemThread* t = g.vReal.FindById(id);
  if (!t) return 0;
  const HemThread source = *t;
  const uint16_t copy = HemCopyThread(g, source);
  if (HemThread* c = g.vReal.FindById(copy)) {
    c->flags_data |= TF_NOT_IMAGE;
    c->flags_data &= ~uint32_t(TF_ACCOUNT);
  }
  return copy;
}

bool HemDeleteThread(THemGlobal& g, time_t now) {
  const uint16_t id = g.markedThreadId;
  const HemThread* t = g.vReal.FindById(id);
  if (!t || t->fact == 0) {
    wl::MessageBeep(wl::MB_OK);
    return false;
  }
  const std::span<HemEvent> events = g.vReal.Events(g.vReal.IndexOf(id));
  bool any = false, all = true;
  for (int32_t k = 0; k < t->fact; ++k) {
    const bool own = Editable(events[size_t(k)]);
    any = any || own;
    all = all && own;
  }
  if (!any) {
    HemCombineMessage(kCombineNotEditable);
    return false;
  }
  if (HemAskEditQuestion(4, false) == 2) return false;
  if (all) {
    HemThread* th = g.vReal.FindById(id);
    th->flags_data &= ~uint32_t(TF_NEED_ACCMARK);
    th->flags_data |= TF_MUSNTTRANSFER;
    HemUndoRecord undo;
    undo.Init(kUndoDelete);
    undo.SaveOperation(1, id, 0);
    g.RebindAsoup(0, 0, id, id);
    if (g.editPaneThreadId == id) g.editPaneThreadId = 0;
    if (th->IsUnitBound() && th->TrainNumber() != 0) HemClearUnitTrain(th->PeDBA);
    g.vReal.RemoveById(id);
    HemUndo().PushUndo(undo);
    if (g.markedThreadId == id) g.markedThreadId = 0;
    return true;
  }
  if (HemAskEditQuestion(6, false) == 2) return false;
  return CutAway(g, id, 0, g.vReal.FindById(id)->fact - 1, false, now);
}

void HemClearUnitTrain(int32_t pe) {
  if (pe <= 0 || pe > kHighestUnitAddress) return;
  SpyUnitRecord u;
  if (!u.Read(recstore::DbAddr(pe))) return;
  // A number of 0 takes the number off the boards of the unit's sections.
  u.SetIdentity(0, "", 0, "");
  u.Edit().KODN_PE = 0;
  u.WriteBack();
}

void HemAnnounceUnit(int32_t pe) {
  if (pe <= 0 || pe > kHighestUnitAddress) return;
  SpyUnitRecord u;
  if (!u.Read(recstore::DbAddr(pe))) return;
  SpyPropagateOccupancy(uint32_t(pe), u.Image(), +1, 0);
}

void HemForgetUnit(int32_t pe) {
  THemGlobal& g = HEM_global();
  if (pe == 0) {
    // The edit pane's thread's unit, only while the editing pane is shown.
    if (!(g.options & kHemModeEdit)) return;
    const HemThread* t = g.vReal.FindById(g.editPaneThreadId);
    if (!t) return;
    pe = t->PeDBA;
  }
  if (pe <= 0 || pe > kHighestUnitAddress) return;
  SpyForgetUnit(static_cast<recstore::DbAddr>(pe), 0);
}

void HemCombineUnits(THemGlobal& g, uint16_t head, uint16_t tail) {
  Vect_thread& v = g.vReal;
  HemThread* t = v.FindById(head);
  const HemThread* tailThread = v.FindById(tail);
  if (!t || !tailThread || head == tail) return;
  auto unitOf = [](const HemThread& x) { return x.PeDBA > 0 && x.PeDBA <= kHighestUnitAddress; };
  // A unit's thread mirrors its unit's identification (HemSetIdentification
  // writes it to the record), so each side's data are its thread's.
  HemTrainIdent tData = t->ident, sData = tailThread->ident;
  const int32_t sUnit = tailThread->PeDBA;
  const uint32_t sFlags = tailThread->flags_data;
  bool replace = false;
  if (unitOf(*t)) {
    const int32_t lt = HemLastFactIndex(*t), ls = HemLastFactIndex(*tailThread);
    const bool endsDiffer =
        lt < 0 || ls < 0 || !t->ArrayBody[lt].SameAs(tailThread->ArrayBody[ls]);
    if (unitOf(*tailThread) || endsDiffer) {
      // The head gives its unit up: its train leaves the unit's sections.
      SpyUnitRecord u;
      if (u.Read(recstore::DbAddr(t->PeDBA))) SpyPropagateOccupancy(uint32_t(t->PeDBA), u.Image(), -1, 0);
      HemForgetUnit(t->PeDBA);
      replace = true;
    }
  } else {
    replace = true;
  }
  t = v.FindById(head);
  HemTrainIdent given = sData;
  if (sData.numberTrain == 0) {
    given = tData;
    sData.numberTrain = tData.numberTrain;
    std::memcpy(sData.index, tData.index, sizeof sData.index);
    std::memcpy(sData.Negabarit, tData.Negabarit, sizeof sData.Negabarit);
    t->flags_data |= sFlags;
  }
  HemSetIdentification(*t, given, replace ? sUnit : t->PeDBA, g);
  t = v.FindById(head);
  if (replace && t && unitOf(*t)) HemAnnounceUnit(t->PeDBA);
}

wl::TRect HemEventPairArea(THemGlobal& g, uint16_t a, int32_t i, uint16_t b, int32_t j) {
  const auto* graph = dynamic_cast<const THemGraph*>(g.graphWindow);
  if (!graph) return {};
  const std::optional<wl::TPoint> p = graph->EventPointById(a, i), q = graph->EventPointById(b, j);
  if (!p || !q) return {};
  return {std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x), std::max(p->y, q->y)};
}
