#pragma once
// The train radio: the operator chooses one of the rolling units at a
// station (or of the units the caller gives) and gets its train or shunting
// dialog. Bound to the station of its parent station window; modeless,
// deletes itself when closed. GUI thread only.
#include <cstdint>
#include <vector>

#include "Trn_window/StationHeirs.h"
#include "recstore/schema.h"
#include "wl/rpcdialog.h"

namespace wl { class TComboBox; }

class TTrnRadioDlg : public TRpcDialog, public HeirVelStation {
 public:
  static constexpr int kUnits = 101;
  static constexpr int kOpen = 915;
  // The first room procedure 0 is asked with, and the most units listed.
  static constexpr int32_t kFirstRoom = 10;
  static constexpr int32_t kMostUnits = 4096;

  struct Item {
    uint32_t address;
    recstore::PeRec record;
  };

  // The units at the parent station window's station.
  explicit TTrnRadioDlg(wl::TWindow* parent);
  // The units at these database addresses.
  TTrnRadioDlg(wl::TWindow* parent, const std::vector<uint32_t>& addresses);

  void SetupWindow() override;
  void StationRightsChanged() override;

  const std::vector<Item>& Items() const { return items_; }
  // The line of an item in the list.
  static std::string LineOf(const Item& item);

  DECLARE_RESPONSE_TABLE(TTrnRadioDlg)
 public:
  // Opens the selected unit's dialog and closes the radio; the dialog
  // opened, none without a selection.
  wl::TWindow* CmOpen();
  void CmOpenChosen() { CmOpen(); }

 private:
  void Build(const std::vector<uint32_t>& addresses);
  wl::TWindow* owner_;
  std::vector<Item> items_;
  wl::TComboBox* list_;
};

// The addresses of the units at station `station` that procedure 0 gives
// this workstation: asked with room kFirstRoom, and again with a larger
// room while an answer fills it.
std::vector<uint32_t> StationUnitAddresses(int32_t station);
