#pragma once
// What the shell's menu commands call of the forecast. Without the entries
// its worker installs (below) no forecast thread runs and each dialog says
// it is not available. The speed warnings' commands are in
// Dspr/WarningsFile.h, the order dialog in Dspr/DispPrik.h.
#include <cstdint>

namespace wl { class TWindow; }

// The current forecast thread exists and is ready.
bool ForecastThreadReady();
// The progress of a running forecast: stations done of the total (0 of 0
// when none runs).
int32_t ForecastStationsTotal();
int32_t ForecastStationsDone();
void StartForecast();
void RunNormForecastDlg(wl::TWindow* parent);
void RunRegimMainWayDlg(wl::TWindow* parent);
void RunSpecWayDlg(wl::TWindow* parent);
void ForecastCheckStationLists();
void ForecastInputsFree();
void ForecastInputsReset();

// The forecast's worker lives above this library (vel/Prd): the start-up
// installs its entries here; without them the forecast is not available.
struct ForecastShellEntries {
  void (*start)() = nullptr;
  bool (*ready)() = nullptr;
  int32_t (*total)() = nullptr;
  int32_t (*done)() = nullptr;
  void (*inputsReset)() = nullptr;
  void (*inputsFree)() = nullptr;
  // The main-way regime dialog.
  void (*regimMainWay)(wl::TWindow* parent) = nullptr;
  // The way specialisation dialog.
  void (*specWay)(wl::TWindow* parent) = nullptr;
  // The normative trains' forecast dialog.
  void (*normForecast)(wl::TWindow* parent) = nullptr;
};
void SetForecastShellEntries(const ForecastShellEntries& entries);
