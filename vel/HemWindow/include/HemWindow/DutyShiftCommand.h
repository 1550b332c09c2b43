#pragma once
// The main window's duty-shift command over the duty-shift component
// (Net/DutyrollEncapsulation.h) and the train graph's stations.
namespace wl { class TWindow; }

// `Init` (with boxes), the graph's stations, the registration dialog. True
// when it ended with OK; the shortened names of the dispatcher and of each
// station's officer then go to the trace ("Смена: ДНЦ …, ДСП <station> …").
bool RunDutyShiftRegistration(wl::TWindow* parent);
