#pragma once
// The menu commands of the MDI client: the table that the client's
// response table falls back to first, the station and train-graph windows
// the commands open, and the language switch.
#include <cstdint>

#include "wl/window.h"

class TVelMDIClient;

const wl::TResponseTable* MdiClientMenuCommands();

// Opens or activates the window of station n (1 ..).
void OpenStationWindow(TVelMDIClient& client, int32_t n);
void OpenTrainGraphWindow(TVelMDIClient& client);
// Command 1900: Russian <-> Latvian on the live menu. A pack whose menu
// lacks a pop-up of the live menu is refused with a box; the language and
// the texts stay as they were. False when refused.
bool CmSwitchLanguage(TVelMDIClient& client);

// The forecast input check flag of command 11870 (on at start).
bool ForecastInputCheck();
// The process-wide count of open print previews (station windows read it).
int OpenPreviewCount();
// The printer of a kind of document (0 train graph, 1 its applications,
// 2 dispatcher orders, 3 station picture), made on first use from its
// set-up file; none when no printer is installed or the kind is unknown.
namespace wl { class TPrinter; }
wl::TPrinter* GetPrinterFor(int kind);
// The printers that follow the system's default printer are made again
// (GetPrinterFor does so when it finds the default changed).
void RebuildPrinters();
void DeletePrinters();
