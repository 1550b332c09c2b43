#pragma once
// InkrowLib: the list-printing component, libInkrow.so. One class,
// PrnLstCtrl, with the interface IPrnLstCtrl: it prints the rows of a
// report list view of the calling program on a printer the user picks.
#include "com/com.h"

#include <cstdint>

inline constexpr CLSID CLSID_PrnLstCtrl = com::GuidLiteral("{99A1E669-8E1C-4FBA-A13B-28261A8A1BD9}");
inline constexpr const char* kPrnLstCtrlProgId = "Inkrow.PrnLstCtrl";
inline constexpr const char* kPrnLstCtrlVersionProgId = "Inkrow.PrnLstCtrl.1";
inline constexpr GUID LIBID_InkrowLib = com::GuidLiteral("{1F702BE6-32E5-4915-8DCB-6D25246A3733}");

struct IPrnLstCtrl : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{DB1BF3E4-4E58-4D37-AB4B-09AA5368BF62}");
  // The list: the window-layer handle of the program's report list view;
  // the number of columns printed; the left margin in 0.01 mm; a non-zero
  // heading flag prints a row of column headings. S_OK.
  virtual HRESULT InitObject(int32_t hListCtrl, int32_t nColCount, int32_t nLeftMargin, int32_t bHeader) = 0;
  // Shows the print dialog and prints the list with the title above it and
  // the caption below (either may be none). S_OK after printing and when
  // the user cancelled the dialog.
  virtual HRESULT Print(BSTR strTitle, BSTR strCaption) = 0;
};
