#pragma once
// The way specialisation dialog: a tree of the forecast's stations, their
// parks and ways on the left, the ways of the selected node on the right
// with one column per category of `WaySpecialisation`. A click switches a
// category of a way only where the station introduced it for all its ways;
// 901 writes the masks into the stations' way lists (until they are built
// again; no file keeps them), 902 changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

namespace wl {
class TListWindowEx;
class TTreeWindow;
}  // namespace wl

inline constexpr unsigned kSpecWayTemplate = 88;
inline constexpr int kSpecWayTree = 103;
inline constexpr int kSpecWayList = 104;
inline constexpr int kSpecWayApply = 901;
inline constexpr int kSpecWayClose = 902;

// One way of a listed station as the dialog edits it.
struct SpecWayRow {
  uint32_t esr = 0;
  int32_t park = 0;
  int32_t way = 0;
  uint32_t mask = 0;        // the way's mask byte, edited here
  uint32_t introduced = 0;  // the station's introduced mask
  int32_t cars = 0;         // length in metres / 14.5, truncated
};

// The tree's item data: ESR in bits 0..17, park in 18..23, way in 24..31.
// False (and nothing packed) when a value does not fit its bits.
bool PackSpecWayNode(uint32_t esr, int32_t park, int32_t way, uint32_t& data);
void UnpackSpecWayNode(uint32_t data, uint32_t& esr, int32_t& park, int32_t& way);

class TSpecWayDlg : public TRpcDialog {
 public:
  explicit TSpecWayDlg(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  wl::LRESULT EvNotify(wl::WPARAM, wl::LPARAM);
  void Apply();
  DECLARE_RESPONSE_TABLE(TSpecWayDlg)

 public:
  // The ways of a node's item data into the list.
  void ShowNode(uint32_t data);
  // A click on a category cell of a listed row.
  void SwitchCategory(int listRow, int column);
  // The image code of a category cell: -1 none, 1 set but not introduced,
  // 2 set and introduced, after a switch 3 set and 0 clear.
  int CellImage(int listRow, int category) const;
  const SpecWayRow* ListedRow(int listRow) const;
  const std::vector<SpecWayRow>& Rows() const { return rows_; }
  wl::TListWindowEx& List() const { return *list_; }
  wl::TTreeWindow& Tree() const { return *tree_; }

 private:
  void SetCell(int listRow, int category, int image);
  wl::TTreeWindow* tree_;
  wl::TListWindowEx* list_;
  std::vector<SpecWayRow> rows_;  // sorted by (ESR, park, way)
  std::vector<std::vector<int>> images_;  // by list row, then category
};

int RunSpecWayDialog(wl::TWindow* parent);
