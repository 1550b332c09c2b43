/*
 * Prints a list window through a COM print control: it hands the control the list's window handle
 * and the two texts, and shows an error window when the control cannot be created, set up or made
 * to print.
 */
#include "Lgk/ListPrint.h"

#include "com/Inkrow.h"
#include "com/bstr.h"
#include "com/runtime.h"
#include "vel/CommandIds.h"
#include "wl/errorwindow.h"
#include "wl/lang.h"

void PrintListWindow(wl::TWindow& list, int columns, const char* title, const char* caption) {
  const bool init = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  bool printed = false;
  {
    // This inner scope releases the printer and frees both strings before CoUninitialize closes
    // the apartment.
    com::ComPtr<IPrnLstCtrl> printer;
    if (SUCCEEDED(com::CreateInstance(CLSID_PrnLstCtrl, printer)) && printer) {
      com::UniqueBstr titleText(com::BstrFrom1251(title ? title : ""));
      com::UniqueBstr captionText(com::BstrFrom1251(caption ? caption : ""));
      // A left margin of 10 mm and a row of headings.
      printed = SUCCEEDED(printer->InitObject(static_cast<int32_t>(list.GetHandle()), columns, 1000, 1)) &&
                SUCCEEDED(printer->Print(titleText.get(), captionText.get()));
    }
  }
  // Only a successful CoInitializeEx may be balanced here.
  if (init) CoUninitialize();
  if (!printed) ShowErrorWindow(ResourceText(kTextListNotPrinted).narrow);
}
