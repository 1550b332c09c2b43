#include "Operator/FaultJournalOpener.h"

#include "Lgk/FaultDialogs.h"

// The journal window is the fault windows' (a window library above this
// one, installed by the start-up): its open operation re-targets the one
// open window or makes a new one with this parent, no object and no unit.
void OpenJournalDU46(int32_t fault, wl::TWindow* parent) { ShowFaultJournal(parent, 0, fault, 0); }
