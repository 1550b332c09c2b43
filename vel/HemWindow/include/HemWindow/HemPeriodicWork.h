#pragma once
// The train graph's periodic work of the main tick (after the cycle step):
// the table of 28 named tasks, aligned to the game hour, of the graph and of
// the subsystems whose polls and refreshes run with it. Row 11,
// "TQueueQuery::renew", runs the game's periodic task queue.
#include <cstdint>
#include <vector>

#include "Dspr/XmlFeeds.h"  // XmlWarn_Opros, XmlWind_Opros
#include "Hem/HemPeriodic.h"

// One call of the main tick (GUI thread).
void HEM_PeriodicWork();

// The table's rows, in table order, with their periods and phases; the
// routines are the named tasks below and those of their owners.
std::vector<HemPeriodicRow> HemPeriodicTableRows();

// The graph's own tasks.
void PFunc_JustTimeAnimate();
void PFunc_ArchiveWork();
void PFunc_ArchiveHours();
void PFunc_NewChange();
void PFunc_ChangePredictByTime();
void PFunc_AnaliseGraphSection();
void PFunc_ClearLGKDatabase();
void PFunc_AnalizeGIDOutput();
// Trims the history of vReal and vASOUP (HemTrimVector) and compacts the
// heap: graph on and this workstation leading.
void PFunc_WipeOldest();
// Writes the window-state file through the start-up's hook (every 10 game
// seconds); a run without the hook installed is a fault of the start-up
// and stops.
void PFunc_AutoSaveWindowState();
// The writing of the window-state file, a window store of the layers above
// (installed by InstallModelHooks, frame/ModelHooks.h).
void SetWindowStateSaving(void (*save)());
bool WindowStateSavingInstalled();
// The interval of the timed graph save in seconds, decided once per game.
int32_t HemAutoSaveSeconds();

// Every second: the open channel protocol window's text (the outside graph
// link's status and the channel report); nothing without the window.
void PFunc_ProtUart();

// Tasks of subsystems not built yet: each does nothing until its owner
// comes (a periodic task shows no box).
void HemContinueThreads();
void HEM_identify();
void PFunc_ArchiveGame();
void PFunc_NxSearchEqualThreads();
void NetHem_Refresh();
void PFunc_SeriousErrorShow();
void PFunc_AutoRestartHbx();
void PFunc_Spy_Ext_Process_Ask();
void SPY_ProcessPostpone();
