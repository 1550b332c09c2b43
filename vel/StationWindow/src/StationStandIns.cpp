// Stand-ins of what the station windows ask of subsystems that are not in
// this build: the titles of rolling units and the logic-fault database's
// client. Each is one named function, replaced when its subsystem comes.
#include "StationWindow/StationServices.h"

#include <string>

#include "Lgk/LgkSynchroniser.h"
#include "Se/ObjectServices.h"
#include "wl/msgbox.h"
#include "wl/notavailable.h"
#include "wl/window.h"

bool RunConfirmDlg(wl::TWindow& parent, const std::string& question, const std::string& caption) {
  return wl::MessageBox(parent.GetHandle(), question.c_str(), caption.c_str(),
                        wl::MB_OKCANCEL | wl::MB_ICONQUESTION) == wl::IDOK;
}

std::string UnitTitle(const recstore::PeRec& unit) {
  return IsTrainUnitKind(unit.TIP_PE) ? "Поезд" : "ПЕ";
}

int32_t LogicFaultClientId() { return LgkClientId(); }
// The filter goes to the outside component with the connection settings,
// which may hold a password: neither is written anywhere.
void LogicFaultDatabaseShow(wl::TWindow*, const std::string&, int32_t, const std::string&) {
  ShowNotAvailableYet("LogicFaultDBClient");
}
