// Stand-ins of what the stop and the switch passage use of modules that
// are not built yet (movement/StoppingServices.h):
// a message template is only traced and kept in the game's list, no
// situation message reaches a pupil, the block and the approaches let
// every unit enter, no fault is
// registered, and no section's drawing gives a switch tree.
#include "movement/StoppingServices.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace {
constinit const GameSlot<std::vector<SentTemplate>> kSentTemplates("sent message templates");
}  // namespace

void SendUnitSituation(recstore::DbAddr, int, int) {}
void SendTemplateMessage(const CPe& unit, const char* templateName) {
  const char* name = templateName != nullptr ? templateName : "";
  DebugTrace().PrintFmt("Шаблон сообщения \"%s\" о ПЕ %d", name, static_cast<int>(unit.PlainNumber()));
  kSentTemplates->push_back({unit.address, name});
}

std::vector<SentTemplate>& SentTemplateMessages() { return *kSentTemplates; }

int BlockEntryAnswer(recstore::DbAddr, recstore::DbAddr) { return 0; }
bool ApproachAccepts(recstore::DbAddr) { return true; }

void RecoveryArrival(CPe&) {}

void RaiseObjectFault(const char*, const char*, recstore::DbAddr) {}
bool MarkFaultCrewArrived(int32_t) { return false; }

SwitchWayTree BuildSwitchWayTree(recstore::DbAddr, recstore::DbAddr) { return {}; }
bool BranchLeadsOffTrack(const SwitchWayTree&, int) { return false; }
int ClassifySwitchPassage(recstore::DbAddr, int) { return 3; }
