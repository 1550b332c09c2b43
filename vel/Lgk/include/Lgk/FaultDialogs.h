#pragma once
// What the shell calls of the fault injection and the logic-fault control:
// their dialogs and the inspection journal. Those not built yet say that
// they are not available.
#include <cstdint>

namespace wl { class TWindow; }

void RunFullFaultList(wl::TWindow* parent);
void RunProtocolFaultDialog(wl::TWindow* parent);
void RunSetupLGKDlg(wl::TWindow* parent);
// `JournalDU46_Dialog` for an object's (or a unit's) fault, 0 for none:
// switches the open journal to it, or opens one. The journal is a window
// library above this one (Lgk/JournalDU46.h, `OpenDU46Journal`), which the
// start-up installs once; without it the request is logged.
void ShowFaultJournal(wl::TWindow* parent, uint32_t objectId, int32_t fault, uint32_t unit = 0);
using FaultJournalOpener = void (*)(wl::TWindow* parent, uint32_t object, uint32_t unit, int32_t fault);
void SetFaultJournalOpener(FaultJournalOpener opener);
// `ExpressDialog`, the quick fault entry for an object (and a rolling unit
// of it, 0 for none), modal (Lgk/QuickFaultEntry.h).
void RunExpressDialog(wl::TWindow* parent, uint32_t objectId, uint32_t unit);
// The fault injection, the repair service and the list of failures of the
// game.
void RunFaultInjection(wl::TWindow* parent);
void RunRepairService(wl::TWindow* parent);
void RunFailureList(wl::TWindow* parent);
