#pragma once
// Operations on whole executed threads (vReal): two threads combined into
// one, a thread cut into two, a thread deleted, copied, and the small aids
// around them (the edit status of an event, the check the automatic joining
// makes before it combines). They run on the GUI thread; every changed
// thread is refreshed (which tells the peers of it) and every removed one
// leaves its vector (which tells them of that).
//
// Status bits of a combination (of a half, of the request and of the
// preparation): 0x10 a place this workstation may not edit, 0x20 a thread
// or event index missing, 0x40 the threads overlap in time, 0x80 the
// combination conflicts, 0x100 no usable end or no route between the ends.
#include <cstdint>
#include <ctime>
#include <vector>

#include "Hem/HemEvents.h"  // HemRouteSegment
#include "Hem/HemRecords.h"
#include "wl/types.h"

class THemGlobal;
struct HemUndoRecord;

inline constexpr int32_t kCombineNotEditable = 0x10;
inline constexpr int32_t kCombineMissing = 0x20;
inline constexpr int32_t kCombineOverlap = 0x40;
inline constexpr int32_t kCombineConflict = 0x80;
inline constexpr int32_t kCombineNoRoute = 0x100;
// The bits that refuse a combination outright.
inline constexpr int32_t kCombineRefusing = 0x1F0;

// 32 when the thread or the index does not exist; 0 for an information
// event; else 16 when this workstation may not edit the event's place (its
// station, and a span event's second station), else 0.
int32_t HemEventEditStatus(THemGlobal& g, uint16_t id, int32_t index);

struct HemCombineHalf {
  uint16_t ThId = 0;
  int32_t index = -1;     // of the thread in vReal
  int32_t junction = -1;  // event index, -1 none
  int32_t status = 0;
  uint32_t flags = 0;     // the thread's flags_data when the request was made
};

struct HemCombineRequest {
  HemCombineHalf first, second;
  uint16_t keepNumber = 0;  // the thread whose number stays (0: decide later)
  int32_t automatic = 0;    // non-zero: nothing is asked or shown
  int32_t result = 0;       // the status bits met

  // Halves from a thread and one of its events each. A second half naming
  // one of the graph's two selected threads loses bit 0x10.
  static HemCombineRequest OfEvents(THemGlobal& g, uint16_t a, int32_t ia, uint16_t b, int32_t ib, bool automatic);
  // Halves from two threads alone: the junctions are found later.
  static HemCombineRequest OfThreads(THemGlobal& g, uint16_t a, uint16_t b, bool automatic);
  // The joining with the mouse refuses the pair.
  bool Refused(const THemGlobal& g) const;
};

// The index of the thread's last fact event, an ending ha_SPANSTOP_INFO
// skipped; -1 when there is none.
int32_t HemLastFactIndex(const HemThread& t);

// The span-pass events between the end event `l` of one thread and the
// first event `f` of the next over the route `steps` (HemRouteBetweenEvents):
// a ha_THROUGH per intermediate station, the interval shared out in
// proportion to the distances. Where the route reaches stations this
// workstation may not edit, the events beyond the editable part are dropped
// and the border becomes a ha_MOVE half-way on its span. 16 when no part of
// the route may be edited here, else 0.
int32_t HemRouteEvents(const HemEvent& l, const HemEvent& f, const std::vector<HemRouteSegment>& steps,
                       std::vector<HemEvent>& out);

// The junction of the request's two threads and the route events between
// them (over `route` when it has stations). The status bits: 32 a thread
// missing, 256 no usable end or no route, 16 none of the route editable.
int32_t HemCombinePrepare(THemGlobal& g, HemCombineRequest& request, std::vector<HemEvent>& routeEvents,
                          const std::vector<int32_t>& route = {});
// Makes the combination prepared: refused (false) on any refusing status
// bit, after the message unless automatic, and on a train-number choice
// that is not made. On success the request's halves name the combined
// thread and the second result thread (0 unless a hidden copy of the
// second thread was kept after a route ending on a span).
bool HemCombineExecute(THemGlobal& g, const std::vector<HemEvent>& routeEvents, int32_t status,
                       HemCombineRequest& request, time_t now);
bool HemCombineThreads(THemGlobal& g, HemCombineRequest& request, time_t now);
// The join step of HemCombineExecute, its checks passed and the threads
// kept for undo in `undo`'s first group: a new thread from the first
// thread's record takes its fact events up to the junction, the route
// events and the second thread's fact events (or, after a route ending on
// a span, a hidden copy of the second thread is the second result), the
// identification as `keep` chooses; the two threads leave vReal and the
// results go into `undo`'s second group and the undo list. The request's
// halves then name the results. False when a thread is missing or the new
// thread could not be made (then nothing of vReal is removed).
bool HemCombineJoin(THemGlobal& g, const std::vector<HemEvent>& routeEvents, HemCombineRequest& request,
                    uint16_t keep, HemUndoRecord& undo, time_t now);
bool HemCombineThreads(THemGlobal& g, HemCombineRequest& request, const std::vector<int32_t>& route, time_t now);

// The two ends that meet: `a` ends with the first thread's last event,
// `b` begins with the second's first. Either may lose that event (merged
// away) when the two describe one stay.
void HemCombineFixJunction(std::vector<HemEvent>& a, std::vector<HemEvent>& b);
// On a thread of at least three fact events: a first ha_FORMED less than
// 10 s before the next event goes, then a last ha_DISFORM less than 10 s
// after the one before it.
void HemTrimEnds(HemThread& t);

// Whether the automatic joining may combine the request's threads; the
// request's halves are put in order (first ends before second begins) and
// their junctions set; the bits met go into both halves and the result.
bool HemCombineCheck(THemGlobal& g, HemCombineRequest& request);

// The message of a refused combination: 0x10 (a place not editable here),
// 0x100, 0x80; with 0x40 the overlap question, whose answer (1 yes, 2 no)
// is the result; 2 when nothing was asked.
int HemCombineMessage(int32_t status);

// The combined thread `n` takes its train data from the request's first or
// second thread (`b`) as the keep-number choice and the mode say, and `b`'s
// unit.
void HemCombineIdentity(THemGlobal& g, uint16_t n, const HemCombineRequest& request, uint16_t b, uint16_t keep,
                        bool automatic);

// Cuts thread `id` between events i1 and i2 (in any order): the first part
// keeps the events up to i1, the second those from i2, the events between
// them go. A stop split into ha_STOP and ha_START at one moment stays whole
// in the part it begins. A numbered unit-bound thread asks which part gets
// the number. False, changing nothing, for a missing thread or index, an
// end at the last fact event, or a range of events this workstation may not
// edit.
bool HemCutThread(THemGlobal& g, uint16_t id, int32_t i1, int32_t i2, time_t now);
// Narrows the range [first, last] of events to be removed over the events
// at its ends that this workstation may not edit; false when nothing is
// left.
bool HemCutRangeAdjust(THemGlobal& g, uint16_t id, int32_t& first, int32_t& last);

// A copy of `t` in vReal (its fact events, TE_ASOUP cleared): the copy's
// id, 0 when no id was left.
uint16_t HemCopyThread(THemGlobal& g, const HemThread& t);
// The hidden copy of thread `id` (not drawn, not accounted); 0 when missing.
uint16_t HemCopyThread(THemGlobal& g, uint16_t id);

// The delete command on the graph's marked thread: beeps when there is none
// or it has no fact events; a thread this workstation may not edit shows
// the message; after the question, a thread wholly editable here is
// removed, one partly at a peer's places loses only its editable part after
// a second question. True when something was removed.
bool HemDeleteThread(THemGlobal& g, time_t now);

// The unit's record loses its train number, index and out-of-gauge code;
// nothing for 0.
void HemClearUnitTrain(int32_t pe);
// The unit's identification told along its occupancy; nothing for 0.
void HemAnnounceUnit(int32_t pe);
// The normalised rectangle between the graph window's image points of
// event `i` of thread `a` and event `j` of thread `b`, where the dialogs and
// messages of an operation on them are placed; empty without the window or
// either point.
wl::TRect HemEventPairArea(THemGlobal& g, uint16_t a, int32_t i, uint16_t b, int32_t j);
// A tail thread `tail` joined across workstations to the head `head`: the
// head takes the tail's train (its own when the tail has no number, the
// tail's flags added) and, when it had no unit or gives its own up (the
// tail has one too, or their last events differ), the tail's unit, whose
// occupancy is then told the train. Nothing when either is missing.
void HemCombineUnits(THemGlobal& g, uint16_t head, uint16_t tail);
// The observers forget the unit `pe`; with 0, the unit of the edit pane's
// thread while the editing pane is shown (nothing otherwise).
void HemForgetUnit(int32_t pe);

// The questions of the edits, asked as a plain yes/no box until their
// dialogs exist. An automatic request gets the default answer without a
// box. Edit questions answer 1 (yes) or 2 (no); kind 2 overlap, 4 delete,
// 6 delete the editable part.
int HemAskEditQuestion(int kind, bool automatic);
// The train-number choice of a combination (mode 1: 101 keeps the first
// number, 923 the second's) or a cut (mode 3: 920 number to the first part,
// 921 to the second), asked with `TCombineThreadsDialog` over the graph
// window; 0 for a cancel.
int HemAskCombineChoice(int mode, int32_t firstNumber, int32_t secondNumber, bool automatic);
inline constexpr int kCombineKeepFirst = 101;
inline constexpr int kCombineKeepSecond = 923;
inline constexpr int kCutNumberToFirst = 920;
inline constexpr int kCutNumberToSecond = 921;

// Hands the graph's ASOUP binding (Hem/HemAsoupThreads.h) the combination
// of two threads and the peer condition.
void HemInstallThreadOperations();

// The start record of the joining of ASOUP threads into a real thread: the
// ASOUP thread to start from and the event its first station event must
// match (29 bytes).
#pragma pack(push, 1)
struct HemAsoupJoinStart {
  uint16_t ThId;
  HemEventRecord event;
};
#pragma pack(pop)
static_assert(sizeof(HemAsoupJoinStart) == 29);
// The graph window's message of that joining: wParam an owned pick record
// naming the real thread, lParam null or an owned HemAsoupJoinStart.
inline constexpr uint32_t kHemMsgJoinAsoup = 1302;

// The ASOUP threads of the real thread `real`'s train, from `start` on,
// each copied into a new executed thread and combined with the real one
// in the order its first events call for. False when vReal holds no
// `real`.
bool HemJoinAsoupIntoReal(THemGlobal& g, uint16_t real, const HemAsoupJoinStart* start, time_t now);
