#pragma once
// What the shell calls of the fault injection and the logic-fault control:
// their dialogs and the inspection journal. They come with their own
// subsystem; until then each says it is not available.
#include <cstdint>

namespace wl { class TWindow; }

void RunFullFaultList(wl::TWindow* parent);
void RunProtocolFaultDialog(wl::TWindow* parent);
void RunSetupLGKDlg(wl::TWindow* parent);
// `JournalDU46_Dialog` for an object's fault: switches the open journal to
// it, or opens one.
void ShowFaultJournal(wl::TWindow* parent, uint32_t objectId, int32_t fault);
// `ExpressDialog`, the quick fault entry for an object (and a rolling unit
// of it, 0 for none), modal (Lgk/QuickFaultEntry.h).
void RunExpressDialog(wl::TWindow* parent, uint32_t objectId, uint32_t unit);
// The fault injection, the repair service and the list of failures of the
// game.
void RunFaultInjection(wl::TWindow* parent);
void RunRepairService(wl::TWindow* parent);
void RunFailureList(wl::TWindow* parent);
