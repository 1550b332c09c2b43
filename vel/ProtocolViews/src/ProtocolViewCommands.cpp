// The main menu's commands of the protocol viewers.
#include "ProtocolViews/ProtocolViewCommands.h"

#include "ProtocolViews/ProtocolViews.h"
#include "vel/CommandIds.h"

namespace {
// Appends four rows to the main menu's command table. Each row joins a command id to a handler
// that opens a viewer, chosen by class name, over the calling window, and to a test of the call's
// facts. Three share the display-only test; the last adds two more conditions.
bool NotDisplayOnly(const CommandCall& c) { return !c.facts.displayOnly; }
}  // namespace

void AddProtocolViewCommands(CommandRows& t) {
  t.push_back(Row(kCmProtocolTu, [](const CommandCall& c) { RunProtocolViewer(&c.client, "ZProtTu"); }, NotDisplayOnly));
  t.push_back(Row(kCmProtocolEc, [](const CommandCall& c) { RunProtocolViewer(&c.client, "ZProtEc"); }, NotDisplayOnly));
  t.push_back(Row(kCmProtocolSys, [](const CommandCall& c) { RunProtocolViewer(&c.client, "ZProtSys"); }, NotDisplayOnly));
  t.push_back(Row(kCmProtocolPe, [](const CommandCall& c) { RunProtocolViewer(&c.client, "ZProtPE"); },
                  [](const CommandCall& c) { return !c.facts.displayOnly && !c.facts.latvian && !c.facts.shnDc; }));
}
