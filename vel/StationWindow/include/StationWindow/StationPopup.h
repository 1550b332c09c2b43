#pragma once
// The commands of a station window's object pop-up: five slots of
// identifiers (0 empty) filled when the pop-up is built; a command of a
// group with base b addresses slot id - b. The station window derives from
// TStationPopupCommands and lists its table among its bases; its object
// menu fills the slots with the rolling units it lists.
#include <array>
#include <cstdint>

#include "wl/window.h"

class CommandRoad;

class TStationPopupCommands {
 public:
  virtual ~TStationPopupCommands() = default;
  static const wl::TResponseTable* StaticResponseTable();

  std::array<uint32_t, 5> StationPopupSlots{};
  // The window the dialogs belong to.
  virtual wl::TWindow* PopupOwner() = 0;
  // The road the unit's warning commands go on (none: the game's).
  virtual CommandRoad* PopupRoad() { return nullptr; }

  void CmPopup(unsigned id);
};
