#pragma once
// Building the toolkit's menus from menu items (shared by the frames).
#include <vector>

#include "wl/langpack.h"
#include "wl/menu.h"

class QMenu;

namespace wl {

// Adds the items to `menu`; a chosen command is posted to `owner`.
// `pictures` gives the check-mark pictures (none: plain marks).
void FillQtMenu(QMenu* menu, const std::vector<TMenuItem>& items, THandle owner, const TMenu* pictures);
// Asks `target`'s enablers for every command item of `menu` (not its
// sub-menus) and applies what they set.
void ApplyEnablers(QMenu* menu, TWindow& target);

}  // namespace wl
