// Object pop-up commands of the station window.
#include "StationWindow/StationPopup.h"

#include <cstddef>

#include "HemWindow/IdentifyDialog.h"
#include "Lgk/FaultDialogs.h"
#include "Net/NetShell.h"
#include "Operator/OperatorDialogs.h"
#include "Se/ObjectServices.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "Dspr/WarningServices.h"
#include "WarningInput/WarningEntry.h"

using namespace wl;

namespace {

// The byte of the rolling unit's record that holds its kind.
constexpr size_t kPeKindAt = offsetof(recstore::PeRec, TIP_PE);

// The cast is to a reference, so a window that is not also a TStationPopupCommands raises
// std::bad_cast instead of giving null.
TStationPopupCommands& Self(TWindow& w) { return dynamic_cast<TStationPopupCommands&>(w); }

// The id is captured by value, so one handler body serves each entry and CmPopup works out the
// group and the slot from the id alone.
TResponseEntry Group(unsigned id) {
  return {TResponseEntry::Command, WM_COMMAND, id, 0, [id](TWindow& w, WPARAM, LPARAM) -> LRESULT {
            Self(w).CmPopup(id);
            return 0;
          }, {}};
}
// The test sees slot 0 only; what the other slots hold has no effect on the enabling.
TResponseEntry Enable(unsigned id, bool (*test)(uint32_t slot0)) {
  return {TResponseEntry::CommandEnable, WM_COMMAND, id, 0, {},
          [test](TWindow& w, TCommandEnabler& ce) { ce.Enable(test(Self(w).StationPopupSlots[0])); }};
}

}  // namespace

// Built once, on the first call, and shared by all windows of the class, so the entries take the
// window as an argument and keep no window state.
const TResponseTable* TStationPopupCommands::StaticResponseTable() {
  static const TResponseTable table = [] {
    TResponseTable t;
    // Five consecutive ids per group, one for each slot; CmPopup's arithmetic depends on this
    // spacing.
    for (unsigned base : {kCmObjectIdentify, kCmObjectNaturList, kCmObjectFind, kCmObjectTrackWork, kCmObjectWarningFind,
                          kCmObjectWarningFind2, kCmObjectRecord, kCmObjectLast})
      for (unsigned i = 0; i < 5; ++i) t.entries.push_back(Group(base + i));
    t.entries.push_back(Enable(kCmObjectIdentify, [](uint32_t s) { return s != 0; }));
    t.entries.push_back(Enable(kCmObjectNaturList, [](uint32_t s) { return s != 0; }));
    // Stays enabled with slot 0 empty; CmPopup then returns before opening anything.
    t.entries.push_back(Enable(kCmObjectFind, [](uint32_t) { return true; }));
    // A unit's train may get a warning, has one, or has one it may lose.
    t.entries.push_back(Enable(kCmObjectTrackWork, [](uint32_t s) { return s != 0 && TrainMayGetWarning(s); }));
    t.entries.push_back(Enable(kCmObjectWarningFind, [](uint32_t s) {
      WarningRecord record{};
      return s != 0 && TrainWarningOfUnit(s, record);
    }));
    t.entries.push_back(Enable(kCmObjectWarningFind2, [](uint32_t s) { return s != 0 && TrainWarningAccessible(s); }));
    return t;
  }();
  return &table;
}

void TStationPopupCommands::CmPopup(unsigned id) {
  // Integer division rounds the id down to its group: kCmObjectIdentify + 7 gives the base
  // kCmObjectIdentify + 5 and slot 2. The id must not be below kCmObjectIdentify, or the unsigned
  // subtraction wraps.
  unsigned base = kCmObjectIdentify + (id - kCmObjectIdentify) / 5 * 5;
  if (base == kCmObjectNoGroup) return;
  uint32_t slot = StationPopupSlots[id - base];
  if (slot == 0) return;
  TWindow* owner = PopupOwner();
  DbPeRecord rec{};
  switch (base) {
    case kCmObjectIdentify: RunIdentifyDialog(owner, slot); break;
    case kCmObjectNaturList: RunNaturListDlg(owner, slot); break;
    case kCmObjectFind: {
      int32_t fault = 0;
      rpcfaultGetObjectFault(slot, fault);
      // The slot is one of the units shown with the object.
      ShowFaultJournal(owner, 0, fault, slot);
      break;
    }
    case kCmObjectTrackWork: EnterTrainWarning(owner, slot, PopupRoad()); break;
    case kCmObjectWarningFind: {
      WarningRecord record{};
      // Looked up again, as the warning may have gone since the menu item was enabled; then
      // nothing opens.
      if (TrainWarningOfUnit(slot, record)) OpenWarningWindow(owner, record, PopupRoad());
      break;
    }
    case kCmObjectWarningFind2: {
      // The whole warning goes: a train's warning is cancelled by its speed.
      WarningRecord record{};
      // The lookup comes first, so the operator is asked only when there is a warning to delete.
      if (!TrainWarningOfUnit(slot, record) || ConfirmDeleteWarning(owner, false) != IDYES) break;
      record.Vpas = -1;
      RoadChangeWarning(record, 0, PopupRoad());
      break;
    }
    case kCmObjectRecord:
      // Without the record the kind is unknown, so neither dialog opens.
      if (!rpcgetDbPeRecord(slot, rec)) return;
      if (IsTrainUnitKind(static_cast<int8_t>(rec[kPeKindAt]))) OpenTrnTrainDlg(owner, slot);
      else OpenTrnManevrDlg(owner, slot);
      break;
    case kCmObjectLast: RunCallRepairTrain(owner, slot); break;
    default: break;
  }
}
