#pragma once
// The loading pass: after the main window exists, it brings every part of
// the workstation up in a fixed order (the clock, the single-instance lock
// and the event protocol, the exchange mode, the subsystems, one cycle
// step). Before it the start-up loads the station files and checks the
// files that the settings name. Every failure here is a fatal stop.
//
// Each step has its line in the start-up progress window, kept here, and
// calls the subsystem that does the work through that subsystem's own
// header. A subsystem that is not built yet has a stand-in there that does
// nothing, so its line reports "OK".
#include <cstdint>
#include <string>

// 1 while the pass runs (no outside workstation program is started then).
int32_t LoadingFlag();

void LoadAll();

// Sets the game clock from [настройка] "Время" and "Начало"; returns
// whether it left the clock paused for the pass (to be resumed at its end).
// A speed outside 0..10 is the fatal stop.
bool StartClock();

// The single-instance lock on the event protocol and its opening, then the
// program-start event. A second copy on the same protocol folder stops with
// "Программа уже запущена (захвачен system.pro)".
void LockSystemProtocol();

// The composition must exist and be readable; the station model then reads
// it station by station and builds the record store afresh in its temporary
// folder under that folder's single-instance lock (a second copy of the
// program on the same folder stops with "Программа уже запущена (захвачены
// файлы базы данных)").
void LoadStationFiles(const std::string& compositionFile, bool clientSettings);

// [настройка] "ЗвонокВзреза" must name a readable file ("???" or empty: none).
void CheckListedFiles();

// The question before a saved game of another version is restored (Yes goes
// on); a run with --run-seconds answers No without asking.
bool AskRestoreOtherVersion(const std::string& fileVersion);
