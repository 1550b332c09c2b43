#pragma once
// The black box's part of building the main menus: its commands go while
// the black box neither records nor replays (AdjustBlackBoxMenu,
// BlackBox/BlackBoxMain.h).
namespace wl {
class TMenu;
}

void BlackBoxAdjustMenu(wl::TMenu& menu);
