// The warning records of the graph's marks.
#include "Hem/HemWarnings.h"

#include <algorithm>
#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemLoading.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "qzlib/Packed.h"
#include "qzlib/WarningRecord.h"

// Both go through the one layout of the record (qzlib/WarningRecord.h);
// the bytes the graph does not read (object, text reference, index, cause)
// stay as they are.
HemWarningRecord HemReadWarningRecord(const uint8_t (&b)[kHemWarningRecordSize]) {
  static_assert(kHemWarningRecordSize == sizeof(WarningRecord));
  WarningRecord w;
  std::memcpy(&w, b, sizeof w);
  HemWarningRecord r;
  r.firstPlace = w.EsrOne;
  r.secondPlace = w.EsrTwo;
  r.way = w.Way;
  r.number = static_cast<int16_t>(w.Id);
  r.kind = w.Type;
  r.distanceFrom = w.DistanceFrom;
  r.distanceTo = w.DistanceTo;
  r.park = w.Park;
  r.speedPassenger = w.Vpas;
  r.speedFreight = w.Vgr;
  r.speedMultiple = w.Vels;
  r.start = w.TimeStart;
  r.end = w.TimeEnd;
  r.factualEnd = w.TimeFactEnd;
  r.flags = w.Flags;
  r.organisation = w.Org;
  return r;
}

void HemWriteWarningRecord(const HemWarningRecord& r, uint8_t (&b)[kHemWarningRecordSize]) {
  WarningRecord w;
  std::memcpy(&w, b, sizeof w);
  w.EsrOne = r.firstPlace;
  w.EsrTwo = r.secondPlace;
  w.Way = r.way;
  w.Id = static_cast<uint16_t>(r.number);
  w.Type = r.kind;
  w.DistanceFrom = r.distanceFrom;
  w.DistanceTo = r.distanceTo;
  w.Park = r.park;
  w.Vpas = r.speedPassenger;
  w.Vgr = r.speedFreight;
  w.Vels = r.speedMultiple;
  w.TimeStart = r.start;
  w.TimeEnd = r.end;
  w.TimeFactEnd = r.factualEnd;
  w.Flags = r.flags;
  w.Org = r.organisation;
  std::memcpy(b, &w, sizeof w);
}

int32_t HemWarningNumberOfPe(int32_t pe) {
  if ((uint32_t(pe) >> 24) != uint32_t(kHemWarningPseudoBase) >> 24) return -1;
  return pe & 0xFFFFFF;
}

namespace {
// The warnings' services the program's start installs once (the table
// lives in the game; these are only the ways to reach it from below).
HemWarningStore g_store;
}  // namespace

void HemSetWarningStore(const HemWarningStore& store) { g_store = store; }
const HemWarningStore& HemWarningStoreInUse() { return g_store; }

bool HemWarningByNumber(const THemGlobal& g, int32_t number, HemWarningRecord& out) {
  if (g_store.byNumber && g_store.byNumber(number & 0xFFFF, out)) return true;
  for (const THemGlobal::RestoredWarning& w : g.restoredWarnings) {
    HemWarningRecord r = HemReadWarningRecord(w.bytes);
    if (int32_t(uint16_t(r.number)) != (number & 0xFFFF)) continue;
    if (w.hasText) r.comment = w.text;
    out = std::move(r);
    return true;
  }
  return false;
}

bool HemReplaceWarningRecord(THemGlobal& g, const HemWarningRecord& record) {
  for (THemGlobal::RestoredWarning& w : g.restoredWarnings) {
    if (HemReadWarningRecord(w.bytes).number != record.number) continue;
    HemWriteWarningRecord(record, w.bytes);
    return true;
  }
  return false;
}

bool HemMarkWarning(const THemGlobal& g, const HemThread& t, HemWarningRecord& out) {
  if (!t.ArrayBody || t.fact < 1) return false;
  const uint32_t first = t.ArrayBody[0].Cat;
  if (first != ha_WARN_ON && first != ha_ICNTXT_SPN && first != ha_ICNTXT_STN) return false;
  const int32_t number = HemWarningNumberOfPe(t.PeDBA);
  return number >= 0 && HemWarningByNumber(g, number, out);
}

namespace {

constexpr uint16_t kRowWarned = 0x10;

// The events of a new kind-1 warning's mark, at `position` on its row and
// with `endObject` on its end.
void WarningEvents(const HemWarningRecord& w, uint32_t position, uint32_t endObject) {
  const int32_t pe = kHemWarningPseudoBase + int32_t(uint16_t(w.number));
  HemEventIntake(ha_WARN_ON, pe, position, w.start, 0);
  HemEventIntake(ha_WARN_OFF, pe, endObject, w.end, 0);
  HemEventIntake(ha_WARN_INFO, pe, uint32_t(uint16_t(w.number)),
                 int32_t(uint32_t(w.speedPassenger) << 16 | (uint32_t(w.way) & 0xFFFF)), 0);
  if (!w.HasSpeedLimit()) HemEventIntake(ha_WIND_INFO, pe, uint32_t(w.organisation), w.factualEnd, 0);
}

// The events of a new dispatcher's mark (kind 4): its place at its start,
// then its type (the organisation field) and extent. A mark whose flags
// have bit 15 is one of those shown only on request.
uint16_t MarkEvents(const HemWarningRecord& w, uint32_t placeAction, uint32_t position, int32_t extent) {
  const int32_t pe = kHemWarningPseudoBase + int32_t(uint16_t(w.number));
  const uint16_t mark = HemEventIntake(placeAction, pe, position, w.start, (w.flags & 0x8000) ? 1u : 0u);
  HemEventIntake(ha_ICNTXT_INFO, pe, uint32_t(w.organisation) << 16 | (uint32_t(extent) & 0xFFFF), 0, 0);
  return mark;
}

// A new span mark linked to a unit (its unit link, the passenger-speed
// word, not 0) names its own thread in the link's high 16 bits: the table's
// entry takes the new link and goes to the peers, the mark becomes a child
// thread and carries the link in one more information event.
void LinkSpanMark(const HemWarningRecord& w, uint16_t mark) {
  if (w.speedPassenger == 0 || mark == 0) return;
  const int32_t link = int32_t(uint32_t(mark) << 16 | (uint32_t(w.speedPassenger) & 0xFFFF));
  if (g_store.linkMark) g_store.linkMark(uint16_t(w.number), link);
  THemGlobal& g = HEM_global();
  HemThread* t = g.vReal.FindById(mark);
  if (!t) return;
  t->flags_data |= TF_CHILD_THREAD;
  HemEventIntake(ha_ICNTXT_INFO, kHemWarningPseudoBase + int32_t(uint16_t(w.number)), uint32_t(w.way), link, 0);
}

}  // namespace

void THemGlobal::MoveWarningMark(const HemWarningRecord& w, bool stationForm, uint32_t position,
                                 const SpanPlace* place) {
  if (!graphOn) return;
  const int32_t index = vReal.IndexOfPe(kHemWarningPseudoBase + int32_t(uint16_t(w.number)));
  if (index < 0) return;
  HemThread* t = vReal.At(index);
  if (!t->ArrayBody || t->fact < 3 || t->ArrayBody[0].Cat != ha_WARN_ON ||
      (uint32_t(t->ArrayBody[2].Waynum) & 0xFFFF) != uint32_t(uint16_t(w.number)))
    return;
  if (!(w.start < w.end)) {
    // A warning that ends before it starts has no mark any more; the
    // warning itself goes to the peers, its mark does not.
    if (!stationForm) t->flags_data |= TF_MUSNTTRANSFER;
    vReal.RemoveAt(index);
    return;
  }
  for (int32_t k = 0; k < t->fact; ++k) {
    HemEvent& e = t->ArrayBody[k];
    if (stationForm && e.Cat == ha_WARN_ON) {
      // A station mark is moved only while it stands where the warning
      // puts it and its times still fit together.
      if ((uint32_t(e.Park) << 16 | (uint32_t(e.Waynum) & 0xFFFF)) != position) return;
      if (w.start < w.end && w.end < e.Moment) return;
      if (k + 1 < t->fact && t->ArrayBody[k + 1].Cat == ha_WARN_OFF && t->ArrayBody[k + 1].Moment < w.start) return;
    }
    if (place && !stationForm && e.Cat == ha_WARN_ON) e.Waynum = int32_t(place->start);
    if (place && !stationForm && e.Cat == ha_WARN_OFF) e.Waynum = int32_t(place->extent);
    if (e.Cat == ha_WARN_ON) {
      if (w.start != 0) {
        e.Moment = w.start;
        e.Ops |= 0x40;  // reported again
      }
    } else if (e.Cat == ha_WARN_OFF) {
      if (w.end != 0) {
        e.Moment = w.end;
        if (!stationForm) e.Ops |= 0x40;
      }
    } else if (e.Cat == ha_WIND_INFO) {
      if (!stationForm) e.Moment = w.factualEnd != 0 ? w.factualEnd : w.end;
      else if (w.factualEnd != 0) e.Moment = w.factualEnd;
    }
  }
  HemRefreshThread(*t, stationForm ? 0u : uint32_t(TF_MUSNTTRANSFER));
}

bool THemGlobal::RemoveUnitWarningMark(WarningRecord& record) {
  if (record.Type != 4) return false;
  const int32_t index = vReal.IndexOfPe(kHemWarningPseudoBase + int32_t(qz::Value(record.Id)));
  if (index < 0) return false;
  const HemThread* t = vReal.At(index);
  if (!t->ArrayBody || t->fact + t->predict < 1) return false;
  const uint32_t first = t->ArrayBody[0].Cat;
  if (first != ha_ICNTXT_SPN && first != ha_ICNTXT_STN) return false;
  if (g_store.releaseText)
    g_store.releaseText(record);
  else
    std::memset(record.Comment, 0, sizeof record.Comment);
  vReal.RemoveAt(index);
  return true;
}

void THemGlobal::LinkUnitWarning(WarningEntry& entry, int32_t mode) {
  if (!graphOn) return;
  // The entry is packed: its fields are read by value.
  const int32_t unit = entry.ZoneFrom, number = entry.ZoneTo, way = entry.record.Way;
  // A ThId of 0 names no thread: such a warning is not bound yet either.
  const bool bound = way > 0;
  HemThread* thread = nullptr;
  for (int32_t i = 0; i < vReal.Count() && !thread; ++i) {
    HemThread* t = vReal.At(i);
    if (t->TrainNumber() != number || t->PeDBA != unit) continue;
    if (bound && int32_t(t->ThId) != way) continue;
    thread = t;
  }
  if (!thread) return;
  if (!bound) {
    entry.record.Way = thread->ThId;
    if (g_store.bindUnitThread) g_store.bindUnitThread(entry.record.Id, thread->ThId);
  }
  const uint32_t flag = entry.record.Type == 1 ? uint32_t(TF_WARNED) : uint32_t(TF_ICONED);
  const bool gone = (mode & 0xFF) != 0 && g_store.isVoid && g_store.isVoid(entry.record);
  const uint32_t before = thread->flags_data;
  if (gone)
    thread->flags_data &= ~flag;
  else
    thread->flags_data |= flag;
  if (thread->flags_data != before) HemRefreshThread(*thread);
}

void HemNoteSpanWarning(const HemWarningRecord& w, int32_t mode, int32_t distanceFrom, int32_t distanceTo) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return;
  HemStationRow* row = nullptr;
  for (HemStationRow& r : g.stationRows) {
    if (r.SecondESR != 0 && ((r.FirstESR == w.firstPlace && r.SecondESR == w.secondPlace) ||
                             (r.FirstESR == w.secondPlace && r.SecondESR == w.firstPlace))) {
      row = &r;
      break;
    }
  }
  if (!row) return;
  int32_t start = distanceFrom;
  if (row->FirstESR == w.secondPlace) start = row->Data - distanceFrom - distanceTo;
  if (w.kind == 2) {
    if (mode & 0x3)
      row->flags &= ~kRowWarned;
    else
      row->flags |= kRowWarned;
  }
  // A change of a speed warning carries its projection to its mark. The
  // table entry's two words that would hold it are its located zone on the
  // span, which the model's speed checks read: they are left as they are.
  if ((mode & 0x3) && w.kind == 1) {
    const THemGlobal::SpanPlace place{uint32_t(std::max(start, 0)), uint32_t(std::max(distanceTo, 0))};
    g.MoveWarningMark(w, false, 0, &place);
  }
  if ((mode & 0x3) && w.kind == 4) g.MoveWarningMark(w, false);
  if ((mode & 0xFF) != 0) return;
  if (w.kind == 1) WarningEvents(w, uint32_t(std::max(start, 0)), uint32_t(std::max(distanceTo, 0)));
  if (w.kind == 4) LinkSpanMark(w, MarkEvents(w, ha_ICNTXT_SPN, uint32_t(std::max(start, 0)), distanceTo));
}

void HemNoteStationWarning(const HemWarningRecord& w, int32_t mode) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return;
  for (HemStationRow& r : g.stationRows) {
    if (r.SecondESR != 0 || r.FirstESR != w.firstPlace) continue;
    if (w.kind == 1 && (r.flags & 0x02)) return;
    if (w.kind == 2) {
      if (mode & 0x3)
        r.flags &= ~kRowWarned;
      else
        r.flags |= kRowWarned;
    }
    // A station mark's start stands at position 0 of its row (below).
    if (w.kind == 1 && (mode & 0x3)) g.MoveWarningMark(w, true, 0);
    if ((mode & 0xFF) != 0) return;
    if (w.kind == 4) {
      MarkEvents(w, ha_ICNTXT_STN, 0, 0);
      return;
    }
    if (w.kind != 1) return;
    // The mark's end carries the warned way's place inside the row; 255
    // when the way is not on the graph (the mark frames the whole row).
    int result = 0;
    const int32_t y = g.TrackRowY(w.firstPlace, w.park, w.way, result);
    WarningEvents(w, 0, result == 0 && y >= 0 && y < 255 ? uint32_t(y) : 255u);
    return;
  }
}

void HemNoteTrainWarning(const HemWarningRecord& w, int32_t) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn || w.firstPlace != 0 || w.distanceFrom <= 0 || w.distanceFrom > kHighestUnitAddress) return;
  const bool holds = w.speedPassenger != -1;
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    HemThread* t = g.vReal.At(i);
    if (t->PeDBA != w.distanceFrom) continue;
    const uint32_t before = t->flags_data;
    if (holds)
      t->flags_data |= TF_WARNED;
    else
      t->flags_data &= ~uint32_t(TF_WARNED);
    if (t->flags_data != before) HemRefreshThread(*t);
  }
}

bool HemRemoveMark(int32_t number) {
  THemGlobal& g = HEM_global();
  const int32_t index = g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t(uint16_t(number)));
  if (index < 0) return false;
  g.vReal.RemoveAt(index);
  return true;
}

void HemNoteWarningCancelled(const HemWarningRecord& w) {
  if (!HEM_global().graphOn) return;
  if (w.firstPlace == 0) {
    HemWarningRecord cancelled = w;
    cancelled.speedPassenger = -1;
    HemNoteTrainWarning(cancelled, 3);
    return;
  }
  if (w.kind == 2) {
    if (w.OnSpan())
      HemNoteSpanWarning(w, 3, 0, 0);
    else
      HemNoteStationWarning(w, 3);
  }
  HemRemoveMark(w.number);
}

const char* HemRomanTrack(int32_t track) {
  static const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  return track >= 1 && track <= 10 ? kRoman[track - 1] : "?";
}
