#pragma once
// The printers per kind of document: 0 train graph, 1 its applications,
// 2 dispatcher orders, 3 station picture. Each is made on first use from
// its set-up file beside the settings ("prnGID.prs", "prnAPP.prs",
// "prnPRIK.prs", "prnSTAT.prs"); none when no printer is installed or the
// kind is unknown. The print commands of the main menu use them.
namespace wl { class TPrinter; }

wl::TPrinter* GetPrinterFor(int kind);
// The printers that follow the system's default printer are made again
// (GetPrinterFor does so when it finds the default changed).
void RebuildPrinters();
void DeletePrinters();
// The process-wide count of open print previews (station windows read it).
int OpenPreviewCount();
