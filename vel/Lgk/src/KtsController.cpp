/*
 * Turns doubtful object accesses into delayed alarms. KtsRecordAccess and the signal checks call
 * Schedule, which files a check in a list sorted by due time. RaiseDueAlarms takes out the due
 * ones, looks at the objects again and, if nothing explains the state, plays a sound, marks the
 * object, queues an event and may open a confirmation dialog. LgkObjectCleared takes the mark off
 * and queues the matching event. The check list is guarded by the controller's lock, while the
 * markers and the sound device sit in the game's slot without one. Nothing is scheduled before the
 * controller, the LGK table and the station states exist.
 */
#include "Lgk/KtsController.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Lgk/LgkConfirmation.h"
#include "Lgk/LgkTable.h"
#include "Lgk/ObjectChangeStats.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "platform/codepage.h"
#include "platform/sound.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "wl/dc.h"
#include "wl/window.h"

namespace {

struct KtsState {
  std::unique_ptr<KtsController> controller;
  // By the object's model-memory index.
  std::vector<LgkMarker> markers;
  std::vector<recstore::DbAddr> marked;
  std::unique_ptr<plat::SoundSink> sound;
};
constinit const GameSlot<KtsState> kKtsState("KTS controller");

KtsState* StateOfGame() { return kKtsState.FindIn(GameSlots::Current()); }

int32_t Now() { return GameClock::Instance().Now(); }

// The object's current state in the model memory (0 outside it).
int32_t ObjectState(recstore::DbAddr object) {
  // An unreadable object and one without a memory position both give 0, which is also a real
  // state, so callers can't tell them apart.
  obj_rec rec{};
  if (object == 0 || !ReadObjectRecord(object, rec) || rec.HARD_POS < 0) return 0;
  return ModelMemory::Instance().StateOf(static_cast<uint32_t>(rec.HARD_POS));
}

// The entry that checks the object for the fault: its own first, else its
// class's template.
LgkObjectEntry* EntryFor(const LgkStationRecord& station, const o_base& object, int32_t faultType) {
  if (LgkObjectEntry* own = LgkTable::FindEntry(station, object.BaseName(), faultType)) return own;
  return LgkTable::FindTemplate(station, static_cast<uint8_t>(object.OBJTYPE), faultType);
}

int32_t StationOf(const o_base& object) { return static_cast<uint8_t>(object.Suffix()); }

// The code of the span's other end for an approach section, 0 otherwise.
int32_t OtherSpanStation(recstore::DbAddr object, int32_t stationCode) {
  int32_t first = 0, second = 0;
  if (!SpanStationsOfObject(object, first, second)) return 0;
  return first != stationCode ? first : second;
}

// The preset comment: the first bytes of the comment file that fit the
// record's field.
void ReadPresetComment(const char* path, LgkEventRecord& record) {
  std::ifstream file(std::filesystem::path(plat::ToUtf8(path)), std::ios::binary);
  if (!file) return;
  // One byte more than the field holds, so that a longer file shows itself: with a 4-byte field a
  // 6-byte file reads 5, logs the error and keeps 4. A file that fills the field leaves no
  // terminating zero, so readers must stop at the field's width.
  char buffer[sizeof record.presetComment + 1] = {};
  file.read(buffer, sizeof buffer);
  const auto read = static_cast<size_t>(file.gcount());
  if (read > sizeof record.presetComment)
    LogError("LGK:Предустановленный коментарий больше принимающего буфера. %s:%d", __FILE__, __LINE__);
  std::memcpy(record.presetComment, buffer, std::min(read, sizeof record.presetComment));
}

void SetMarker(KtsState& state, const o_base& object, int32_t secondFlag) {
  if (object.HARD_POS < 0) return;
  const auto index = static_cast<size_t>(object.HARD_POS);
  if (state.markers.size() <= index) state.markers.resize(index + 1);
  state.markers[index] = {1, secondFlag, object.Address()};
  state.marked.push_back(object.Address());
}

}  // namespace

// A request that fails one of the tests is dropped silently; the caller gets no sign of it.
void KtsController::Schedule(recstore::DbAddr object, int32_t faultType, const recstore::DbAddr* related,
                             int32_t relatedCount, const int32_t* excusingStates, int32_t stateCount) {
  LgkTable* table = LgkTableOfGame();
  if (!table || object == 0) return;
  const o_base o(object);
  const int32_t number = StationOf(o);
  const KtsStationState* kts = KtsStationStateOf(number);
  if (!kts || kts->state != 1 || number <= 0 || static_cast<size_t>(number) >= table->SlotCount()) return;
  const LgkStationRecord& station = table->Station(number);
  const int32_t now = Now();
  // With switchedAt 900 and ktsDelay 60, requests made before 960 are ignored.
  if (!station.valid || kts->switchedAt + station.ktsDelay > now || !station.controlOn) return;
  const LgkObjectEntry* entry = EntryFor(station, o, faultType);
  if (!entry) return;
  // The station must have been on for longer than the check delay.
  if (!(now - entry->checkDelay > kts->switchedAt)) return;

  KtsPendingCheck check;
  check.createdAt = now;
  // With now 1000, checkDelay 60 and a station delay of 5 the check falls due at 1065; the test
  // above let it in only if the station was switched on before 940.
  check.dueAt = now + entry->checkDelay + station.delay;
  check.object = object;
  check.relatedCount = related ? std::clamp<int32_t>(relatedCount, 0, 10) : 0;
  std::copy_n(related ? related : check.related, check.relatedCount, check.related);
  check.stateCount = excusingStates ? std::clamp<int32_t>(stateCount, 0, 5) : 0;
  std::copy_n(excusingStates ? excusingStates : check.excusingStates, check.stateCount, check.excusingStates);
  check.faultType = faultType;

  std::lock_guard<std::mutex> guard(lock_);
  // One check per object: a new request replaces the waiting one, even for another fault type, and
  // its delay starts afresh.
  std::erase_if(checks_, [&](const KtsPendingCheck& c) { return c.object == object; });
  // upper_bound puts a check behind those with the same due time, so equals leave in the order
  // they came and TakeDue need look at the front only.
  const auto at = std::upper_bound(checks_.begin(), checks_.end(), check.dueAt,
                                   [](int32_t due, const KtsPendingCheck& c) { return due < c.dueAt; });
  checks_.insert(at, check);
}

bool KtsController::IsPending(recstore::DbAddr object) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(checks_.begin(), checks_.end(), [&](const KtsPendingCheck& c) { return c.object == object; });
}

void KtsController::RemovePending(recstore::DbAddr object) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(checks_, [&](const KtsPendingCheck& c) { return c.object == object; });
}

// Hands out one check per call, earliest first; a check due exactly at now counts as due. It is
// off the list before the caller examines it, so a check the caller rejects is not tried again.
bool KtsController::TakeDue(int32_t now, KtsPendingCheck& out) {
  std::lock_guard<std::mutex> guard(lock_);
  if (checks_.empty() || checks_.front().dueAt > now) return false;
  out = checks_.front();
  checks_.erase(checks_.begin());
  return true;
}

std::vector<KtsPendingCheck> KtsController::Pending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return checks_;
}

KtsController* KtsControllerOfGame() {
  KtsState* s = StateOfGame();
  return s ? s->controller.get() : nullptr;
}

// A second call replaces the controller: its waiting checks are lost and pointers to the old one
// from KtsControllerOfGame dangle. The marks stay, as they belong to the state.
KtsController& CreateKtsController() {
  KtsState& s = *kKtsState;
  s.controller = std::make_unique<KtsController>();
  return *s.controller;
}

bool KtsController::IsEventPending(recstore::DbAddr object) const { return IsPending(object); }

void KtsController::CancelPendingEvent(recstore::DbAddr object) { RemovePending(object); }

void KtsRecordAccess(recstore::DbAddr object, int32_t code, const recstore::DbAddr* related, int32_t relatedCount,
                     const int32_t* excusingStates, int32_t stateCount) {
  if (code < 0 || code >= kLgkFaultTypeCount) return;
  if (KtsController* c = KtsControllerOfGame()) c->Schedule(object, code, related, relatedCount, excusingStates, stateCount);
}

namespace {

// The section a signal stands on (its owner) and the one beyond it (the
// owner's neighbour at the end the signal guards); 0 where there is none.
struct SignalSections {
  recstore::DbAddr own = 0, beyond = 0;
};
SignalSections SectionsOfSignal(recstore::DbAddr signal) {
  SignalSections out;
  if (signal == 0) return out;
  const o_base s(signal);
  if (s.Address() == 0) return out;
  out.own = s.MasterAddress();
  if (out.own != 0) out.beyond = AdjacencyNeighbourAtEnd(out.own, static_cast<int8_t>(s.STAGE_END));
  return out;
}

}  // namespace

// Schedules a check only while the section beyond the signal is in state 0. If that section reads
// 1 or 2 when the check falls due, the alarm is dropped; if it still reads 0, the alarm can be
// raised.
void LgkCheckSignalA(recstore::DbAddr signal) {
  KtsController* c = KtsControllerOfGame();
  if (!c) return;
  const recstore::DbAddr beyond = SectionsOfSignal(signal).beyond;
  if (beyond == 0 || ObjectState(beyond) != 0) return;
  const int32_t excusing[] = {1, 2};
  c->Schedule(signal, kLgkSignalAspect, &beyond, 1, excusing, 2);
}

// The mirror case on the signal's own section: it must be in state 1 now, and state 0 at the due
// time excuses the signal.
void LgkCheckSignalB(recstore::DbAddr signal) {
  KtsController* c = KtsControllerOfGame();
  if (!c) return;
  const recstore::DbAddr behind = SectionsOfSignal(signal).own;
  if (behind == 0 || ObjectState(behind) != 1) return;
  const int32_t excusing[] = {0};
  c->Schedule(signal, kLgkSignalAspect, &behind, 1, excusing, 1);
}

void LgkSignalCheckAhead(recstore::DbAddr signal) { LgkCheckSignalA(signal); }
void LgkSignalCheckBehind(recstore::DbAddr signal) { LgkCheckSignalB(signal); }

std::vector<recstore::DbAddr> LgkMarkedObjects() {
  const KtsState* s = StateOfGame();
  return s ? s->marked : std::vector<recstore::DbAddr>{};
}

// The pointer leads into the markers vector, which SetMarker may grow and move, so don't keep it.
// The marker can be one already cleared; test active before using it.
const LgkMarker* LgkMarkerOf(recstore::DbAddr object) {
  const KtsState* s = StateOfGame();
  obj_rec rec{};
  if (!s || !ReadObjectRecord(object, rec) || rec.HARD_POS < 0) return nullptr;
  const auto index = static_cast<size_t>(rec.HARD_POS);
  return index < s->markers.size() ? &s->markers[index] : nullptr;
}

// The device is opened at the first request and kept with the game's state. If none opens, a
// RecordingSoundSink takes its place, so callers get a sink either way.
plat::SoundSink& LgkAlarmSoundSink() {
  KtsState& s = *kKtsState;
  if (!s.sound) {
    s.sound = plat::OpenSoundDevice();
    if (!s.sound) s.sound = std::make_unique<plat::RecordingSoundSink>();
  }
  return *s.sound;
}

// Each due check must pass the tests below in turn, and a continue discards it for good, since
// TakeDue has already removed it. The controller's lock is held only inside TakeDue, so sounds and
// dialogs run without it.
void RaiseDueAlarms() {
  LgkTable* table = LgkTableOfGame();
  KtsController* controller = KtsControllerOfGame();
  if (!table || !controller) return;
  const int32_t now = Now();
  KtsPendingCheck check;
  while (controller->TakeDue(now, check)) {
    const o_base o(check.object);
    const int32_t number = StationOf(o);
    if (number <= 0 || static_cast<size_t>(number) >= table->SlotCount()) continue;
    const LgkStationRecord& station = table->Station(number);
    if (!station.valid) continue;
    // The entry is looked up again because the check carries just the fault type. entryOn is
    // tested here and not in Schedule, so switching an entry off also silences checks already
    // waiting.
    const LgkObjectEntry* entry = EntryFor(station, o, check.faultType);
    if (!entry || !entry->entryOn) continue;
    // The object has come back to the state it had before its latest
    // changes: nothing stayed wrong.
    if (const ObjectChangeStats* changes = ObjectChangeStatsOfGame();
        changes && o.HARD_POS >= 0 && changes->ReturnedToFormerState(static_cast<uint32_t>(o.HARD_POS)))
      continue;
    bool excused = false;
    // One related object in one excusing state is enough. After LgkCheckSignalA, for example, a
    // section that reads 2 by now excuses the signal. If either list is empty, nothing is excused.
    for (int32_t r = 0; r < check.relatedCount && !excused; ++r) {
      const int32_t state = ObjectState(check.related[r]);
      for (int32_t s = 0; s < check.stateCount; ++s)
        if (state == check.excusingStates[s]) excused = true;
    }
    if (excused) continue;

    LgkEventRecord record;
    LgkCopyText(record.stationName, sizeof record.stationName, StationShortName(number).c_str());
    record.stationCode = StationCode(number);
    if (entry->objectType == kLgkObjectBlock) record.spanStationCode = OtherSpanStation(check.object, record.stationCode);
    LgkCopyText(record.objectName, sizeof record.objectName, o.BaseName().c_str());
    record.objectClass = static_cast<uint8_t>(o.OBJTYPE);
    record.faultType = check.faultType;
    if (entry->commentFile[0] != '\0') ReadPresetComment(entry->commentFile, record);
    LgkCopyText(record.confirmedBy, sizeof record.confirmedBy, "предустановлен");
    // The event is dated to the moment the check was filed and the alarm to this pass, for example
    // 1000 and 1065.
    record.eventTime = check.createdAt;
    record.alarmTime = now;
    record.secondFlag = entry->secondFlag;
    record.hasCommentFile = entry->commentFile[0] != '\0' ? 1 : 0;

    // A linked object must show its expected state (non-zero, or zero when
    // the link is inverted).
    if (entry->linked != 0 && ((ObjectState(entry->linked) != 0) == (entry->linkedInverted != 0))) continue;

    // Reached when the linked test let the check through: with linkedInverted 0 a linked state of
    // 0 has dropped it and 2 passes; with linkedInverted 1 it is the other way round.
    if (entry->soundFile[0] != '\0') LgkAlarmSoundSink().Start(plat::ToUtf8(entry->soundFile), [] {});
    SetMarker(*kKtsState, o, entry->secondFlag);
    LgkMarkerInvalidate(check.object);
    record.kind = kLgkEventAlarm;
    if (LgkEventQueue* queue = LgkEventQueueOfGame()) queue->Push(record);
    if (entry->confirmationMode != kLgkConfirmNone) OpenLgkConfirmation(entry->confirmationMode, record);
  }
}

void LgkObjectCleared(recstore::DbAddr object) {
  KtsState* s = StateOfGame();
  if (!s) return;
  const o_base o(object);
  if (o.HARD_POS >= 0 && static_cast<size_t>(o.HARD_POS) < s->markers.size())
    s->markers[static_cast<size_t>(o.HARD_POS)].active = 0;
  if (const auto it = std::find(s->marked.begin(), s->marked.end(), object); it != s->marked.end()) s->marked.erase(it);
  LgkMarkerInvalidate(object);
  const int32_t number = StationOf(o);
  LgkEventRecord record;
  record.kind = kLgkEventCleared;
  LgkCopyText(record.objectName, sizeof record.objectName, o.BaseName().c_str());
  record.objectClass = static_cast<uint8_t>(o.OBJTYPE);
  LgkCopyText(record.stationName, sizeof record.stationName, StationShortName(number).c_str());
  record.stationCode = StationCode(number);
  if (o.OBJTYPE == kLgkObjectBlock) record.spanStationCode = OtherSpanStation(object, record.stationCode);
  record.confirmationTime = Now();
  if (LgkEventQueue* queue = LgkEventQueueOfGame()) queue->Push(record);
}

// A cell is 8 units wide and the ring is 16 across, centred on it: cell (10, 5) gives 76, 36, 92,
// 52 around the centre 84, 44.
wl::TRect LgkMarkerRing(int x, int y) { return {x * 8 - 4, y * 8 - 4, x * 8 + 12, y * 8 + 12}; }

std::optional<wl::TRect> LgkMarkerWindowRect(recstore::DbAddr object) {
  const o_base o(object);
  StationRecord* station = StationRecordByIndex(StationOf(o));
  if (!station || !station->Window || !station->Window->IsWindow()) return std::nullopt;
  // The ring through the window's scale and scroll, as its painting maps
  // the picture.
  wl::TWindowDC dc(*station->Window);
  CellToWindow(*station, dc, 0, 0);
  const wl::TRect ring = LgkMarkerRing(o.OBJ_X, o.OBJ_Y);
  // The mapping may swap the corners, hence the min and max below; the extra 1 takes in the far
  // edge, which the rectangle itself excludes.
  const wl::TPoint a = dc.LPtoDP(ring.TopLeft()), b = dc.LPtoDP(ring.BottomRight());
  return wl::TRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
}

void LgkMarkerInvalidate(recstore::DbAddr object) {
  const std::optional<wl::TRect> rect = LgkMarkerWindowRect(object);
  if (!rect) return;
  StationRecordByIndex(StationOf(o_base(object)))->Window->InvalidateRect(*rect, true);
}

// Draws in the picture's logical units: dc must already carry the window's scale and scroll, and
// paint must be in the same units as the rings.
void LgkMarkersPaint(wl::TDC& dc, int32_t station, const wl::TRect& paint) {
  const KtsState* s = StateOfGame();
  if (!s || s->marked.empty()) return;
  dc.SelectObject(wl::TPen(wl::Rgb(255, 0, 0), 2));
  dc.SelectObject(wl::TBrush::Hollow());
  for (const recstore::DbAddr object : s->marked) {
    const o_base o(object);
    if (StationOf(o) != station) continue;
    const wl::TRect ring = LgkMarkerRing(o.OBJ_X, o.OBJ_Y);
    if (ring.right <= paint.left || ring.left >= paint.right || ring.bottom <= paint.top || ring.top >= paint.bottom)
      continue;
    dc.Ellipse(ring);
  }
}
