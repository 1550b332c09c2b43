#pragma once
// Printers: one object per kind of document, made for the system's default
// printer or for the printer its saved set-up names; the set-up dialog;
// printing and previewing a window's picture. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "wl/window.h"

namespace wl {

// The printers installed on this system, and the default one (empty when
// none is installed).
std::vector<std::string> InstalledPrinters();
std::string DefaultPrinterName();

class TPrinter {
 public:
  // The default printer; without one the printer reports kNoDefaultPrinter.
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  enum : unsigned { kNoError = 0, kNoDefaultPrinter = 0x1008 };
  unsigned GetError() const;
  std::string DeviceName() const;

  // The set-up file holds the printer's name and its page orientation; a
  // name that is no longer installed keeps the default printer.
  bool LoadSetup(const std::string& path);
  bool SaveSetup(const std::string& path) const;
  // The printer set-up dialog; true when the user accepted.
  bool Setup(TWindow* parent);
  // Prints (or previews, in a modal preview window titled `title`) the
  // picture of a window, scaled to the page.
  bool PrintWindow(TWindow& window, const char* documentName);
  bool PreviewWindow(TWindow& window, const char* title);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wl
