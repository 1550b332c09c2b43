#pragma once
// The main-way regime dialog: one row per station of the forecast's station
// list, the regime (2, 1 or 0) marked in its column; a click on a column
// sets the row's regime, space gives the first selected row's regime to the
// other selected rows, and 901 writes the regimes into the stations' way
// lists (a station without way lists is not stored). 902 changes nothing.
#include <cstdint>
#include <vector>

#include "wl/rpcdialog.h"

namespace wl {
class TListWindowEx;
}

inline constexpr unsigned kRegimMainWayTemplate = 87;
inline constexpr int kRegimMainWayList = 101;
inline constexpr int kRegimMainWayApply = 901;
inline constexpr int kRegimMainWayClose = 902;

class TRegimMainWayDlg : public TRpcDialog {
 public:
  explicit TRegimMainWayDlg(wl::TWindow* parent, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TRegimMainWayDlg)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // The regime a row shows, 0 when it shows none.
  int RowRegime(int row) const;
  void SetRowRegime(int row, int regime);
  // The regimes of the rows into the way lists, then the dialog closes.
  void Apply();
  wl::TListWindowEx& List() const { return *list_; }
  int32_t RowStation(int row) const;

 private:
  void CopyRegimeToSelection();
  wl::TListWindowEx* list_;
  std::vector<int32_t> stations_;  // ESR codes by row
};

// Shows the dialog modally; its result.
int RunRegimMainWayDialog(wl::TWindow* parent);
