// The repair vehicle (a unit of kind 9): its appearance on its way, where
// it is removed at once when the way ahead is taken, and its arrival at the
// fault it was sent to.
#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/MessageBlocks.h"
#include "movement/StoppingServices.h"
#include "movement/UnitsOnSection.h"
#include "movement/Waiting.h"
#include "qzlib/DryRun.h"
#include "qzlib/trace.h"
#include "wl/types.h"

namespace {

constexpr int kRepairVehicle = 9;
// LITER_PE[0] of a repair vehicle released onto its way and not shown yet.
constexpr uint8_t kNotAppeared = 0xFF;

// The way's name (the head section's name without its station suffix) and
// the title of its station.
void WayTexts(const o_base& head, std::string& way, std::string& title) {
  way = head.BaseName();
  const char* station = StationShortRecord(static_cast<unsigned char>(head.Suffix()));
  title = std::string("ст.") + (station != nullptr ? station : "");
}

// The head section shows the vehicle as occupying it, and the observers
// follow the occupation along the track.
void ShowOnTrack(const CPe& unit, const o_base& head) {
  if (unit.OnApproachTrack() || head.HARD_POS <= 0) return;
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  const size_t at = static_cast<size_t>(head.HARD_POS);
  if (at >= live.size() || (live[at] & 0x01) != 0) return;
  NoteGameChange();
  live[at] |= 0x01;
  SpyPropagateOccupancy(unit.address, unit.G_PE);
}

}  // namespace

bool RecoveryStep(CPe& unit) {
  if (unit.TIP_PE != kRepairVehicle || unit.G_PE == 0) return true;
  if (static_cast<uint8_t>(unit.LITER_PE[0]) == kNotAppeared) {
    const o_base head(unit.G_PE);
    std::string way, title;
    WayTexts(head, way, title);
    if (unit.SG_PE != 0 && FirstUnitOnObject(unit.SG_PE) != 0) {
      // Removed before the box is shown: the box's own idle turns find no
      // vehicle left half on its way.
      RemoveUnitFromModel(unit, 0, true);
      MdiMessageBox(("Появление лейтера на пути \"" + way + "\" невозможно. Путь занят.").c_str(), title.c_str(),
                    wl::MB_OK);
      return false;
    }
    unit.LITER_PE[0] = 0;
    unit.CheckJointDistance();
    ShowOnTrack(unit, head);
    MdiMessageBox(("Появился лейтер на пути \"" + way + "\".").c_str(), title.c_str(), wl::MB_OK);
  }
  if (unit.SIGNAL_OBJ != 0 && (unit.SIGNAL_OBJ == unit.G_PE || unit.SIGNAL_OBJ == unit.H_PE)) {
    // The fault on its section hears of it, and its crew reports it.
    const o_base fault(unit.SIGNAL_OBJ);
    std::string text = std::string("Прибыл лейтер для устранения аварии: ") + fault.BaseName();
    std::string where, detail;
    std::vector<int32_t> stations;
    if (UnitPlaceTexts(unit, where, detail, stations)) text += ", " + where;
    if (FaultManagerFacade* faults = GetFaultManager())
      faults->ReportUnitArrival(static_cast<int32_t>(unit.SIGNAL_OBJ), text,
                                std::string(unit.SIGNAL_PE, strnlen(unit.SIGNAL_PE, sizeof unit.SIGNAL_PE)),
                                static_cast<int32_t>(unit.address));
    unit.SIGNAL_OBJ = 0;
    unit.CheckJointDistance();
  }
  return true;
}
