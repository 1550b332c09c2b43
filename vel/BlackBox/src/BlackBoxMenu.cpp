#include "BlackBox/BlackBoxMenu.h"

#include "BlackBox/BlackBoxMain.h"

void BlackBoxAdjustMenu(wl::TMenu& menu) { AdjustBlackBoxMenu(menu); }
