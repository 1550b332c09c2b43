#pragma once
// What the shell's menu commands call of the physical layout: its
// locomotives, the locomotive utility's configuration and the layout's
// dialogs. They come with their own subsystem; until then the layout has no
// locomotive and each dialog says it is not available.
#include <cstdint>
#include <string>

namespace wl { class TWindow; }

bool LayoutUtilityAvailable();
// The locomotive number of a utility slot (0 .. 9); 0 when none.
int32_t LayoutLocoNumber(int slot);
std::string LayoutUtilityConfigText();
void LayoutLocoRefresh();
int LayoutLocoCount();
void RunLocoCalibrationDlg(wl::TWindow* parent);
void RunLocoSendCommandDlg(wl::TWindow* parent);
// Opens a new uncoupling debug sheet (Layout/DbgHitch.h), modeless, owned
// by `parent`.
void RunDbgHitch(wl::TWindow* parent);
