#pragma once
// The wagon table: one row per station of the polygon (codes 700..799 left
// out), four tabs of six integer columns "11" to "66" that the operator
// types into. Each row holds the station code and 24 values (tab t, column
// c at 6 t + c); the values live only in the dialog.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

namespace wl {
class TListWindowEx;
class TTabControl;
}  // namespace wl

inline constexpr unsigned kDialogVagenTable = 43;

struct VagenTableStation {
  int32_t code = 0;
  std::string name;  // 1251
};

// The polygon's stations in number order, as the table lists them.
std::vector<VagenTableStation> VagenTableStations();

class VagenTable : public TRpcDialog {
 public:
  using Row = std::array<int32_t, 25>;
  VagenTable(wl::TWindow* parent, std::vector<VagenTableStation> stations, unsigned resId = kDialogVagenTable,
             wl::TModule* module = nullptr);

  void SetupWindow() override;
  const std::vector<Row>& Table() const { return table_; }
  int ShownTab() const { return shownTab_; }

  DECLARE_RESPONSE_TABLE(VagenTable)

 private:
  void TabChanged();
  void ListClicked();
  void StoreTab(int tab);
  void ShowTab(int tab);
  void SizeColumns();

  std::vector<VagenTableStation> stations_;
  std::vector<Row> table_;
  int shownTab_ = 0;
  wl::TListWindowEx* list_;
  wl::TTabControl* tabs_;
};
