#pragma once
// Printers: one object per kind of document, made for the system's default
// printer or for the printer its saved set-up names; the set-up dialog;
// printing and previewing a window's picture. GUI thread only.
//
// A window is printed as it looks on the screen: it is resized for the time
// of the page so that its client area has the proportions of the printed
// area (an A4 sheet lying on its side), paints itself and its children, and
// gets its size back. While it paints for a page, PrintLayout() is true
// (and PrintingToPaper() too when the page goes to a printer or a file
// rather than to a preview), so its drawing can leave out what serves only
// the screen.
#include <memory>
#include <string>
#include <vector>

#include "wl/dc.h"
#include "wl/window.h"

namespace wl {

// The printers installed on this system, and the default one (empty when
// none is installed).
std::vector<std::string> InstalledPrinters();
std::string DefaultPrinterName();

// While a window paints for a page of a printout or a preview.
bool PrintLayout();
// ... of a printout that goes to a printer or a file.
bool PrintingToPaper();
// Raise and lower PrintLayout() (and PrintingToPaper() with `toPaper`);
// a printout pairs them by a guard.
void EnterPrintLayout(bool toPaper);
void LeavePrintLayout(bool toPaper);
// The part of a page of `width` x `height` device pixels (`resX`, `resY`
// pixels per inch) that has the proportions 297 : 210 in physical length,
// at the page's top left: the full height when that is narrower than the
// page, else the full width when that is lower.
TSize PrintedArea(int width, int height, int resX, int resY);

class TPrinter {
 public:
  // The default printer; without one the printer reports kNoDefaultPrinter.
  TPrinter();
  ~TPrinter();
  // A printer whose pages go to a file: a PDF document for a name ending in
  // ".pdf", else a picture (PNG) of an A4 page lying on its side at 96
  // pixels per inch. A PDF page lies on its side unless `landscape` is
  // false.
  static std::unique_ptr<TPrinter> ToFile(const std::string& path, bool landscape = true);
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  enum : unsigned { kNoError = 0, kNoDefaultPrinter = 0x1008 };
  unsigned GetError() const;
  std::string DeviceName() const;
  // The file a printer of ToFile writes, empty for a real printer.
  std::string FileName() const;

  // The set-up file holds the printer's name and its page orientation; a
  // name that is no longer installed keeps the default printer.
  bool LoadSetup(const std::string& path);
  bool SaveSetup(const std::string& path) const;
  // The page set-up dialog, titled `caption` (interface code page; the
  // dialog's own title when empty); true when the user accepted. A printer
  // of ToFile shows none (false).
  bool Setup(TWindow* parent, const std::string& caption = std::string());
  // The choice of the printer among the installed ones, titled `caption`,
  // without page numbers or the current page to choose; true when the user
  // accepted (the printer then is the chosen one). A printer of ToFile, or
  // none installed, shows none (false).
  bool ChoosePrinter(TWindow* parent, const std::string& caption);
  // Prints (or previews, in a modal preview window titled `title`) the
  // picture of a window, scaled to the page.
  bool PrintWindow(TWindow& window, const char* documentName);
  bool PreviewWindow(TWindow& window, const char* title);
  // The standard print dialog; true when the user chose to print. With no
  // printer installed it offers the toolkit's PDF file printer, its file
  // preset to `documentName` (interface code page) with ".pdf" in the
  // current folder. A PDF printer of ToFile has nothing to choose: true.
  bool PrintDialog(TWindow* parent, const std::string& documentName);

 private:
  friend class TPrintDC;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A device context on a printer's pages (a printer whose pages go to a PDF
// file too; not a picture printer). Logical units are device pixels until
// the mapping is changed; nothing is drawn outside StartDoc .. EndDoc.
class TPrintDC : public TDC {
 public:
  explicit TPrintDC(TPrinter& printer);
  ~TPrintDC() override;
  // Starts the document and its first page; false when the printer cannot
  // take one (drawing then goes nowhere).
  bool StartDoc(const std::string& documentName);
  // The first StartPage after StartDoc is the page StartDoc began; every
  // later one begins a new page. False outside a document.
  bool StartPage();
  bool EndPage();
  bool EndDoc();
  // The printable area in millimetres and the device's pixels per inch.
  int HorzSizeMm() const;
  int VertSizeMm() const;
  int LogPixelsX() const;
  int LogPixelsY() const;
  // The printable area in device pixels (0 x 0 without a printer).
  TSize PageSizePx() const;

 private:
  struct Pages;
  std::unique_ptr<Pages> pages_;
};

}  // namespace wl
