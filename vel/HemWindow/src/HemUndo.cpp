// The undo records of the thread edits, the undo list with the peer's
// answers, the edit signal, and the tail of a thread carried to another.
#include "HemWindow/HemUndo.h"

#include <algorithm>
#include <boost/format.hpp>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemWindows.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constinit const GameSlot<HemUndoList> kUndoSlot("train graph undo list");

// First-word bit of the graph: a tear keeps no before copy.
constexpr uint32_t kTearWithoutBefore = 0x10;
// First-word bit of the graph: edits are not listed.
constexpr uint32_t kNoUndoList = 0x1000;

std::string Text(uint32_t id) {
  const char* t = ResourceText(id).narrow;
  return t ? t : "?";
}

// One trace line from a printf-style format and its values; a format that
// does not fit its values gives a line saying so instead of stopping.
template <class... Args>
std::string TraceFormat(const char* format, const Args&... args) {
  try {
    boost::format f(format);
    (f % ... % args);
    return f.str();
  } catch (const boost::io::format_error&) {
    return std::string("UNDO_ERR: формат строки \"") + format + "\"";
  }
}

void Trace(const std::string& line) {
  HemUndo().traceLines.push_back(line);
  DebugTrace().Print(line);
}

Vect_thread& Store(int32_t group) { return group == 1 ? HemUndo().vPrev : HemUndo().vResult; }

// The fact events of a thread of `v`, copied out (the vector's array moves
// when any thread grows).
std::vector<HemEvent> FactsOf(Vect_thread& v, uint16_t id) {
  const int32_t index = v.IndexOf(id);
  if (index < 0) return {};
  const HemThread* t = v.At(index);
  const std::span<HemEvent> all = v.Events(index);
  return {all.begin(), all.begin() + std::min<size_t>(size_t(std::max(t->fact, 0)), all.size())};
}

void RemoveCopy(Vect_thread& v, uint16_t id) {
  if (HemThread* t = v.FindById(id)) {
    t->flags_data |= TF_MUSNTTRANSFER;
    v.RemoveById(id);
  }
}

int32_t LastNonInfo(const HemThread& t) {
  for (int32_t k = t.fact - 1; k >= 0; --k)
    if (!HemIsInfo(t.ArrayBody[k])) return k;
  return -1;
}

}  // namespace

HemUndoList& HemUndo() { return *kUndoSlot; }

// --- the record ---

uint16_t& HemUndoRecord::Id(int32_t group, int i) {
  if (group == 1) return i == 0 ? prevId1 : prevId2;
  return i == 0 ? resultId1 : resultId2;
}

uint16_t& HemUndoRecord::Copy(int32_t group, int i) {
  if (group == 1) return i == 0 ? prevCopy1 : prevCopy2;
  return i == 0 ? resultCopy1 : resultCopy2;
}

bool HemUndoRecord::AnyPairBusy(int32_t group) const {
  return Id(group, 0) || Copy(group, 0) || Id(group, 1) || Copy(group, 1);
}

HemUndoRecord& HemUndoRecord::Init(uint32_t editKind) {
  *this = HemUndoRecord{};
  reserved0 = 0xFFFFFFFFu;
  kind = editKind;
  undoFlags = HemPeerLinkActive() ? 0 : US_SETTLED;
  return *this;
}

bool HemUndoRecord::SaveOperation(int32_t group, uint16_t a, uint16_t b) {
  if (group == 1) {
    const THemGlobal& g = HEM_global();
    if (g.IsSelectedThread(a)) a = 0;
    if (g.IsSelectedThread(b)) b = 0;
    if (a == 0) std::swap(a, b);
  } else if (group != 2) {
    ReportError(2, group, 0);
    return false;
  }
  // A second save of the group would lose the first one's copies.
  if (AnyPairBusy(group)) {
    ReportError(1, group, 0);
    return false;
  }
  Id(group, 0) = a;
  Id(group, 1) = b;
  Vect_thread& v = HEM_global().vReal;
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    const uint16_t id = Id(group, i);
    if (id == 0) continue;
    const HemThread* t = v.FindById(id);
    if (!t) {
      ReportError(4, group, id);
      ok = false;
      break;
    }
    const HemThread record = *t;
    const std::vector<HemEvent> facts = FactsOf(v, id);
    ok = CopyThread(group, record, facts, Copy(group, i));
  }
  if (!ok) {
    Trace(TraceFormat("Не удалось сохранить операцию редактирования: %d [%d,%d->%d,%d]", kind, group, int(a),
                      int(Copy(group, 0)), int(Copy(group, 1))));
    for (int i = 0; i < 2; ++i) {
      if (Copy(group, i)) RemoveCopy(Store(group), Copy(group, i));
      Id(group, i) = Copy(group, i) = 0;
    }
    return false;
  }
  if (group == 1) SaveLinks();
  return true;
}

bool HemUndoRecord::CopyThread(int32_t group, const HemThread& t, std::span<const HemEvent> facts, uint16_t& copy) {
  copy = 0;
  if (undoFlags & US_NOUNDO) return true;
  HemThread c = t.CopyForSave(true);
  c.ThId = 0;
  if (t.IsUnitBound()) c.PeDBA = t.PeDBA;
  // The copy's events as one run; predicted events are not kept.
  std::vector<HemEvent> events(facts.begin(), facts.end());
  c.fact = static_cast<int32_t>(events.size());
  c.predict = 0;
  c.reserv = 0;
  c.ArrayBody = events.empty() ? nullptr : events.data();
  Vect_thread& store = Store(group);
  // Appended, not added: a copy is never refreshed, so never announced.
  const int32_t index = store.Append(c);
  if (index < 0) {
    ReportError(8, group, t.ThId);
    return false;
  }
  copy = store.At(index)->ThId;
  return true;
}

bool HemUndoRecord::SaveThreadEdit(int32_t group, uint16_t thId, int32_t eventIndex) {
  if (thId == 0 || (undoFlags & US_NOUNDO)) return false;
  if (group != 1 && group != 2) {
    ReportError(2, group, 0);
    return false;
  }
  if (Id(group, 0) || Copy(group, 0)) {
    ReportError(1, group, 0);
    return false;
  }
  Vect_thread& v = HEM_global().vReal;
  const HemThread* t = v.FindById(thId);
  if (!t || eventIndex < 0 || eventIndex >= t->fact) {
    ReportError(4, group, thId);
    return false;
  }
  const int32_t first = HemFindSameEvent(*t, t->ArrayBody[eventIndex], eventIndex);
  if (first < 0 || first >= t->fact) return false;
  std::vector<HemEvent> stay = {t->ArrayBody[first]};
  for (int32_t k = first + 1; k < t->fact && HemEventsAtSamePlace(t->ArrayBody[k - 1], t->ArrayBody[k], true); ++k)
    stay.push_back(t->ArrayBody[k]);
  const HemThread record = *t;
  uint16_t copy = 0;
  if (!CopyThread(group, record, stay, copy)) return false;
  Id(group, 0) = thId;
  Copy(group, 0) = copy;
  if (group == 1) SaveLinks();
  return true;
}

void HemUndoRecord::SaveLinks() {
  if (undoFlags & US_NOUNDO) return;
  HemUndoList& list = HemUndo();
  const std::vector<HemNetLink> live = HemNetState::Instance().RealLinks.Links();
  for (int i = 0; i < 2; ++i) {
    if (!PairSet(1, i)) continue;
    for (const HemNetLink& l : live)
      if (l.localId == Id(1, i)) {
        list.vLink.push_back({l.peer, l.peerId, Copy(1, i)});
        ++cnt_link;
      }
  }
}

bool HemUndoRecord::IsValid() const {
  Vect_thread& v = HEM_global().vReal;
  for (uint16_t id : {resultId1, resultId2})
    if (id != 0 && v.IndexOf(id) < 0) return false;
  return !(undoFlags & US_NOUNDO);
}

bool HemUndoRecord::CanRestore() const {
  HemUndoList& list = HemUndo();
  Vect_thread& v = HEM_global().vReal;
  for (int i = 0; i < 2; ++i) {
    if (!PairSet(1, i)) continue;
    if (list.vPrev.IndexOf(Copy(1, i)) < 0) {
      ReportError(16, 1, Copy(1, i));
      return false;
    }
    // The produced thread of the same id goes afterwards; any other thread
    // holding the id would refuse the restore.
    const uint16_t id = Id(1, i);
    if (v.IndexOf(id) >= 0 && id != resultId1 && id != resultId2) {
      ReportError(8, 1, id);
      return false;
    }
  }
  return true;
}

bool HemUndoRecord::Apply(bool restoreLinks) {
  switch (kind) {
    case kUndoCreate:
    case kUndoContinue:
    case kUndoAttach:
    case kUndoTear:
    case kUndoDelete:
      break;
    default:
      return true;  // kinds 5 and 6 are never recorded
  }
  if (!CanRestore()) return false;
  // A before thread that keeps its id through the edit (none of the edits
  // here does so) is taken out first, so that its copy can come back.
  if (!RestoreBefore()) return false;
  RemoveResults();
  if (restoreLinks) RestoreLinks();
  return true;
}

bool HemUndoRecord::RestoreBefore() {
  HemUndoList& list = HemUndo();
  if (list.vPrev.Count() == 0) return true;
  for (int i = 1; i >= 0; --i) {
    if (!PairSet(1, i)) continue;
    if (list.vPrev.IndexOf(Copy(1, i)) < 0) {
      ReportError(16, 1, Copy(1, i));
      return false;
    }
    if (!RestoreThread(Copy(1, i), Id(1, i))) return false;
  }
  return CarryNewEvents();
}

bool HemUndoRecord::RestoreThread(uint16_t copy, uint16_t thId) {
  Vect_thread& store = HemUndo().vPrev;
  const HemThread* c = store.FindById(copy);
  if (!c) {
    ReportError(16, 1, copy);
    return false;
  }
  HemThread r = c->CopyForNet(thId);
  r.PeDBA = c->PeDBA;
  const std::vector<HemEvent> facts = FactsOf(store, copy);
  Vect_thread& v = HEM_global().vReal;
  const int32_t index = v.AddRaw(r, true);
  if (index < 0) {
    ReportError(8, 1, thId);
    return false;
  }
  v.GrowEventReserve(index, static_cast<int32_t>(facts.size()));
  for (const HemEvent& e : facts) HemAppendFactEvent(*v.At(index), e);
  return true;
}

bool HemUndoRecord::CarryNewEvents() {
  const uint16_t a = PairSet(1, 1) ? prevId2 : prevId1;
  const bool second = PairSet(2, 1);
  const uint16_t b = second ? resultId2 : resultId1;
  const uint16_t c = second ? resultCopy2 : resultCopy1;
  Vect_thread& v = HEM_global().vReal;
  if (v.IndexOf(a) < 0) {
    ReportError(32, 1, a);
    return false;
  }
  int32_t from = 0;
  if (b != 0 && v.IndexOf(b) >= 0) {
    const HemThread* saved = HemUndo().vResult.FindById(c);
    if (!saved) {
      ReportError(16, 2, c);
      from = -1;
    } else {
      // The events the produced thread gathered after its saved copy.
      from = HemThreadFindTail(saved, v.FindById(b));
    }
  }
  HemThreadMergeTail(a, b, from);
  return true;
}

void HemUndoRecord::RemoveResults() {
  Vect_thread& v = HEM_global().vReal;
  for (uint16_t id : {resultId1, resultId2}) {
    if (id == 0) continue;
    // Not announced as an edit of its own: the edit signal tells the peers.
    if (HemThread* t = v.FindById(id)) {
      t->flags_data |= TF_MUSNTTRANSFER;
      v.RemoveById(id);
    }
  }
}

bool HemUndoRecord::RestoreLinks() {
  if (cnt_link == 0) return true;
  HemUndoList& list = HemUndo();
  HemNetLinkMap& live = HemNetState::Instance().RealLinks;
  int32_t restored = 0;
  for (size_t k = list.vLink.size(); k-- > 0 && restored < cnt_link;) {
    const HemNetLink& l = list.vLink[k];
    uint16_t id = 0;
    if (prevCopy1 != 0 && l.localId == prevCopy1) id = prevId1;
    else if (prevCopy2 != 0 && l.localId == prevCopy2) id = prevId2;
    if (id == 0) continue;
    live.Set(l.peer, l.peerId, id);
    ++restored;
  }
  if (restored >= cnt_link) return true;
  ReportError(64, 0, 0);
  return false;
}

bool HemUndoRecord::BuildInverse(HemUndoRecord& r) {
  HemUndoList& list = HemUndo();
  r.undoFlags |= US_INVERSE;
  r.kind = kind;
  if (r.AnyPairBusy(1)) {
    ReportError(1, 1, 0);
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (!PairSet(2, i)) continue;
    const HemThread* c = list.vResult.FindById(Copy(2, i));
    if (!c) {
      ReportError(1, 2, Copy(2, i));
      r.Discard();
      return false;
    }
    const HemThread record = *c;
    const std::vector<HemEvent> facts = FactsOf(list.vResult, Copy(2, i));
    uint16_t copy = 0;
    if (!r.CopyThread(1, record, facts, copy)) {
      r.Discard();
      return false;
    }
    r.Id(1, i) = Id(2, i);
    r.Copy(1, i) = copy;
  }
  if (r.AnyPairBusy(2)) {
    ReportError(1, 2, 0);
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (!PairSet(1, i)) continue;
    const HemThread* c = list.vPrev.FindById(Copy(1, i));
    if (!c) {
      ReportError(1, 1, Copy(1, i));
      r.Discard();
      return false;
    }
    const HemThread record = *c;
    const std::vector<HemEvent> facts = FactsOf(list.vPrev, Copy(1, i));
    uint16_t copy = 0;
    if (!r.CopyThread(2, record, facts, copy)) {
      r.Discard();
      return false;
    }
    r.Id(2, i) = Id(1, i);
    r.Copy(2, i) = copy;
  }
  r.SaveLinks();
  return true;
}

void HemUndoRecord::Discard() {
  HemUndoList& list = HemUndo();
  for (size_t k = list.vLink.size(); k-- > 0;) {
    const uint16_t local = list.vLink[k].localId;
    if (local != 0 && (local == prevCopy1 || local == prevCopy2)) {
      list.vLink.erase(list.vLink.begin() + static_cast<std::ptrdiff_t>(k));
      --cnt_link;
    }
  }
  const std::pair<int32_t, uint16_t> copies[] = {{2, resultCopy2}, {2, resultCopy1}, {1, prevCopy2}, {1, prevCopy1}};
  for (const auto& [group, copy] : copies) {
    if (copy == 0) continue;
    Vect_thread& store = Store(group);
    if (store.IndexOf(copy) < 0) ReportError(16, group, copy);
    else RemoveCopy(store, copy);
  }
  prevId1 = prevCopy1 = prevId2 = prevCopy2 = 0;
  resultId1 = resultCopy1 = resultId2 = resultCopy2 = 0;
}

std::array<uint8_t, kUndoDescriptionBytes> HemUndoRecord::Describe() const {
  std::array<uint8_t, kUndoDescriptionBytes> d{};
  size_t at = 0;
  auto put = [&](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) d[at++] = static_cast<uint8_t>(v >> (8 * k));
  };
  put(kind, 4);
  for (uint16_t id : {prevId1, prevCopy1, prevId2, prevCopy2, resultId1, resultCopy1, resultId2, resultCopy2})
    put(id, 2);
  put(static_cast<uint32_t>(cnt_link), 4);
  put(undoFlags, 4);
  return d;
}

bool HemUndoRecord::FillSignal(HemNetSendItem& item) const {
  const int32_t code = HemUndoKindSignal(kind);
  if (code == 0) return false;
  std::vector<uint8_t> payload = HemNetEditPayload(*this);
  if (payload.empty()) return false;
  item.kind = code;
  item.format = 2;
  item.thread = {1, prevId1};
  item.extra16 = resultId1;
  item.extra32 = ++HemUndo().editCounter;
  item.signal = std::move(payload);
  return true;
}

void HemUndoRecord::ReportError(int32_t code, int32_t group, uint16_t thId) const {
  const std::string name = Text(group == 2 ? kTextHemUndoGroupAfter : kTextHemUndoGroupBefore);
  const std::string thread = TraceFormat(Text(kTextHemUndoThread).c_str(), name, int(thId));
  HemUndoList& list = HemUndo();
  switch (code) {
    case 1:
      Trace(TraceFormat("UNDO_ERR: повторное заполнения элемента сохранения %s",
                        Text(group == 2 ? kTextHemUndoGroupAfter : kTextHemUndoRefill)));
      break;
    case 2:
      Trace(TraceFormat("UNDO_ERR: Неверный тип сохраняемых нитей %d", group));
      break;
    case 4:
      Trace(TraceFormat("UNDO_ERR: не найти нить %s", thread));
      break;
    case 8:
      Trace(TraceFormat("UNDO_ERR: не добавить нить[%d] вектор vPrev[%d]", int(thId), list.vPrev.Count()));
      break;
    case 16:
      if (group == 2)
        Trace(TraceFormat("UNDO_ERR: попытка восстановить - не найти %s нить[%d], вектор %s[%d]",
                          Text(kTextHemUndoMissingAfter), int(thId), "vResult", list.vResult.Count()));
      else
        Trace(TraceFormat("UNDO_ERR: попытка восстановить - не найти %s нить[%d], вектор %s[%d]",
                          Text(kTextHemUndoMissingBefore), int(thId), "vPrev", list.vPrev.Count()));
      break;
    case 32:
      Trace(TraceFormat("UNDO_ERR: не %s нить [%d] vR",
                        Text(group == 2 ? kTextHemUndoNotFoundAfter : kTextHemUndoNotFoundBefore), int(thId)));
      break;
    case 64: {
      Trace(TraceFormat("UNDO_ERR: не восстановить таблицу связей нить [%d,%d] cnt_link[%d]", int(prevId1),
                        int(prevId2), cnt_link));
      Trace(TraceFormat("UNDO_ERR: Вектор сохраненных связанных идентификаторов vLink %d", list.vLink.size()));
      for (size_t k = 0; k < list.vLink.size(); ++k) {
        const HemNetLink& l = list.vLink[k];
        const uint32_t a = l.peer.address;
        const std::string channel = TraceFormat("%d:%d.%d.%d.%d", int(l.peer.port), a & 0xFF, (a >> 8) & 0xFF,
                                                (a >> 16) & 0xFF, a >> 24);
        Trace(TraceFormat("UNDO_ERR: vlt[%d] канал %s cur=%d org=%d", k, channel, int(l.localId), int(l.peerId)));
      }
      break;
    }
    default:
      break;
  }
}

int32_t HemUndoKindSignal(uint32_t kind) {
  switch (kind) {
    case 1: return NX_NX_EDITTHREAD_CREATE;
    case 2: return NX_EDITTHREAD_CONTINUE;
    case 3: return NX_EDITTHREAD_ATTACH;
    case 4: return NX_EDITTHREAD_TEAR;
    case 5: return 18;
    case 6: return 19;
    case 7: return NX_EDITTHREAD_DELETE;
    default: return 0;
  }
}

// --- the list ---

HemUndoList::HemUndoList() = default;

void HemUndoList::RemoveAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(records.size())) return;
  HemUndoRecord r = records[size_t(index)];
  r.Discard();
  records.erase(records.begin() + index);
}

void HemUndoList::Clear() {
  while (!records.empty()) RemoveAt(static_cast<int32_t>(records.size()) - 1);
  vPrev.Clear(true);
  vResult.Clear(true);
  vLink.clear();
}

void HemUndoList::PushUndo(const HemUndoRecord& record) {
  const THemGlobal& g = HEM_global();
  HemUndoRecord r = record;
  if (r.undoFlags & US_NOUNDO) return;
  if (g.graphActive == 0 || (g.options & kNoUndoList)) {
    // Not listed: its copies would stay in the stores with no owner.
    r.Discard();
    return;
  }
  HemNetSendEdit(r);
  records.push_back(r);
}

bool HemUndoList::Undo() {
  if (records.empty()) return false;
  if (!records.back().IsValid()) {
    PurgeUndo();
    return false;
  }
  HemUndoRecord inverse;
  inverse.Init(kUndoNone);
  records.back().BuildInverse(inverse);
  if (!records.back().Apply(false)) {
    // The list stays as it was; only the inverse's copies go.
    inverse.Discard();
    return false;
  }
  HemNetSendEdit(inverse);
  if (HemPeerLinkActive()) {
    records.push_back(inverse);
  } else {
    inverse.Discard();
    RemoveAt(static_cast<int32_t>(records.size()) - 1);
  }
  return true;
}

bool HemUndoList::IsUndoSettled() const { return records.empty() || (records.back().undoFlags & US_SETTLED); }

bool HemUndoList::IsInPendingEdit(uint16_t thId) const {
  if (records.empty() || thId == 0) return false;
  const HemUndoRecord& r = records.back();
  return !(r.undoFlags & US_SETTLED) && (thId == r.prevId1 || thId == r.prevId2);
}

void HemUndoList::ConfirmUndo(int32_t number) {
  if (records.empty() || records.back().opNumber != static_cast<uint32_t>(number)) {
    Trace("Не подтвердить операцию - не найти");
    return;
  }
  records.back().undoFlags |= US_SETTLED;
  if (records.back().undoFlags & US_INVERSE) {
    RemoveAt(static_cast<int32_t>(records.size()) - 1);
    RemoveAt(static_cast<int32_t>(records.size()) - 1);
  }
}

void HemUndoList::RejectUndo(int32_t number) {
  if (records.empty() || records.back().opNumber != static_cast<uint32_t>(number)) {
    Trace("Не отказаться от операции - не найти");
    return;
  }
  const bool inverse = (records.back().undoFlags & US_INVERSE) != 0;
  records.back().Apply(true);
  RemoveAt(static_cast<int32_t>(records.size()) - 1);
  if (inverse) RemoveAt(static_cast<int32_t>(records.size()) - 1);
}

void HemUndoList::PurgeUndo() {
  for (int32_t i = static_cast<int32_t>(records.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int32_t>(records.size())) i = static_cast<int32_t>(records.size()) - 1;
    if (i < 0) break;
    if (records[size_t(i)].IsValid()) continue;
    const HemUndoRecord r = records[size_t(i)];
    i = DropDependentUndo(r, i);
    if (i >= 0) RemoveAt(i);
  }
}

int32_t HemUndoList::DropDependentUndo(const HemUndoRecord& r, int32_t index) {
  if (index <= 0 || index >= static_cast<int32_t>(records.size())) return index;
  for (uint16_t id : {r.resultId1, r.resultId2, r.prevId1, r.prevId2}) {
    index = DropUndoOfThread(id, index);
    if (index < 0) break;
  }
  return index;
}

int32_t HemUndoList::DropUndoOfThread(uint16_t thId, int32_t index) {
  if (thId == 0 || index <= 0 || index >= static_cast<int32_t>(records.size())) return index;
  for (int32_t k = index - 1; k >= 0; --k) {
    if (!records[size_t(k)].Names(thId)) continue;
    const HemUndoRecord r = records[size_t(k)];
    int32_t at = k;
    if (at > 0) {
      const int32_t before = at;
      at = DropDependentUndo(r, at);
      index -= before - at;
    }
    RemoveAt(at);
    --index;
    k = at;
  }
  return index;
}

// --- the peer link of the edits ---

bool HemPeerLinkActive() {
  for (const HemNetPeer& p : HemNetState::Instance().Peers)
    if ((p.peer.address != 0 || p.peer.port != 0) && (p.requestMask & 0x1)) return true;
  return false;
}

std::vector<uint8_t> HemNetEditPayload(const HemUndoRecord& r) {
  std::vector<uint8_t> s = HemSignalHeader(HemUndoKindSignal(r.kind), {}, 0, kHemSignalHeader);
  const auto d = r.Describe();
  s.insert(s.end(), d.begin(), d.end());
  HemUndoList& list = HemUndo();
  const struct {
    uint16_t id, copy;
    Vect_thread* store;
  } pairs[] = {{r.prevId1, r.prevCopy1, &list.vPrev},
               {r.prevId2, r.prevCopy2, &list.vPrev},
               {r.resultId1, r.resultCopy1, &list.vResult},
               {r.resultId2, r.resultCopy2, &list.vResult}};
  for (const auto& p : pairs) {
    // The receiver reads a block for every non-zero ThId of the four.
    if (p.id == 0) continue;
    const HemThread* c = p.copy ? p.store->FindById(p.copy) : nullptr;
    if (!c) return {};
    HemThread named = *c;
    named.ThId = p.id;
    const std::vector<HemEvent> facts = FactsOf(*p.store, p.copy);
    named.fact = static_cast<int32_t>(facts.size());
    named.predict = 0;
    const std::vector<uint8_t> block = HemNetThreadBlock(named, facts, 1, p.id);
    s.insert(s.end(), block.begin(), block.end());
  }
  return s;
}

void HemNetSendEdit(HemUndoRecord& r) {
  HemNetSendItem item;
  if (HemNetState::Instance().Peers.empty() || !r.FillSignal(item)) return;
  const std::vector<HemNetPeer> peers = HemNetState::Instance().Peers;
  for (const HemNetPeer& p : peers) {
    if (!HemNetQueueSignal(p.peer, item)) continue;
    if (HemNetPeerQueue* q = HemNetState::Instance().FindQueue(p.peer); q && !q->queue.empty())
      r.opNumber = static_cast<uint32_t>(q->queue.back().sequence);
  }
}

void HemEditConfirmed(std::vector<uint8_t>& s) {
  if (GameSlots::AnyInstalled()) HemUndo().ConfirmUndo(HemGetI32(s, 14));
}

void HemEditRejected(std::vector<uint8_t>& s) {
  if (GameSlots::AnyInstalled()) HemUndo().RejectUndo(HemGetI32(s, 14));
}

// --- tails ---

int32_t HemThreadFindTail(const HemThread* x, const HemThread* y) {
  if (!x || !y) return -1;
  const int32_t lx = LastNonInfo(*x), ly = LastNonInfo(*y);
  if (lx < 0 || ly < 0) return -1;
  if (HemEventsAtSamePlace(x->ArrayBody[lx], y->ArrayBody[ly], false)) return -1;
  for (int32_t j = ly; j >= 0; --j) {
    bool found = false;
    for (int32_t k = x->fact - 1; k >= 0 && !found; --k) found = x->ArrayBody[k].SameAs(y->ArrayBody[j]);
    if (!found) continue;
    if (j == y->fact - 1) return -1;
    const HemEvent& e = y->ArrayBody[j + 1];
    if (e.Cat == 0 || (e.Cat & 0x20) || !x->PassesPlace(e)) return j + 1;
  }
  return -1;
}

void HemThreadMergeTail(uint16_t a, uint16_t b, int32_t from) {
  THemGlobal& g = HEM_global();
  Vect_thread& v = g.vReal;
  const int32_t ia = v.IndexOf(a);
  if (ia < 0 || !v.At(ia)->IsUnitBound()) return;
  if (b != 0 && v.IndexOf(b) >= 0 && from >= 0) {
    const std::vector<HemEvent> tail = FactsOf(v, b);
    if (from < static_cast<int32_t>(tail.size())) {
      v.GrowEventReserve(v.IndexOf(a), static_cast<int32_t>(tail.size()) - from + 1);
      for (size_t k = size_t(from); k < tail.size(); ++k) HemAppendFactEvent(*v.FindById(a), tail[k]);
    }
  }
  const HemThread* r = b != 0 ? v.FindById(b) : v.FindById(a);
  int32_t pe = v.FindById(a)->PeDBA;
  if (r) {
    pe = r->PeDBA;
    // The unit's record learns the train of the thread it goes on with.
    if (pe > 0 && pe <= kHighestUnitAddress) HemWriteIdentToUnit(*r, true);
    for (int32_t i = 0; i < v.Count(); ++i) {
      const HemThread* o = v.At(i);
      if (o->ThId != a && o->ThId != b && o->PeDBA == pe && pe > 0 && pe <= kHighestUnitAddress) {
        pe = 0;
        break;
      }
    }
  }
  HemThread* ta = v.FindById(a);
  const HemTrainIdent ident = ta->ident;
  HemSetIdentification(*ta, ident, pe, g);
  ta = v.FindById(a);
  int32_t spanStop = 0;
  HemNormalize(*ta, nullptr, spanStop, GameClock::Instance().CurrentGameTime());
}

void HemThreadJoinTail(const HemThread* x, const HemThread* y) {
  if (!x || !y) return;
  HemThreadMergeTail(x->ThId, y->ThId, HemThreadFindTail(x, y));
}

// --- the window's commands ---

void HemUndoLast() {
  if (HEM_global().layoutWindow) HemUndo().Undo();
}
bool HemEditClosed() { return HemUndo().IsUndoSettled(); }
bool HemUndoStorePresent() { return !HemUndo().Empty(); }
