#pragma once
// What the stop and the passage of switches use of other modules: the
// driver's situation messages and message templates (src/MessageBlocks.cpp),
// the timetable, the accidents, the block's answer for an entry, the
// approach zones, the fault registry and the switch tree of a section.
// Those of modules not built yet are stand-ins until their module lands
// (src/StopStandIns.cpp). The waiting lists and reservations are
// movement/Waiting.h.
#include <cstdint>
#include <string>
#include <vector>

#include "movement/CPe.h"
#include "movement/Waiting.h"
#include "recstore/schema.h"

// ---- Driver messages ----
// The unit's situation message of a kind (5 "ПередЩитом", 6 "ВнезапноЩит",
// 11 "ВсталПередОкном", ...) to the stations concerned.
void SendUnitSituation(recstore::DbAddr unit, int kind, int value);
// A message template about the unit, expanded for it and sent as a text
// block to the workstations of its head section's station; a template that
// gives no text sends nothing.
void SendTemplateMessage(const CPe& unit, const char* templateName);
// The templates the units asked for in the game in hand, oldest first,
// whether or not they gave a text.
struct SentTemplate {
  recstore::DbAddr unit = 0;
  std::string name;
};
std::vector<SentTemplate>& SentTemplateMessages();

// ---- Block, approaches and timetable ----
// The block system's answer for a unit entering at `ahead` from `head`.
int BlockEntryAnswer(recstore::DbAddr head, recstore::DbAddr ahead);
// The unit stopped at the end of a haul: the approach zones may show the
// haul-entrance message.
void ApproachZoneStopReport(const CPe& unit);
// A timetable train that stopped gets its departure scheduled (false);
// true when the unit may go on now.
bool TimetableStopEnd(CPe& unit);
// The game second at which a timetable train that stopped at `stopSecond`
// departs, for the timetable's arrival and departure seconds of the day: its
// dwell time counted from the stop, not before the departure; a departure
// of 0 keeps it a week from `now`.
int32_t TimetableDepartureSecond(int32_t stopSecond, int32_t arrival, int32_t departure, int32_t now);

// ---- Accidents ----
// [ТренажерНастройка] "ОтклДинамическихНеисправностей": accidents are
// replaced by stops with a message (src/Accidents.cpp).
bool AccidentsSwitchedOff();
// A recovery locomotive's step (false: it does not stop now).
bool RecoveryStep(CPe& unit);
// A recovery train (kind 8) at a crash site (src/RecoveryTrain.cpp): the
// fault it was sent to (its SIGNAL_OBJ, a wrecked unit beside it or one of
// its own sections) and every other fault of a unit on its sections or
// standing against its ends hear of its arrival; true when one was told.
bool RecoveryArrival(CPe& unit);
// OUT_OF_OBSCURE_PE again: 1 while the head has run into a yard past its
// joint or the tail is still inside one, else 0 (no write).
void UpdateOutOfObscure(CPe& unit);

// ---- Faults ----
// Raises the fault of the template on the object with the action text.
void RaiseObjectFault(const char* faultTemplate, const char* actionText, recstore::DbAddr object);
// A fault already registered for the state index: its repair crew counts
// as arrived. False when there is none.
bool MarkFaultCrewArrived(int32_t stateIndex);

// ---- The switch tree of a section ----
// A section entered from a neighbour: nodes with their two joint codes
// (31 is special), two branches (child node indexes, -1 none), the parent,
// the switch (0 none) and its distance in metres from the entry joint.
struct SwitchWayNode {
  int firstJoint = -1, secondJoint = -1;
  int branch[2] = {-1, -1};
  int parent = -1;
  recstore::DbAddr sw = 0;
  int32_t distance = 0;
};
struct SwitchWayTree {
  std::vector<SwitchWayNode> nodes;
  int root = -1, entry = -1;
  bool HasBranch() const {
    return root >= 0 && (nodes[static_cast<size_t>(root)].branch[0] >= 0 || nodes[static_cast<size_t>(root)].branch[1] >= 0);
  }
};
SwitchWayTree BuildSwitchWayTree(recstore::DbAddr section, recstore::DbAddr enteredFrom);
// The branch of a node that the switch's position selects leads off the
// track (no node there and the drawing goes on without a track section).
bool BranchLeadsOffTrack(const SwitchWayTree& tree, int node);
// 3 an ordinary passage, 2 trailing (the head comes from the branch the
// position does not connect), 1 the way leads off the track.
int ClassifySwitchPassage(recstore::DbAddr sw, int joint);
