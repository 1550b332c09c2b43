// The printers per kind of document and the print commands of the main
// menu.
#include "frame/Printers.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "FrameCommandRows.h"
#include "frame/MainFrame.h"
#include "frame/PrintSetupDlg.h"
#include "Hem/HemGlobal.h"
#include "Net/NetShell.h"
#include "platform/tick.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/printpreview.h"

using namespace wl;

namespace {

const char* const kPrinterFiles[4] = {"prnGID.prs", "prnAPP.prs", "prnPRIK.prs", "prnSTAT.prs"};
enum : int { kGraph = 0, kApplications = 1, kStation = 3 };
// Where no printer is installed the pages of a kind go to a PDF document
// in the working folder: the graph and a station lying on their side, the
// tables and orders upright.
const char* const kNoPrinterFiles[4] = {"graph-print.pdf", "applications-print.pdf", "orders-print.pdf",
                                        "station-print.pdf"};
std::unique_ptr<TPrinter> FilePrinter(int kind) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return nullptr;
  return TPrinter::ToFile((folder / kNoPrinterFiles[kind]).string(), kind == kGraph || kind == kStation);
}

std::array<std::unique_ptr<TPrinter>, 4>& Printers() {
  static std::array<std::unique_ptr<TPrinter>, 4> printers;
  return printers;
}

int g_openPreviews = 0;

// Whether a kind has a printer, as the last ask found it. The enablers ask
// on every idle turn, and each ask of the desktop costs two questions to its
// print service (four connections where it does not run): an answer younger
// than five seconds is taken as it stands, so a printer installed or taken
// away shows in the commands' look within five seconds. The commands
// themselves always ask.
constexpr uint32_t kPrinterAnswerMs = 5000;
struct PrinterAnswer {
  bool known = false;
  bool present = false;
  uint32_t at = 0;
};
std::array<PrinterAnswer, 4> g_printerAnswers;

bool HasPrinterFor(int kind) {
  if (kind < 0 || kind > 3) return false;
  const PrinterAnswer& a = g_printerAnswers[static_cast<size_t>(kind)];
  if (a.known && plat::GetTickCount() - a.at < kPrinterAnswerMs) return a.present;
  return GetPrinterFor(kind) != nullptr;
}

bool GraphChildActive(TMDIClient& c) {
  TMDIChild* a = c.GetActiveMDIChild();
  return a && HEM_global().layoutWindow && a->GetClientWindow() == HEM_global().layoutWindow;
}

TPrintTexts PrintTexts() {
  return {ResourceText(kTextPrintPageNumber).narrow, ResourceText(kTextPrintContinued).narrow};
}

void ShowNoPrinter() {
  MessageBox(kNoHandle, ResourceText(kTextNoPrinter).narrow, ResourceText(kTextNotInThisBuild).narrow,
             MB_OK | MB_ICONWARNING);
}

// The set-up dialog of the window's kind with its print button; a printer
// chosen there serves the rest of the run but is not kept in the kind's file.
void PrintActive(const CommandCall& call) {
  TMDIChild* a = call.client.GetActiveMDIChild();
  if (!a || !a->GetClientWindow() || !a->GetClientWindow()->IsWindow()) return;
  const int kind = GraphChildActive(call.client) ? kGraph : kStation;
  TPrinter* p = GetPrinterFor(kind);
  if (!p) return ShowNoPrinter();
  TPrintSetupDlg(a->GetClientWindow(), p, kind, true).Execute();
  if (a->GetClientWindow() && a->GetClientWindow()->IsWindow()) a->GetClientWindow()->Invalidate(true);
}

void Preview(TWindow* window, int kind, int mode) {
  if (!window || !window->IsWindow()) return;
  TPrinter* p = GetPrinterFor(kind);
  if (!p) return ShowNoPrinter();
  TWindow* main = VelMainFrame();
  if (!main) return;
  RunPrintPreview(*main, *p, window, mode);
}

void PrinterSetup(const CommandCall& call, int kind) {
  TPrinter* p = GetPrinterFor(kind);
  if (!p) return ShowNoPrinter();
  RunPrinterSetup([&] {
    TWindow* main = VelMainFrame();
    TPrintSetupDlg(main ? main : &call.client, p, kind, false).Execute();
    SavePrinterSetup(*p, kind);
  });
}

bool PrintEnabled(const CommandCall& c) {
  return GraphChildActive(c.client) ? HasPrinterFor(kGraph) : PrintObjNamesSetting();
}
bool PreviewEnabled(const CommandCall& c) { return GraphChildActive(c.client) && HasPrinterFor(kGraph); }
bool Russian(const CommandCall& c) { return !c.facts.latvian; }

}  // namespace

std::string PrinterFile(int kind) {
  if (kind < 0 || kind > 3 || ProfileFilePath().empty()) return std::string();
  return IniFolder(true) + kPrinterFiles[kind];
}

bool LoadPrinterSetup(TPrinter& printer, int kind) {
  const std::string file = PrinterFile(kind);
  return !file.empty() && printer.LoadSetup(file);
}

bool SavePrinterSetup(const TPrinter& printer, int kind) {
  const std::string file = PrinterFile(kind);
  return !file.empty() && printer.SaveSetup(file);
}

TPrinter* GetPrinterFor(int kind) {
  if (kind < 0 || kind > 3) return nullptr;
  // The desktop sends no message when the default printer changes: the
  // printers are checked against it whenever one is asked for.
  static std::string seenDefault = DefaultPrinterName();
  if (std::string now = DefaultPrinterName(); now != seenDefault) {
    seenDefault = now;
    RebuildPrinters();
  }
  auto& p = Printers()[static_cast<size_t>(kind)];
  if (!p) {
    p = std::make_unique<TPrinter>();
    LoadPrinterSetup(*p, kind);
  }
  if (p->GetError() == TPrinter::kNoDefaultPrinter) p = FilePrinter(kind);
  g_printerAnswers[static_cast<size_t>(kind)] = {true, p != nullptr, plat::GetTickCount()};
  return p.get();
}

void RebuildPrinters() {
  g_printerAnswers = {};
  std::string def = DefaultPrinterName();
  for (auto& p : Printers()) {
    if (!p) continue;
    if (def.empty() || p->GetError() != TPrinter::kNoError || p->DeviceName() != def) p = std::make_unique<TPrinter>();
  }
}

void DeletePrinters() {
  g_printerAnswers = {};
  for (auto& p : Printers()) p.reset();
}

int OpenPreviewCount() { return g_openPreviews; }

int RunPrintPreview(TWindow& main, TPrinter& printer, TWindow* window, int mode) {
  if (!window || !window->IsWindow()) return 0;
  TPrintingScope printing;
  ++g_openPreviews;
  struct Count {
    ~Count() { --g_openPreviews; }
  } count;
  TApxPreviewWin preview(&main, printer, window, ResourceText(kTextPrintPreview).narrow, mode, PrintTexts());
  int result = 0;
  if (!preview.Failed()) {
    // The preview takes the main window's place while it runs; the main
    // window comes back where the preview was, also when the preview's
    // loop ends by an exception.
    const TRect place = main.GetWindowRect();
    preview.Attr.X = place.left;
    preview.Attr.Y = place.top;
    preview.Attr.W = place.Width();
    preview.Attr.H = place.Height();
    struct MainBack {
      TWindow& main;
      TApxPreviewWin& preview;
      ~MainBack() {
        const TRect at = preview.IsWindow() ? preview.GetWindowRect() : preview.EndedAt();
        if (!at.IsEmpty()) main.MoveWindow(at, true);
        main.Show(SW_SHOW);
        if (preview.IsWindow()) preview.Destroy(IDCANCEL);
      }
    } back{main, preview};
    if (preview.Create()) {
      preview.MoveWindow(place, true);
      preview.Show(SW_SHOW);
      main.Show(SW_HIDE);
      result = preview.Execute();
    }
  }
  if (window->IsWindow()) window->Invalidate(true);
  return result;
}

bool RunPrinterSetup(const std::function<void()>& dialog) {
  try {
    dialog();
    return true;
  } catch (...) {
    MessageBox(kNoHandle, ResourceText(kTextPrinterCannotPrint).narrow, ResourceText(kTextPrinterWarningCaption).narrow,
               MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return false;
  }
}

void AddPrintCommands(CommandRows& t) {
  t.push_back(Row(kCmPrint, PrintActive, PrintEnabled));
  t.push_back(Row(kCmPrintSetup, [](const CommandCall&) {}, PrintEnabled));
  t.push_back(Row(kCmPrintPreview,
                  [](const CommandCall& c) {
                    if (TMDIChild* a = c.client.GetActiveMDIChild()) {
                      const bool graph = GraphChildActive(c.client);
                      Preview(a->GetClientWindow(), graph ? kGraph : kStation,
                              graph ? kPrintGraphWindow : kPrintOtherWindow);
                    }
                  },
                  PreviewEnabled));
  t.push_back(Row(kCmPreviewApplications, [](const CommandCall&) { Preview(HEM_global().layoutWindow, kApplications, kPrintApplications); },
                  PreviewEnabled));
  t.push_back(Row(kCmGraphPrinter, [](const CommandCall& c) { PrinterSetup(c, kGraph); }, Russian));
  t.push_back(Row(kCmApplicationsPrinter, [](const CommandCall& c) { PrinterSetup(c, kApplications); }, Russian));
}
