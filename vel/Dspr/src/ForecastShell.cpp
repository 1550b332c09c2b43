#include "Dspr/ForecastShell.h"

#include "wl/notavailable.h"

bool ForecastThreadReady() { return false; }
int32_t ForecastStationsTotal() { return 0; }
int32_t ForecastStationsDone() { return 0; }
void StartForecast() { ShowNotAvailableYet("StartForecast"); }
void RunNormForecastDlg(wl::TWindow*) { ShowNotAvailableYet("TNormForecastDlg"); }
void RunRegimMainWayDlg(wl::TWindow*) { ShowNotAvailableYet("TRegimMainWayDlg"); }
void RunSpecWayDlg(wl::TWindow*) { ShowNotAvailableYet("TSpecWayDlg"); }
void ForecastCheckStationLists() {}
void ForecastInputsFree() {}
void ForecastInputsReset() {}
int WarningsCountByKey(int) { return 0; }
void RunFullWarningList(wl::TWindow*) { ShowNotAvailableYet("FullWarningList"); }
void RunDispPrik(wl::TWindow*) { ShowNotAvailableYet("DispPrik"); }
