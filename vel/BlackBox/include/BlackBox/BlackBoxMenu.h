#pragma once
// The black box's part of building the main menus: the black-box menu
// adjusts its items to the recording or the replay. It comes with its own
// subsystem; until then the menu keeps the items of the language pack and
// the trace says that the adjustment did not run (src/BlackBoxMenu.cpp).
namespace wl {
class TMenu;
}

void BlackBoxAdjustMenu(wl::TMenu& menu);
