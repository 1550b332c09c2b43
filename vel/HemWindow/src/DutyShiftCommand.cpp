#include "HemWindow/DutyShiftCommand.h"

#include <string>

#include "Net/DutyrollEncapsulation.h"
#include "qzlib/trace.h"

bool RunDutyShiftRegistration(wl::TWindow*) {
  CDutyrollEncapsulation duty;
  if (duty.Init() != 0) return false;
  duty.AddStations();
  if (duty.ShowRegistration() != S_OK) return false;
  // Who is on duty now, for the trace: the dispatcher and each station's
  // officer, from the duty file as the registration left it (the getters
  // answer from the component's loaded data, which only InitDutyroll reads).
  duty.InitDutyroll();
  std::string dispatcher;
  duty.GetCurrentDncWithInitials(dispatcher);
  std::string line = "Смена: ДНЦ " + dispatcher;
  for (const DutyStationRow& s : DutyStationsToAdd(DutyGraphStationRows())) {
    std::string officer;
    if (duty.GetCurrentDspWithInitials(officer, s.esr) == S_OK && !officer.empty())
      line += ", ДСП " + s.name + " " + officer;
  }
  DebugTrace().Print(line);
  return true;
}
