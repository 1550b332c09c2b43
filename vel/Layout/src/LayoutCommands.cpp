// The main menu's commands of the physical layout: the panel, the
// locomotive commands and utilities, the coupling debug dialog.
#include "Layout/LayoutCommands.h"

#include "Layout/LayoutShell.h"
#include "vel/CommandIds.h"
#include "vel/ComponentBox.h"

namespace {

void LocoUtility(const CommandCall& call) {
  int32_t loco = LayoutLocoNumber(static_cast<int>(call.id - kCmLocoUtilityFirst));
  if (loco == 0) return;
  // A missing utility is an expected problem of the installation, not an
  // impossible state: the operator is told and the program goes on.
  if (!CreateAndReleaseComponent("{F255A6DF-E7CE-4746-BD3C-83E8BA8FF5DD}", "{6CE3BB9B-DAA9-4547-BC7C-680004EF51C7}"))
    ShowComponentNotCreated("ILocoUtility");
}

}  // namespace

void AddLayoutCommands(CommandRows& t) {
  t.push_back(Row(kCmLocoCalibration, [](const CommandCall& c) { RunLocoCalibrationDlg(&c.client); }));
  t.push_back(Row(kCmLocoSendCommand, [](const CommandCall& c) { RunLocoSendCommandDlg(&c.client); }));
  t.push_back(RowRange(kCmLocoUtilityFirst, kCmLocoUtilityLast, LocoUtility,
                       [](const CommandCall&) { return LayoutUtilityAvailable(); }));
  t.push_back(Row(kCmDebugHitch, [](const CommandCall& c) { RunDbgHitch(&c.client); }));
}
