/*
 * Passes forecast calls through one shared table of callable entries, which
 * SetForecastShellEntries fills, so callers don't depend on the forecast code itself. While an
 * entry is unset, the queries answer false or 0, the start and the three dialogs show a notice
 * instead, and the two input calls do nothing.
 */
#include "Dspr/ForecastShell.h"

#include "wl/notavailable.h"

namespace {
ForecastShellEntries g_forecast;
}

// Replaces the whole table: an entry left unset in the new one goes back to its fallback.
void SetForecastShellEntries(const ForecastShellEntries& entries) { g_forecast = entries; }

bool ForecastThreadReady() { return g_forecast.ready ? g_forecast.ready() : false; }
int32_t ForecastStationsTotal() { return g_forecast.total ? g_forecast.total() : 0; }
int32_t ForecastStationsDone() { return g_forecast.done ? g_forecast.done() : 0; }
void StartForecast() {
  if (g_forecast.start)
    g_forecast.start();
  else
    ShowNotAvailableYet("StartForecast");
}
void RunNormForecastDlg(wl::TWindow* parent) {
  if (g_forecast.normForecast)
    g_forecast.normForecast(parent);
  else
    ShowNotAvailableYet("TNormForecastDlg");
}
void RunRegimMainWayDlg(wl::TWindow* parent) {
  if (g_forecast.regimMainWay)
    g_forecast.regimMainWay(parent);
  else
    ShowNotAvailableYet("TRegimMainWayDlg");
}
void RunSpecWayDlg(wl::TWindow* parent) {
  if (g_forecast.specWay)
    g_forecast.specWay(parent);
  else
    ShowNotAvailableYet("TSpecWayDlg");
}
void ForecastCheckStationLists() {}
void ForecastInputsFree() {
  if (g_forecast.inputsFree) g_forecast.inputsFree();
}
void ForecastInputsReset() {
  if (g_forecast.inputsReset) g_forecast.inputsReset();
}
