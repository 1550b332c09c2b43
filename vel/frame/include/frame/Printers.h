#pragma once
// The printers per kind of document: 0 train graph, 1 its applications,
// 2 dispatcher orders, 3 station picture. Each is made on first use from
// its set-up file beside the settings ("prnGID.prs", "prnAPP.prs",
// "prnPRIK.prs", "prnSTAT.prs"); none when no printer is installed or the
// kind is unknown. The print commands of the main menu use them.
#include <functional>
#include <string>

namespace wl {
class TPrinter;
class TWindow;
}  // namespace wl

wl::TPrinter* GetPrinterFor(int kind);
// The set-up file of a kind in the folder of the main settings file; empty
// for a kind outside 0..3 or without a settings file.
std::string PrinterFile(int kind);
// The printer's choice read from, or kept in, the kind's set-up file; false
// when there is no file to use (a missing file leaves the printer as it is).
bool LoadPrinterSetup(wl::TPrinter& printer, int kind);
bool SavePrinterSetup(const wl::TPrinter& printer, int kind);
// The printers that follow the system's default printer are made again
// (GetPrinterFor does so when it finds the default changed).
void RebuildPrinters();
void DeletePrinters();
// The process-wide count of open print previews (station windows read it).
int OpenPreviewCount();

// Runs the print preview of `window` in a printout mode (wl/printout.h)
// over the main window, which is hidden meanwhile and then takes the
// preview's place; the preview's result (0 when it could not run).
int RunPrintPreview(wl::TWindow& main, wl::TPrinter& printer, wl::TWindow* window, int mode);
// Runs a printer set-up dialog; an exception out of it shows the warning
// box of a printer that cannot print and gives false.
bool RunPrinterSetup(const std::function<void()>& dialog);
