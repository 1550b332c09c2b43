#pragma once
// The rows of the main menu's command table. The frame owns the table and
// routes every command of the main menu and its accelerators through it;
// each subsystem adds its own rows from its own folder (`Add...Commands`).
// A row binds an id, or a range of ids, to a handler and to what decides
// the item's state; window messages stay with the response tables.
#include <cstdint>
#include <string>
#include <vector>

#include "qzlib/Exchange.h"
#include "wl/mdi.h"
#include "wl/window.h"

// What the shell knows when a command runs or its item is asked for its
// state. The frame fills it from the shell's named functions and its
// settings, so the subsystems below the shell need not reach up.
struct ShellFacts {
  bool displayOnly = false;  // the view-only start
  bool simulator = false;    // IsSimulatorMode
  Exchange exchangeMode = Exchange::Field;  // ExchangeMode
  bool latvian = false;      // the interface language is Latvian
  bool keyStepMode = false;  // [настройка] "Время" = "клавиша"
  bool shnDc = false;        // [настройка] "Должность" = "ШН ДЦ"
  bool lgkConnect = false;   // [dbLGK] "connect"
  std::string blackBoxFolder;  // [пути] "ЧерныйЯщик"
  int printPreviews = 0;       // the print previews open (OpenPreviewCount)
};

struct CommandCall {
  wl::TMDIClient& client;  // the main window's MDI client: parent of dialogs, holder of the children
  unsigned id;
  const ShellFacts& facts;
};

struct CommandRow {
  unsigned first = 0;
  unsigned last = 0;  // first..last, both included
  void (*run)(const CommandCall&) = nullptr;
  // The item's state: `enable` when set, otherwise `enabled` and
  // `checked`. A row with none of them leaves the item enabled.
  bool (*enabled)(const CommandCall&) = nullptr;
  bool (*checked)(const CommandCall&) = nullptr;
  void (*enable)(const CommandCall&, wl::TCommandEnabler&) = nullptr;
};
using CommandRows = std::vector<CommandRow>;

inline CommandRow Row(unsigned id, void (*run)(const CommandCall&), bool (*enabled)(const CommandCall&) = nullptr,
                          bool (*checked)(const CommandCall&) = nullptr) {
  return {id, id, run, enabled, checked, nullptr};
}
inline CommandRow RowRange(unsigned first, unsigned last, void (*run)(const CommandCall&),
                               bool (*enabled)(const CommandCall&) = nullptr) {
  return {first, last, run, enabled, nullptr, nullptr};
}
// A command whose item is disabled and whose handler does nothing.
inline CommandRow InertRow(unsigned id) {
  return {id, id, [](const CommandCall&) {}, [](const CommandCall&) { return false; }, nullptr, nullptr};
}

// The check mark of a main-menu item.
inline void CheckMainMenuItem(const CommandCall& call, unsigned id, bool on) {
  if (wl::TMDIFrame* frame = call.client.GetFrame())
    if (wl::TMenu* menu = frame->GetMenu()) menu->CheckCommand(id, on);
}
// The MDI child that wraps a document window, or none.
inline wl::TMDIChild* MdiChildOf(wl::TMDIClient& client, const wl::TWindow* document) {
  if (!document) return nullptr;
  for (wl::TMDIChild* child : client.GetMDIChildren())
    if (child->GetClientWindow() == document) return child;
  return nullptr;
}
