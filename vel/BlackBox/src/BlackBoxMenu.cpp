#include "BlackBox/BlackBoxMenu.h"

#include "qzlib/trace.h"

void BlackBoxAdjustMenu(wl::TMenu&) {
  DebugTrace().PrintText("BlackBoxAdjustMenu: черный ящик в этой сборке не реализован, меню оставлено как есть");
}
